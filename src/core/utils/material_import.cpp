#include "core/utils/material_import.h"

#include "core/utils/material_import_json.h"
#include "core/utils/material_import_text.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace MaterialImport {

using namespace detail;

namespace {

// At most this many lines starting with "[" or "{" are tried as the start of a JSON answer: a
// long paste of prompt lines that happen to start with brackets must not be read over and over.
constexpr int kJsonAttempts = 16;
constexpr qsizetype kProgressLines = 2048;

struct Lines {
    QString text; // normalised: no byte-order marks, "\n" only
    std::vector<QStringView> all;
};

Lines splitLines(QStringView source)
{
    Lines lines;
    lines.text = source.toString();
    lines.text.remove(QChar(0xFEFF));
    lines.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.text.replace(u'\r', u'\n');
    const QStringView text(lines.text);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        lines.all.push_back(text.sliced(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The inside of the first code fence, or every line when there is none.
std::vector<QStringView> body(const std::vector<QStringView>& lines)
{
    auto isFence = [](QStringView l) { return l.trimmed().startsWith(u"```") || l.trimmed().startsWith(u"~~~"); };
    const auto open = std::find_if(lines.begin(), lines.end(), isFence);
    if (open == lines.end())
        return lines;
    const auto close = std::find_if(open + 1, lines.end(), isFence);
    std::vector<QStringView> inside(open + 1, close);
    const bool empty = std::all_of(inside.begin(), inside.end(), [](QStringView l) { return l.trimmed().isEmpty(); });
    return empty ? lines : inside;
}

// Reports the line reached; false to stop.
struct Ticker {
    const Progress& progress;
    qsizetype total;
    bool operator()(QStringView line, const QString& text) const
    {
        if (!progress)
            return true;
        return progress(line.data() - text.constData(), total);
    }
};

} // namespace

// ---- the shapes ----

namespace {

// An answer cut off in the middle: keeps everything up to the last closed record and closes the
// brackets still open.
bool readRepaired(QStringView slice, qsizetype at, Parsed& out)
{
    QString stack;
    QChar quote;
    qsizetype cut = -1;
    QString closers;
    for (qsizetype i = at; i < slice.size(); ++i) {
        const QChar c = slice[i];
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[' || c == u'{') {
            stack.append(c);
        } else if (c == u']' || c == u'}') {
            if (stack.isEmpty() || stack.back() != (c == u']' ? u'[' : u'{'))
                return false;
            stack.chop(1);
            if (stack.isEmpty())
                return false; // complete after all: the plain reading failed for another reason
            if (c == u'}') {
                cut = i + 1;
                closers.clear();
                for (qsizetype k = stack.size() - 1; k >= 0; --k)
                    closers.append(stack[k] == u'[' ? u']' : u'}');
            }
        }
    }
    if (cut < 0)
        return false;
    const QString mended = slice.sliced(at, cut - at).toString() + closers;
    std::vector<Row> rows;
    Shape shape = Shape::None;
    if (!readRows(mended, 0, rows, shape) || rows.empty())
        return false;
    out.shape = shape;
    out.rows = std::move(rows);
    return true;
}

bool tryJson(const Lines& lines, const std::vector<QStringView>& bodyLines, const Progress& progress, Parsed& out)
{
    if (bodyLines.empty())
        return false;
    const QStringView text(lines.text);
    const qsizetype bodyStart = bodyLines.front().data() - text.data();
    const qsizetype bodyEnd = bodyLines.back().data() + bodyLines.back().size() - text.data();
    const QStringView slice = text.sliced(bodyStart, bodyEnd - bodyStart);
    const Progress shifted =
        progress ? Progress([&](qsizetype done, qsizetype) { return progress(bodyStart + done, text.size()); })
                 : Progress();
    int attempts = 0;
    for (const QStringView line : bodyLines) {
        QStringView t = line.trimmed();
        if (!t.startsWith(u'[') && !t.startsWith(u'{')) {
            // "回答: [{…}]": a JSON answer after a few words on the same line.
            qsizetype inside = -1;
            for (const char16_t* opening : {u"[{", u"[\"", u"['", u"{\"", u"{'"}) {
                const qsizetype found = t.indexOf(QStringView(opening));
                if (found > 0 && (inside < 0 || found < inside))
                    inside = found;
            }
            if (inside < 0)
                continue;
            t = t.sliced(inside);
        }
        if (++attempts > kJsonAttempts)
            break;
        std::vector<Row> rows;
        Shape shape = Shape::None;
        const qsizetype at = t.data() - slice.data();
        if (readRows(slice, at, rows, shape, shifted) && !rows.empty()) {
            out.shape = shape;
            out.rows = std::move(rows);
            return true;
        }
        if (progress && !progress(t.data() - text.data(), text.size()))
            return false;
        if (attempts == 1 && readRepaired(slice, at, out))
            return true;
    }
    return false;
}

bool tryTable(const std::vector<QStringView>& bodyLines, Parsed& out)
{
    std::vector<std::vector<QString>> table;
    bool ruled = false;
    for (const QStringView line : bodyLines) {
        QStringView t = line.trimmed();
        if (!t.startsWith(u'|'))
            continue;
        t = t.sliced(1);
        if (t.endsWith(u'|'))
            t.chop(1);
        std::vector<QString> cells;
        for (const QStringView cell : t.split(u'|'))
            cells.push_back(cell.trimmed().toString());
        const bool rule = std::all_of(cells.begin(), cells.end(), [](const QString& c) {
            return !c.isEmpty() &&
                   std::all_of(c.begin(), c.end(), [](QChar ch) { return ch == u'-' || ch == u':' || ch == u' '; });
        });
        if (rule)
            ruled = ruled || table.size() == 1;
        else
            table.push_back(std::move(cells));
    }
    if (table.size() < 2)
        return false;
    int labelColumn = 0, spellColumn = 1;
    // The row above the rule is the header even when its words are unknown.
    const bool named = headerColumns(table.front(), labelColumn, spellColumn);
    for (size_t i = (named || ruled) ? 1 : 0; i < table.size(); ++i)
        out.rows.push_back(cellsRow(table[i], labelColumn, spellColumn));
    if (!named)
        swapIfReversed(out.rows);
    out.shape = Shape::Table;
    return !out.rows.empty();
}

// A spreadsheet row without a header: the Japanese field is the label (first or last), the rest
// is the spell, whose own commas were not quoted.
Row csvRow(const std::vector<QString>& fields)
{
    std::vector<QString> parts;
    for (const QString& f : fields)
        parts.push_back(undecorated(f).toString());
    auto join = [&](size_t from, size_t to) {
        QStringList spell;
        for (size_t i = from; i < to; ++i)
            if (!parts[i].isEmpty())
                spell.append(parts[i]);
        return spell.join(QStringLiteral(", "));
    };
    if (!isAscii(parts.front()) || isAscii(parts.back()))
        return {parts.front(), join(1, parts.size()), QString()};
    return {parts.back(), join(0, parts.size() - 1), QString()};
}

// The commas of a line, counted without splitting it: most pastes are not comma lists.
struct FieldShape {
    int count = 1;
    bool pairLike = false; // a Japanese label first or last, English everywhere else
};

FieldShape fieldShape(QStringView s)
{
    FieldShape shape;
    qsizetype start = 0;
    bool firstAscii = true, middleAscii = true, lastAscii = true;
    findTopLevel(s, [&](qsizetype i, QChar c) {
        if (!isComma(c))
            return false;
        const bool ascii = isAscii(s.sliced(start, i - start));
        if (shape.count == 1)
            firstAscii = ascii;
        else
            middleAscii = middleAscii && ascii;
        ++shape.count;
        start = i + 1;
        return false;
    });
    if (shape.count < 2)
        return shape;
    lastAscii = isAscii(s.sliced(start));
    shape.pairLike = firstAscii != lastAscii && middleAscii;
    return shape;
}

enum class Key { None, Tab, Colon, Equals };

struct Keyed {
    Key key = Key::None;
    qsizetype at = -1;
    qsizetype length = 0;
};

// Where a "label: spell" line splits. A label holds no comma: "a, b, rating:safe" is a prompt.
Keyed keyedSplit(QStringView s)
{
    if (const qsizetype tab = s.indexOf(u'\t'); tab >= 0)
        return {Key::Tab, tab, 1};
    Keyed found;
    findTopLevel(s, [&](qsizetype i, QChar c) {
        if (isComma(c))
            return true;
        if ((c == u':' || c == u'：') && !s.sliced(i + 1).startsWith(u"//")) {
            found = {Key::Colon, i, 1};
            return true;
        }
        if (c == u'=' || c == u'＝' || c == u'→') {
            found = {Key::Equals, i, s.sliced(i).startsWith(u"=>") ? 2 : 1};
            return true;
        }
        return false;
    });
    return found;
}

} // namespace

Parsed parse(QStringView source, const Progress& progress)
{
    Parsed out;
    const Lines lines = splitLines(source);
    const std::vector<QStringView> bodyLines = body(lines.all);
    const Ticker tick{progress, lines.text.size()};

    if (tryJson(lines, bodyLines, progress, out))
        return out;
    if (progress && !progress(0, lines.text.size()))
        return {};
    if (tryTable(bodyLines, out))
        return out;

    // Line shapes: first look at every line, then read them the way most of them are written.
    struct Content {
        QStringView text;
        Keyed keyed;
        int fields = 1;
    };
    std::vector<Content> content;
    content.reserve(bodyLines.size());
    std::vector<Row> recordRows;
    std::array<qsizetype, 4> keyedCount{};
    QHash<int, qsizetype> fieldCounts;
    qsizetype commaLines = 0, pairLines = 0, widestSingle = 0;
    bool csvHeader = false, sawCommaLine = false;
    int csvLabel = 0, csvSpell = 1;
    for (size_t i = 0; i < bodyLines.size(); ++i) {
        if (i % kProgressLines == 0 && !tick(bodyLines[i], lines.text))
            return {};
        const QStringView line = withoutBullet(bodyLines[i]);
        if (line.isEmpty() || isProse(line))
            continue;
        Row record;
        if (line.startsWith(u'{') && readRecordLine(line, record)) {
            recordRows.push_back(std::move(record));
            continue;
        }
        const FieldShape fields = fieldShape(line);
        Content c{line, keyedSplit(line), fields.count};
        ++keyedCount[size_t(c.keyed.key)];
        if (fields.count >= 2) {
            ++commaLines;
            ++fieldCounts[fields.count];
            pairLines += fields.pairLike ? 1 : 0;
            widestSingle = std::max(widestSingle, qsizetype(fields.count));
            if (!sawCommaLine)
                csvHeader = headerColumns(splitFields(line), csvLabel, csvSpell);
            sawCommaLine = true;
        }
        content.push_back(c);
    }
    if (!recordRows.empty() && recordRows.size() >= content.size()) {
        out.shape = Shape::JsonArray;
        out.rows = std::move(recordRows);
        return out;
    }
    if (content.empty())
        return out;

    Key key = Key::None;
    qsizetype keyedMax = 0;
    for (Key k : {Key::Tab, Key::Colon, Key::Equals})
        if (keyedCount[size_t(k)] > keyedMax) {
            keyedMax = keyedCount[size_t(k)];
            key = k;
        }
    int csvWidth = 0;
    qsizetype csvLines = 0;
    for (auto it = fieldCounts.cbegin(); it != fieldCounts.cend(); ++it)
        if (it.value() > csvLines || (it.value() == csvLines && it.key() < csvWidth)) {
            csvLines = it.value();
            csvWidth = it.key();
        }

    if (keyedMax > 0 && keyedMax >= csvLines) {
        out.shape = Shape::Lines;
        bool header = false;
        int labelColumn = 0, spellColumn = 1;
        for (const Content& c : content) {
            if (c.keyed.key != key)
                continue;
            if (key != Key::Tab && (header || !out.rows.empty())) {
                // The common case, without building the cells.
                const QStringView first = c.text.first(c.keyed.at);
                const QStringView second = c.text.sliced(c.keyed.at + c.keyed.length);
                const bool swapped = labelColumn == 1;
                out.rows.push_back({undecorated(swapped ? second : first).toString(),
                                    undecorated(swapped ? first : second).toString(), QString()});
                continue;
            }
            std::vector<QString> cells;
            if (key == Key::Tab) {
                for (const QStringView cell : c.text.split(u'\t'))
                    cells.push_back(cell.trimmed().toString());
            } else {
                cells = {c.text.first(c.keyed.at).toString(), c.text.sliced(c.keyed.at + c.keyed.length).toString()};
            }
            if (out.rows.empty() && !header && headerColumns(cells, labelColumn, spellColumn)) {
                header = true;
                continue;
            }
            out.rows.push_back(cellsRow(cells, labelColumn, spellColumn));
        }
        if (!header)
            swapIfReversed(out.rows);
        return out;
    }

    // Comma lines are a spreadsheet when a header names the columns or most lines pair a Japanese
    // label with an English spell; otherwise they are a prompt. One line of three or more parts
    // is always a prompt.
    const bool csv = commaLines > 0 && (csvHeader || pairLines * 2 >= commaLines) &&
                     !(commaLines == 1 && widestSingle > 2 && !csvHeader);
    if (csv) {
        out.shape = Shape::Csv;
        // Fixed columns when every row has the same width (label, spell, memo…).
        const bool fixed = csvHeader || (csvWidth >= 3 && csvLines * 5 >= commaLines * 4);
        bool skippedHeader = !csvHeader;
        for (const Content& c : content) {
            if (c.fields < 2)
                continue;
            if (!skippedHeader) {
                skippedHeader = true;
                continue;
            }
            const std::vector<QString> fields = splitFields(c.text);
            out.rows.push_back(fixed ? cellsRow(fields, csvLabel, csvSpell) : csvRow(fields));
        }
        return out;
    }

    // A prompt: every part of every line. When some lines are comma lists, a line without a comma
    // is a single tag only if it is short and plain; otherwise it is talk around the prompt.
    out.shape = Shape::Prompt;
    for (const Content& c : content) {
        if (commaLines > 0 && c.fields < 2 && (!isAscii(c.text) || wordCount(c.text) > 4))
            continue;
        for (const QString& field : splitFields(c.text)) {
            Row row = promptPart(field);
            if (!row.spell.isEmpty())
                out.rows.push_back(std::move(row));
        }
    }
    if (out.rows.empty())
        out.shape = Shape::None;
    return out;
}

} // namespace MaterialImport
