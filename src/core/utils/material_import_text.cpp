/*
 * Reads the lines of a pasted answer: splits at separators, peels off markdown marks, quotes and
 * list bullets, tells the answer's own prose from list lines, finds the label and spell columns
 * from a header or from which side is ASCII, and turns one prompt part with brackets or an
 * explicit weight into a spell and a weight. Splitting, prose and weight detection walk the text
 * with findTopLevel, so commas and colons inside brackets or double quotes are left alone.
 */
#include "core/utils/material_import_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace MaterialImport::detail {

// The ASCII comma and the full-width one.
bool isComma(QChar c)
{
    return c == u',' || c == u'，';
}

bool isAscii(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 128; });
}

namespace {

// A null QChar for anything but the four opening brackets.
QChar closerOf(QChar open)
{
    switch (open.unicode()) {
    case u'(':
        return u')';
    case u'[':
        return u']';
    case u'{':
        return u'}';
    case u'<':
        return u'>';
    default:
        return QChar();
    }
}

} // namespace

// Splits at top-level commas; a double-quoted field may hold commas and "" for a quote.
std::vector<QString> splitFields(QStringView s)
{
    std::vector<QString> fields;
    qsizetype start = 0;
    while (true) {
        const QStringView rest = s.sliced(start);
        // `a, "b, c", (d, e)` gives "a", "b, c" and "(d, e)"; empty input gives one empty field
        // and a trailing comma a trailing empty one.
        const qsizetype comma = findTopLevel(rest, [](qsizetype, QChar c) { return isComma(c); });
        QStringView field = (comma < 0 ? rest : rest.first(comma)).trimmed();
        // Doubled quotes become single only in a field that both starts and ends with a quote.
        if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
            fields.push_back(
                field.sliced(1, field.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\"")));
        else
            fields.push_back(field.toString());
        if (comma < 0)
            return fields;
        start += comma + 1;
    }
}

// Marks and quotes an answer wraps texts in: **bold**, `code`, "quotes", 「brackets」.
QStringView undecorated(QStringView s)
{
    static constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 9> pairs{{{u"**", u"**"},
                                                                                               {u"__", u"__"},
                                                                                               {u"`", u"`"},
                                                                                               {u"\"", u"\""},
                                                                                               {u"'", u"'"},
                                                                                               {u"「", u"」"},
                                                                                               {u"『", u"』"},
                                                                                               {u"“", u"”"},
                                                                                               {u"*", u"*"}}};
    s = s.trimmed();
    // Each round strips the first pair that matches with at least one character inside, so "**"
    // must precede "*"; "**`silver hair`**" loses ** then ` and stops in round three.
    for (int round = 0; round < 3; ++round) {
        bool stripped = false;
        for (const auto& [open, close] : pairs) {
            const QStringView o(open.data(), qsizetype(open.size()));
            const QStringView c(close.data(), qsizetype(close.size()));
            if (s.size() >= o.size() + c.size() + 1 && s.startsWith(o) && s.endsWith(c)) {
                s = s.sliced(o.size(), s.size() - o.size() - c.size()).trimmed();
                stripped = true;
                break;
            }
        }
        if (!stripped)
            break;
    }
    // What is left of "**label:** spell" once split at the colon.
    while (!s.isEmpty() && (s.front() == u'*' || s.front() == u'`'))
        s = s.sliced(1).trimmed();
    while (!s.isEmpty() && (s.back() == u'*' || s.back() == u'`'))
        s = s.chopped(1).trimmed();
    return s;
}

// "- ", "* ", "・", "1. ", "2) " in front of a list line.
QStringView withoutBullet(QStringView s)
{
    s = s.trimmed();
    if (s.startsWith(u"- ") || s.startsWith(u"* ") || s.startsWith(u"+ "))
        return s.sliced(2).trimmed();
    if (s.startsWith(u'・') || s.startsWith(u'•') || s.startsWith(u'●'))
        return s.sliced(1).trimmed();
    // Up to six digits and a mark with something after it; an ASCII period also needs white space,
    // keeping "1.5 steps" while "2)x" gives "x".
    qsizetype digits = 0;
    while (digits < s.size() && digits < 6 && s[digits].isDigit())
        ++digits;
    if (digits > 0 && digits + 1 < s.size()) {
        const QChar mark = s[digits];
        if ((mark == u'.' || mark == u')' || mark == u'．' || mark == u'、') &&
            (s[digits + 1].isSpace() || mark != u'.'))
            return s.sliced(digits + 1).trimmed();
    }
    return s;
}

