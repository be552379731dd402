/*
 * A lenient JSON reader for pasted chat answers, which accepts single quotes, bare member names,
 * full-width colons, "//" line comments and Python or JavaScript literals, and turns what it reads
 * into material rows. Reader walks the text from a start position and builds a Value tree by
 * recursion, failing the whole read past kMaxDepth or when the Progress callback answers false.
 * collect then walks that tree and makes rows from records, bare scalars, two-item pairs and
 * name-to-value objects. readRows reads several top-level values one after another; readRecordLine
 * reads one line that must be exactly one record.
 */
#include "core/utils/material_import_json.h"

#include <array>
#include <string_view>

namespace MaterialImport::detail {
namespace {

// How often (in characters) a long read asks whether to go on.
constexpr qsizetype kProgressStep = 1 << 16;

class Reader {
public:
    Reader(QStringView text, qsizetype pos, const Progress& keepGoing)
        : m_text(text)
        , m_pos(pos)
        , m_keepGoing(keepGoing)
    {
    }

    qsizetype pos() const { return m_pos; }

    // Chooses the reader by the first character after space. Anything that is not a bracket, a
    // quote or a number start goes to word(), which knows only a fixed set of literals, so bare
    // text fails. A non-ASCII digit is routed to number() but fails there, because only ASCII
    // digits count.
    bool value(Value& out, int depth)
    {
        if (depth > kMaxDepth || !tick())
            return false;
        skipSpace();
        if (m_pos >= m_text.size())
            return false;
        const QChar c = m_text[m_pos];
        if (c == u'{')
            return object(out, depth);
        if (c == u'[')
            return array(out, depth);
        if (c == u'"' || c == u'\'')
            return string(out);
        if (c.isDigit() || c == u'-' || c == u'+' || c == u'.')
            return number(out);
        return word(out);
    }

    // A "//" inside a string never reaches this loop, since string() consumes strings. A comment
    // stops at the newline, which the next pass then skips as space.
    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c.isSpace() || c == QChar(0xFEFF)) {
                ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'/') {
                // A comment some answers add after a member.
                while (m_pos < m_text.size() && m_text[m_pos] != u'\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

private:
    // Asks at most once per kProgressStep characters of progress since the last ask. With a step
    // of 65536 from position 0, reaching 65535 does not ask and reaching 65536 does. A false
    // answer makes value() fail, so the whole read fails, not just the current member.
    bool tick()
    {
        if (!m_keepGoing || m_pos - m_lastTick < kProgressStep)
            return true;
        m_lastTick = m_pos;
        return m_keepGoing(m_pos, m_text.size());
    }

    // Skips space first, so callers can test for punctuation without skipping it themselves.
    bool take(char16_t c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Accepts "{}" and a trailing comma: after ",", the loop tests for "}" again. A missing comma
    // fails unless the object closes right there. Duplicate names are all kept in order, and
    // memberIndex later finds the first of them.
    bool object(Value& out, int depth)
    {
        out.kind = Value::Kind::Object;
        ++m_pos; // {
        while (true) {
            if (take(u'}'))
                return true;
            QString key;
            if (!memberName(key))
                return false;
            skipSpace();
            if (m_pos >= m_text.size() || (m_text[m_pos] != u':' && m_text[m_pos] != u'：'))
                return false;
            ++m_pos;
            Value member;
            if (!value(member, depth + 1))
                return false;
            out.keys.push_back(std::move(key));
            out.items.push_back(std::move(member));
            if (take(u','))
                continue;
            return take(u'}');
        }
    }

    // A quoted name is read with the same escapes as a string value. A bare name is letters,
    // digits, "_", "$" and "-". An empty bare name fails, so "{: 1}" is not an object.
    bool memberName(QString& key)
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return false;
        const QChar c = m_text[m_pos];
        if (c == u'"' || c == u'\'') {
            Value name;
            if (!string(name))
                return false;
            key = std::move(name.text);
            return true;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_' ||
                                         m_text[m_pos] == u'$' || m_text[m_pos] == u'-'))
            ++m_pos;
        key = m_text.sliced(start, m_pos - start).toString();
        return !key.isEmpty();
    }

    // Mirrors object(): "[]" and a trailing comma such as "[1, 2,]" are accepted.
    bool array(Value& out, int depth)
    {
        out.kind = Value::Kind::Array;
        ++m_pos; // [
        while (true) {
            if (take(u']'))
                return true;
            Value element;
            if (!value(element, depth + 1))
                return false;
            out.items.push_back(std::move(element));
            if (take(u','))
                continue;
            return take(u']');
        }
    }

    // Only the quote that opened the string closes it, so "it's" inside double quotes is kept
    // whole. Text that ends before the closing quote fails.
    bool string(Value& out)
    {
        out.kind = Value::Kind::String;
        const QChar quote = m_text[m_pos++];
        QString text;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (c == quote) {
                out.text = std::move(text);
                return true;
            }
            // A line break inside a string means the quotes do not pair up: not JSON after all.
            if (c == u'\n')
                return false;
            if (c != u'\\') {
                text.append(c);
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const QChar e = m_text[m_pos++];
            switch (e.unicode()) {
            case u'n':
                text.append(u'\n');
                break;
            case u't':
                text.append(u'\t');
                break;
            case u'r':
                text.append(u'\r');
                break;
            case u'b':
                text.append(u'\b');
                break;
            case u'f':
                text.append(u'\f');
                break;
            case u'u': {
                if (m_pos + 4 > m_text.size())
                    return false;
                bool ok = false;
                const uint unit = m_text.sliced(m_pos, 4).toUInt(&ok, 16);
                if (!ok)
                    return false;
                // Surrogate halves are kept as they come: a pair written as two escapes joins up.
                text.append(QChar(char16_t(unit)));
                m_pos += 4;
                break;
            }
            default:
                text.append(e); // \" \' \\ \/ and anything else stands for itself
                break;
            }
        }
        return false;
    }

    // Keeps the text as written and never converts it. Any run of digits, signs, dots and "e"
    // counts if it holds one ASCII digit, so "1-2" is read as a number and a lone "-" fails.
    bool number(Value& out)
    {
        out.kind = Value::Kind::Number;
        const qsizetype start = m_pos;
        bool digit = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c.isDigit() && c.unicode() < 128)
                digit = true;
            else if (c != u'-' && c != u'+' && c != u'.' && c != u'e' && c != u'E')
                break;
            ++m_pos;
        }
        out.text = m_text.sliced(start, m_pos - start).toString();
        return digit;
    }

