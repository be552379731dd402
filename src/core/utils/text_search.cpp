#include "core/utils/text_search.h"

#include <algorithm>

namespace {

// Separators no folded query can contain, so that no match spans two fields or entries.
constexpr char16_t kFieldEnd = 0x1F;
constexpr char16_t kEntryEnd = 0x1E;

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Control characters never occur in folded text a user typed; they would only break the buffer.
QString withoutControls(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return text;
}

} // namespace

namespace TextSearch {

QString fold(QStringView text)
{
    if (isAscii(text)) {
        QString out(text.size(), Qt::Uninitialized);
        QChar* to = out.data();
        for (QChar c : text) {
            const char16_t u = c.unicode();
            *to++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        }
        return out;
    }
    QString out = text.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // The hiragana block maps onto the katakana block 0x60 above it, iteration marks included.
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            c = QChar(char16_t(u + 0x60));
    }
    return out;
}

QStringList terms(QStringView query)
{
    const QString folded = withoutControls(fold(query));
    QStringList out = folded.split(QChar(u' '), Qt::SkipEmptyParts);
    // NFKC has turned the ideographic space into a plain one; other blanks split too.
    QStringList split;
    for (const QString& term : out)
        for (const QString& part : term.split(QChar(u'\t'), Qt::SkipEmptyParts))
            split.append(part);
    return split;
}

bool matches(const QStringList& foldedTerms, QStringView label, QStringView spell)
{
    if (foldedTerms.isEmpty())
        return false;
    const QString l = fold(label);
    const QString s = fold(spell);
    return std::all_of(foldedTerms.begin(), foldedTerms.end(),
                       [&](const QString& term) { return l.contains(term) || s.contains(term); });
}

} // namespace TextSearch

void SearchIndex::clear()
{
    m_text.clear();
    m_starts.clear();
}

void SearchIndex::reserve(qsizetype entries, qsizetype characters)
{
    m_starts.reserve(size_t(entries));
    if (characters > 0)
        m_text.reserve(characters);
}

int SearchIndex::add(QStringView label, QStringView spell)
{
    m_starts.push_back(m_text.size());
    m_text += withoutControls(TextSearch::fold(label));
    m_text += QChar(kFieldEnd);
    m_text += withoutControls(TextSearch::fold(spell));
    m_text += QChar(kEntryEnd);
    return int(m_starts.size()) - 1;
}

QStringView SearchIndex::entry(int index) const
{
    const qsizetype start = m_starts[size_t(index)];
    const qsizetype end = size_t(index) + 1 < m_starts.size() ? m_starts[size_t(index) + 1] : m_text.size();
    return QStringView(m_text).mid(start, end - start);
}

bool SearchIndex::entryHasAll(int index, const QStringList& terms) const
{
    const QStringView text = entry(index);
    return std::all_of(terms.begin(), terms.end(), [&](const QString& term) { return text.contains(term); });
}

std::vector<int> SearchIndex::find(QStringView query) const
{
    QStringList parts = TextSearch::terms(query);
    std::vector<int> found;
    if (parts.isEmpty() || m_starts.empty())
        return found;
    // Scan for the longest term, the rarest one as a rule; check the others per hit.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QString first = parts.takeFirst();
    const QStringView text(m_text);
    qsizetype at = 0;
    while ((at = text.indexOf(first, at)) >= 0) {
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), at);
        const int index = int(next - m_starts.begin()) - 1;
        if (parts.isEmpty() || entryHasAll(index, parts))
            found.push_back(index);
        // On to the next entry: one hit per entry.
        if (next == m_starts.end())
            break;
        at = *next;
    }
    return found;
}

std::vector<int> SearchIndex::findAmong(QStringView query, const std::vector<int>& candidates) const
{
    const QStringList parts = TextSearch::terms(query);
    std::vector<int> found;
    if (parts.isEmpty())
        return found;
    for (int index : candidates)
        if (index >= 0 && index < size() && entryHasAll(index, parts))
            found.push_back(index);
    return found;
}