qsizetype wordCount(QStringView s)
{
    // Counts only runs between ASCII spaces.
    return s.split(u' ', Qt::SkipEmptyParts).size();
}

// A line of the answer's own talk rather than of the list: a heading, a sentence.
bool isProse(QStringView line)
{
    const QStringView t = line.trimmed();
    // Headings, rules and empty lines count as prose.
    if (t.isEmpty() || t.startsWith(u'#') || t.startsWith(u"---") || t.startsWith(u"***") || t.startsWith(u"==="))
        return true;
    const QChar last = t.back();
    if (last == u':' || last == u'：' || last == u'。' || last == u'！' || last == u'？' || last == u'!' ||
        last == u'?')
        return true;
    // "Here are the materials you asked for." is prose, while "1girl, silver hair, blue eyes,
    // smiling at the viewer." has three top-level commas and is not.
    if (last == u'.' && wordCount(t) >= 6) {
        // A sentence, unless it is a list of three or more parts (a prompt in plain words).
        qsizetype commas = 0;
        findTopLevel(t, [&](qsizetype, QChar c) {
            commas += isComma(c) ? 1 : 0;
            return false;
        });
        return commas < 2;
    }
    for (const char16_t* ending : {u"です", u"ます", u"ください", u"ました", u"ません"})
        if (t.endsWith(QStringView(ending)))
            return true;
    return false;
}

namespace {

// Matches the undecorated cell case-insensitively; a word of the others list makes a header cell
// naming neither column.
bool isHeaderWord(QStringView s, bool* label, bool* spell)
{
    static constexpr std::array<std::u16string_view, 11> labels{
        u"l", u"label", u"name", u"ja", u"japanese", u"ラベル", u"名前", u"日本語", u"表示名", u"和名", u"素材名"};
    static constexpr std::array<std::u16string_view, 10> spells{u"v",   u"spell", u"prompt",     u"en",   u"english",
                                                                u"tag", u"呪文",  u"プロンプト", u"英語", u"タグ"};
    static constexpr std::array<std::u16string_view, 6> others{u"memo", u"メモ", u"category", u"カテゴリ", u"no", u"#"};
    const QStringView t = undecorated(s);
    auto in = [&](const auto& names) {
        return std::any_of(names.begin(), names.end(), [&](std::u16string_view n) {
            return t.compare(QStringView(n.data(), qsizetype(n.size())), Qt::CaseInsensitive) == 0;
        });
    };
    *label = in(labels);
    *spell = in(spells);
    return *label || *spell || in(others);
}

} // namespace

// Which columns hold the label and the spell, read from a header row; false when it is no header.
bool headerColumns(const std::vector<QString>& cells, int& labelColumn, int& spellColumn)
{
    int l = -1, v = -1;
    for (int i = 0; i < int(cells.size()); ++i) {
        bool isLabel = false, isSpell = false;
        // Any cell that is no header word gives false, leaving the outputs untouched.
        if (!isHeaderWord(cells[size_t(i)], &isLabel, &isSpell))
            return false;
        if (isLabel && l < 0)
            l = i;
        else if (isSpell && v < 0)
            v = i;
    }
    if (l < 0 && v < 0)
        return false;
    // A missing column takes 1 if the found one is 0, else 0: ["tag", "memo"] gives spell 0, label
    // 1.
    labelColumn = l >= 0 ? l : (v == 0 ? 1 : 0);
    spellColumn = v >= 0 ? v : (l == 0 ? 1 : 0);
    return true;
}