    // A literal must not run into a letter, digit or "_", so "trueish" fails. The text is
    // lower-cased, so "True" becomes "true" and "None" becomes "none".
    bool word(Value& out)
    {
        struct Literal {
            std::u16string_view text;
            Value::Kind kind;
        };
        static constexpr std::array<Literal, 7> literals{{{u"true", Value::Kind::Bool},
                                                          {u"false", Value::Kind::Bool},
                                                          {u"null", Value::Kind::Null},
                                                          {u"True", Value::Kind::Bool},
                                                          {u"False", Value::Kind::Bool},
                                                          {u"None", Value::Kind::Null},
                                                          {u"undefined", Value::Kind::Null}}};
        for (const Literal& literal : literals) {
            const QStringView name(literal.text.data(), qsizetype(literal.text.size()));
            if (m_text.sliced(m_pos).startsWith(name)) {
                const qsizetype end = m_pos + name.size();
                if (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == u'_'))
                    continue;
                out.kind = literal.kind;
                out.text = name.toString().toLower();
                m_pos = end;
                return true;
            }
        }
        return false;
    }

    QStringView m_text;
    qsizetype m_pos;
    qsizetype m_lastTick = 0;
    const Progress& m_keepGoing;
};

// Member names of a record, compared without case.
constexpr std::array<std::u16string_view, 10> kLabelKeys{u"l",  u"label", u"name",   u"ja",   u"japanese",
                                                         u"jp", u"title", u"ラベル", u"名前", u"日本語"};
// Order in each list matters: memberIndex tries the names in this order, so an object with both
// "v" and "prompt" takes its spell from "v".
constexpr std::array<std::u16string_view, 11> kSpellKeys{u"v",   u"spell", u"prompt",     u"en",   u"english", u"value",
                                                         u"tag", u"呪文",  u"プロンプト", u"英語", u"content"};

// Matching ignores case. The result is the index of the first member that matches the earliest
// name in the list, or -1 when none matches.
template <size_t N> int memberIndex(const Value& object, const std::array<std::u16string_view, N>& names)
{
    for (const std::u16string_view name : names) {
        const QStringView wanted(name.data(), qsizetype(name.size()));
        for (size_t i = 0; i < object.keys.size(); ++i)
            if (object.keys[i].compare(wanted, Qt::CaseInsensitive) == 0)
                return int(i);
    }
    return -1;
}

bool isScalar(const Value& v)
{
    return v.kind == Value::Kind::String || v.kind == Value::Kind::Number || v.kind == Value::Kind::Bool;
}

// One label name or one spell name is enough, so {"name": "x"} is a record with an empty spell.
bool isRecord(const Value& v)
{
    return v.kind == Value::Kind::Object && (memberIndex(v, kSpellKeys) >= 0 || memberIndex(v, kLabelKeys) >= 0);
}

