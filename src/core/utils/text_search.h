#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Finding materials and works as the user types: both sides are folded so that case, hiragana
// versus katakana and full-width versus half-width forms do not matter.
namespace TextSearch {

// NFKC, then case folding, then hiragana to katakana. ASCII text takes a fast path.
QString fold(QStringView text);

// The folded terms of a query: split at white space; empty when the query is blank.
QStringList terms(QStringView query);

// True when every term occurs in the folded label or the folded spell (each term in either).
bool matches(const QStringList& foldedTerms, QStringView label, QStringView spell);

} // namespace TextSearch

// The folded labels and spells of a list of entries, kept in one buffer so that a search over
// 100,000 entries is one scan of contiguous text rather than 100,000 small ones.
class SearchIndex {
public:
    void clear();
    void reserve(qsizetype entries, qsizetype characters = 0);
    // Adds an entry and returns its number (0, 1, …).
    int add(QStringView label, QStringView spell);
    int size() const { return int(m_starts.size()); }

    // Entries whose label or spell contains every term of `query`, in entry order. A blank
    // query matches nothing: the caller shows everything then.
    std::vector<int> find(QStringView query) const;
    // The same, looking only at `candidates` (ascending), e.g. the matches of a shorter query.
    std::vector<int> findAmong(QStringView query, const std::vector<int>& candidates) const;

private:
    QStringView entry(int index) const;
    bool entryHasAll(int index, const QStringList& terms) const;

    // For each entry: folded label, kFieldEnd, folded spell, kEntryEnd.
    QString m_text;
    std::vector<qsizetype> m_starts;
};