Row cellsRow(const std::vector<QString>& cells, int labelColumn, int spellColumn)
{
    // A column past the end of the row reads as empty.
    auto cell = [&](int i) { return i < int(cells.size()) ? undecorated(cells[size_t(i)]).toString() : QString(); };
    return {cell(labelColumn), cell(spellColumn), QString()};
}

// Rows whose first column reads like a spell and second like a label: the answer put them the
// other way round.
void swapIfReversed(std::vector<Row>& rows)
{
    // Only rows with exactly one ASCII side vote; a tie keeps the order, and a swap covers every
    // row.
    qsizetype reversed = 0, straight = 0;
    for (const Row& r : rows) {
        const bool labelAscii = isAscii(r.label), spellAscii = isAscii(r.spell);
        if (labelAscii && !spellAscii)
            ++reversed;
        else if (!labelAscii && spellAscii)
            ++straight;
    }
    if (reversed > straight)
        for (Row& r : rows)
            std::swap(r.label, r.spell);
}

namespace {

// Two decimals without trailing zeros or a bare point: 1.0 gives "1", 1/1.1 gives "0.91".
QString formatWeight(double w)
{
    QString text = QString::number(w, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

namespace {

// Whether the bracket at 0 closes at the last character.
bool wrapsWhole(QStringView s)
{
    // Expects a non-empty view; "<" never wraps and a backslash before the closer voids it.
    // "(a)(b)" is false because the first bracket closes early.
    const QChar open = s.front(), close = closerOf(open);
    if (close.isNull() || open == u'<' || s.back() != close || (s.size() >= 2 && s[s.size() - 2] == u'\\'))
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\') {
            ++i;
            continue;
        }
        if (s[i] == open)
            ++depth;
        else if (s[i] == close && --depth == 0)
            return i == s.size() - 1;
    }
    return false;
}

} // namespace

// One part of a prompt: "(silver hair:1.2)" gives "silver hair" with the weight 1.2; "((x))"
// and "[x]" give x with the emphasis they stand for.
Row promptPart(QStringView part)
{
    Row row;
    QStringView s = part.trimmed();
    if (s.size() < 3 || !wrapsWhole(s)) {
        row.spell = s.toString();
        return row;
    }
    const QChar open = s.front();
    int nesting = 0;
    // Only brackets of the first kind are peeled, and only while they still wrap the whole.
    while (s.size() >= 3 && s.front() == open && wrapsWhole(s)) {
        s = s.sliced(1, s.size() - 2).trimmed();
        // Nobody stresses a word five times over: such brackets are text, not emphasis.
        if (++nesting > 4) {
            row.spell = part.trimmed().toString();
            return row;
        }
    }
    // "((x))" gives 1.1 squared, "1.21"; "[x]" gives "0.91"; braces give 1.05 a level.
    const double step = open == u'(' ? 1.1 : open == u'[' ? 1 / 1.1 : 1.05;
    if (open == u'(') {
        // The last top-level colon is taken; one at position 0 is ignored.
        qsizetype colon = -1;
        findTopLevel(s, [&](qsizetype i, QChar c) {
            if (c == u':')
                colon = i;
            return false;
        });
        bool ok = false;
        const QStringView given = colon > 0 ? s.sliced(colon + 1).trimmed() : QStringView();
        const double w = given.toDouble(&ok);
        if (ok && std::isfinite(w)) {
            row.spell = s.first(colon).trimmed().toString();
            // One level keeps the weight as written; "((silver hair:1.2))" gives 1.2 × 1.1 =
            // "1.32".
            row.weight = nesting == 1 ? given.toString() : formatWeight(w * std::pow(step, nesting - 1));
            return row;
        }
    }
    // No colon or an unreadable weight keeps all of the inside as spell: "(a:b)" gives "a:b"
    // weighted "1.1".
    row.spell = s.toString();
    row.weight = formatWeight(std::pow(step, nesting));
    if (row.spell.isEmpty()) { // "()" is not a part
        row.spell = part.trimmed().toString();
        row.weight.clear();
    }
    return row;
}

} // namespace MaterialImport::detail