// Scalars are trimmed. An array becomes its non-empty scalar items joined by ", ", so ["silver
// hair", 1, {}] gives "silver hair, 1". An object or a null gives an empty string.
QString textOf(const Value& v)
{
    if (isScalar(v))
        return v.text.trimmed();
    if (v.kind == Value::Kind::Array) {
        // A spell given as a list of tags.
        QStringList parts;
        for (const Value& e : v.items)
            if (isScalar(e) && !e.text.trimmed().isEmpty())
                parts.append(e.text.trimmed());
        return parts.join(QStringLiteral(", "));
    }
    return QString();
}

Row recordRow(const Value& object)
{
    Row row;
    const int label = memberIndex(object, kLabelKeys);
    const int spell = memberIndex(object, kSpellKeys);
    if (label >= 0)
        row.label = textOf(object.items[size_t(label)]);
    if (spell >= 0)
        row.spell = textOf(object.items[size_t(spell)]);
    return row;
}

// Past kMaxDepth it stops without error and keeps the rows made so far.
void collect(const Value& value, std::vector<Row>& rows, int depth)
{
    if (depth > kMaxDepth)
        return;
    if (value.kind == Value::Kind::Array) {
        for (const Value& e : value.items) {
            if (isRecord(e))
                rows.push_back(recordRow(e));
            else if (isScalar(e))
                rows.push_back({QString(), e.text.trimmed(), QString()});
            else if (e.kind == Value::Kind::Array && e.items.size() == 2 && isScalar(e.items[0]) &&
                     isScalar(e.items[1]))
                rows.push_back({e.items[0].text.trimmed(), e.items[1].text.trimmed(), QString()});
            else
                collect(e, rows, depth + 1);
        }
    } else if (value.kind == Value::Kind::Object) {
        if (isRecord(value)) {
            rows.push_back(recordRow(value));
            return;
        }
        for (size_t i = 0; i < value.items.size(); ++i) {
            const Value& member = value.items[i];
            // {"銀髪": "silver hair"} gives label "銀髪" and spell "silver hair". A null member is
            // kept with its literal text as the spell.
            if (isScalar(member) || member.kind == Value::Kind::Null)
                rows.push_back({value.keys[i].trimmed(), member.text.trimmed(), QString()});
            else
                collect(member, rows, depth + 1); // {"materials": [...]} or groups by category
        }
    }
}

} // namespace

// pos is moved only when the read succeeds, so a caller can retry from the same place.
bool readValue(QStringView text, qsizetype& pos, Value& out, const Progress& keepGoing)
{
    Reader reader(text, pos, keepGoing);
    if (!reader.value(out, 0))
        return false;
    pos = reader.pos();
    return true;
}

// Rows are appended to whatever `rows` already holds. The result is true once one value has been
// read, even if later text is not JSON, so "[…] thanks!" still succeeds.
bool readRows(QStringView text, qsizetype pos, std::vector<Row>& rows, Shape& shape, const Progress& keepGoing)
{
    bool first = true;
    while (true) {
        // This reader serves only to skip space and comments. The commas and space between values
        // are skipped by hand below, without comments.
        Reader reader(text, pos, keepGoing);
        reader.skipSpace();
        qsizetype at = reader.pos();
        // Records written one after another, with or without commas between them.
        while (at < text.size() && (text[at] == u',' || text[at].isSpace()))
            ++at;
        if (at >= text.size() || (text[at] != u'[' && text[at] != u'{'))
            return !first;
        Reader valueReader(text, at, keepGoing);
        Value value;
        if (!valueReader.value(value, 0))
            return !first;
        // The shape comes from the first value only. A lone record such as {"l": "a", "v": "b"}
        // counts as JsonArray, not JsonObject.
        if (first)
            shape = (value.kind == Value::Kind::Object && !isRecord(value)) ? Shape::JsonObject : Shape::JsonArray;
        collect(value, rows, 0);
        first = false;
        pos = valueReader.pos();
    }
}

bool readRecordLine(QStringView line, Row& row)
{
    QStringView t = line.trimmed();
    // One trailing comma is allowed, as on a line taken from a multi-line array.
    if (t.endsWith(u','))
        t.chop(1);
    if (!t.startsWith(u'{') || !t.endsWith(u'}'))
        return false;
    qsizetype pos = 0;
    Value value;
    // The value must use up the whole trimmed line, so "{…} {…}" on one line fails. The line is
    // read without progress reports.
    if (!readValue(t, pos, value) || pos != t.size() || !isRecord(value))
        return false;
    row = recordRow(value);
    return true;
}

} // namespace MaterialImport::detail
