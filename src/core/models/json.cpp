#include "core/models/json.h"

#include "core/models/json_objects.h"

#include <QLocale>

#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace json {

bool withinDepth(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

namespace {

// Builds the value from a fast event parser exactly as the nlohmann parser builds it: the same
// number types, and a repeated member keeps its first place and takes the last value. Refuses
// what that parser refuses and this one would let through, and nesting beyond kMaxDepth.
class Builder final {
public:
    bool Null() { return put(nullptr); }
    bool Bool(bool b) { return put(b); }
    // The reader's interface; with numbers read as text only RawNumber below is called.
    bool Int(int i) { return put(std::int64_t(i)); }
    bool Uint(unsigned u) { return put(std::uint64_t(u)); }
    bool Int64(std::int64_t i) { return put(i); }
    bool Uint64(std::uint64_t u) { return put(u); }
    bool Double(double d) { return put(d); }
    // Numbers come as their text, read as nlohmann reads them: integers signed when negative,
    // else unsigned, as floating point when beyond 64 bits. What would not read back exactly
    // (overflow, underflow) is left to nlohmann.
    bool RawNumber(const char* s, rapidjson::SizeType length, bool)
    {
        const char* const end = s + length;
        if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            if (*s == '-') {
                std::int64_t i = 0;
                if (std::from_chars(s, end, i).ec == std::errc())
                    return put(i);
            } else {
                std::uint64_t u = 0;
                if (std::from_chars(s, end, u).ec == std::errc())
                    return put(u);
            }
        }
        double d = 0;
        const auto [at, error] = std::from_chars(s, end, d);
        return error == std::errc() && at == end && std::isfinite(d) && (d != 0 || !nonZeroDigits(s, end)) && put(d);
    }
    bool String(const char* s, rapidjson::SizeType length, bool)
    {
        return validText(s, length) && put(std::string(s, length));
    }
    bool Key(const char* s, rapidjson::SizeType length, bool)
    {
        if (!validText(s, length))
            return false;
        m_member = &(*m_stack.back()->get_ptr<Json::object_t*>())[std::string(s, length)];
        return true;
    }
    bool StartObject()
    {
        // Just past the "{".
        if (objects && m_stack.size() == 1 && m_stack.back()->is_array())
            objects->emplace_back(stream->Tell() - 1, 0);
        return open(Json::value_t::object);
    }
    bool EndObject(rapidjson::SizeType)
    {
        m_stack.pop_back();
        // Just past the "}".
        if (objects && m_stack.size() == 1 && m_stack.back()->is_array())
            objects->back().second = stream->Tell();
        return true;
    }
    bool StartArray() { return open(Json::value_t::array); }
    bool EndArray(rapidjson::SizeType)
    {
        m_stack.pop_back();
        return true;
    }

    Json root;
    // Where the top-level array's objects lie, read from the stream's place when asked for.
    std::vector<std::pair<size_t, size_t>>* objects = nullptr;
    rapidjson::InsituStringStream* stream = nullptr;

private:
    // Whether the mantissa of a number text has a digit other than zero.
    static bool nonZeroDigits(const char* s, const char* end)
    {
        for (; s != end && *s != 'e' && *s != 'E'; ++s)
            if (*s >= '1' && *s <= '9')
                return true;
        return false;
    }

public:
    // An escaped lone surrogate comes out as its three-byte form, which nlohmann refuses.
    static bool validText(const char* s, size_t length)
    {
        for (const char* at = s; (at = static_cast<const char*>(std::memchr(at, 0xED, length - size_t(at - s))));
             ++at) {
            if (size_t(at - s) + 1 < length && static_cast<unsigned char>(at[1]) >= 0xA0)
                return false;
        }
        return true;
    }

private:
    template <typename V> Json* place(V&& v)
    {
        if (m_stack.empty()) {
            root = Json(std::forward<V>(v));
            return &root;
        }
        Json& top = *m_stack.back();
        if (top.is_array()) {
            top.get_ptr<Json::array_t*>()->emplace_back(std::forward<V>(v));
            return &top.get_ptr<Json::array_t*>()->back();
        }
        *m_member = Json(std::forward<V>(v));
        return m_member;
    }
    template <typename V> bool put(V&& v)
    {
        place(std::forward<V>(v));
        return true;
    }
    bool open(Json::value_t type)
    {
        if (int(m_stack.size()) >= kMaxDepth)
            return false;
        m_stack.push_back(place(type));
        return true;
    }

    std::vector<Json*> m_stack;
    Json* m_member = nullptr;
};

// The parser may read up to three bytes past the end of a text cut off inside a character, so the
// text to parse in place is followed by this many zero bytes.
constexpr size_t kPadding = 4;

// The fast parser, reading in place: `buffer` holds `size` bytes followed by kPadding zero bytes,
// and is overwritten. Nothing when it does not take the text.
std::optional<Json> parseInPlace(char* buffer, size_t size, std::vector<std::pair<size_t, size_t>>* objects = nullptr)
{
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(buffer);
    Builder builder;
    builder.objects = objects;
    builder.stream = &stream;
    // In place and with numbers as text, the parser needs no buffer of its own.
    constexpr unsigned flags =
        rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;
    if (reader.Parse<flags>(stream, builder).IsError() || stream.Tell() != size)
        return std::nullopt;
    return std::move(builder.root);
}

// Follows the events of an array of strings and refuses anything else, with the checks the
// builder makes of strings.
class StringArrayCheck final {
public:
    bool Null() { return false; }
    bool Bool(bool) { return false; }
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType length, bool) { return m_inArray && Builder::validText(s, length); }
    bool Key(const char*, rapidjson::SizeType, bool) { return false; }
    bool StartObject() { return false; }
    bool EndObject(rapidjson::SizeType) { return false; }
    bool StartArray() { return !std::exchange(m_inArray, true) && !m_done; }
    bool EndArray(rapidjson::SizeType)
    {
        m_done = true;
        return std::exchange(m_inArray, false);
    }
    bool done() const { return m_done; }

private:
    bool m_inArray = false;
    bool m_done = false;
};

std::optional<Json> parseWithNlohmann(std::string_view text)
{
    if (!withinDepth(text))
        return std::nullopt;
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

} // namespace

// The fast parser reads nearly every stored text. Whatever it does not take (a byte-order mark, a
// nesting too deep, a fault anywhere) goes to nlohmann, which decides.
std::optional<Json> parse(std::string_view text)
{
    std::string copy;
    copy.reserve(text.size() + kPadding);
    copy.append(text).append(kPadding, '\0');
    if (auto value = parseInPlace(copy.data(), text.size()))
        return value;
    return parseWithNlohmann(text);
}

std::optional<Json> parse(std::string_view text, std::vector<std::pair<size_t, size_t>>& objects)
{
    objects.clear();
    std::string copy;
    copy.reserve(text.size() + kPadding);
    copy.append(text).append(kPadding, '\0');
    if (auto value = parseInPlace(copy.data(), text.size(), &objects))
        return value;
    objects.clear();
    return parseWithNlohmann(text);
}

bool isStringArray(std::string_view text)
{
    // Read in place as parse() reads it, with the same flags, so that what passes here passes there.
    std::string copy;
    copy.reserve(text.size() + kPadding);
    copy.append(text).append(kPadding, '\0');
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(copy.data());
    StringArrayCheck check;
    constexpr unsigned flags =
        rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;
    return !reader.Parse<flags>(stream, check).IsError() && stream.Tell() == text.size() && check.done();
}

std::optional<Json> parse(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    const size_t size = size_t(utf8.size());
    utf8.append(qsizetype(kPadding), '\0');
    if (auto value = parseInPlace(utf8.data(), size))
        return value;
    utf8 = text.toUtf8();
    return parseWithNlohmann(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::string dump(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString dumpQ(const Json& value)
{
    return QString::fromStdString(dump(value));
}

namespace {

// Escapes as dump() does with ensure_ascii off: quotes, backslashes and control characters only.
char shortEscape(char16_t c)
{
    switch (c) {
    case u'"':
        return '"';
    case u'\\':
        return '\\';
    case u'\b':
        return 'b';
    case u'\f':
        return 'f';
    case u'\n':
        return 'n';
    case u'\r':
        return 'r';
    case u'\t':
        return 't';
    default:
        return 0;
    }
}

constexpr bool isPlain(char16_t c)
{
    return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\';
}

bool surrogatePair(const char16_t* at, const char16_t* end)
{
    return QChar::isHighSurrogate(*at) && at + 1 != end && QChar::isLowSurrogate(at[1]);
}

// UTF-8 bytes of the non-ASCII unit at `at` (two units for a pair).
size_t utf8Length(const char16_t* at, const char16_t* end)
{
    const char16_t c = *at;
    if (c < 0x800)
        return 2;
    if (surrogatePair(at, end))
        return 4;
    return QChar::isSurrogate(c) ? 1 : 3;
}

// The text as a quoted JSON string. `Twice`: that quoted string is itself written as the inside
// of another JSON string, as when a JSON text is stored as an entry of a string list. Encodes to
// UTF-8 as QString::toUtf8 does (a lone surrogate becomes '?').
template <bool Twice> size_t quotedLength(QStringView text)
{
    constexpr size_t escapeLength = Twice ? 2 : 1; // the backslash of an escape, itself escaped
    const char16_t* const end = text.utf16() + text.size();
    size_t length = 2 * escapeLength;
    for (const char16_t* at = text.utf16(); at != end; ++at) {
        const char16_t c = *at;
        if (isPlain(c)) {
            ++length;
        } else if (c < 0x80) {
            length += escapeLength + (shortEscape(c) ? (c == u'"' || c == u'\\' ? escapeLength : 1) : 5);
        } else {
            length += utf8Length(at, end);
            if (surrogatePair(at, end))
                ++at;
        }
    }
    return length;
}

template <bool Twice> char* writeQuoted(char* to, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    auto escape = [&to] {
        if (Twice)
            *to++ = '\\';
        *to++ = '\\';
    };
    auto quote = [&to] {
        if (Twice)
            *to++ = '\\';
        *to++ = '"';
    };
    const char16_t* const end = text.utf16() + text.size();
    quote();
    for (const char16_t* at = text.utf16(); at != end; ++at) {
        const char16_t c = *at;
        if (isPlain(c)) {
            *to++ = char(c);
        } else if (c < 0x80) {
            escape();
            if (c == u'"') {
                quote();
            } else if (c == u'\\') {
                escape();
            } else if (const char e = shortEscape(c)) {
                *to++ = e;
            } else {
                *to++ = 'u';
                *to++ = '0';
                *to++ = '0';
                *to++ = hex[c >> 4];
                *to++ = hex[c & 0xF];
            }
        } else if (c < 0x800) {
            *to++ = char(0xC0 | (c >> 6));
            *to++ = char(0x80 | (c & 0x3F));
        } else if (surrogatePair(at, end)) {
            const char32_t u = QChar::surrogateToUcs4(c, at[1]);
            ++at;
            *to++ = char(0xF0 | (u >> 18));
            *to++ = char(0x80 | ((u >> 12) & 0x3F));
            *to++ = char(0x80 | ((u >> 6) & 0x3F));
            *to++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            *to++ = '?';
        } else {
            *to++ = char(0xE0 | (c >> 12));
            *to++ = char(0x80 | ((c >> 6) & 0x3F));
            *to++ = char(0x80 | (c & 0x3F));
        }
    }
    quote();
    return to;
}

// The length is counted first so that the bytes are written in one go into their final place.
template <typename Bytes> void appendQuotedTo(Bytes& out, QStringView text)
{
    const size_t old = size_t(out.size());
    const size_t length = quotedLength<false>(text);
    out.resize(decltype(out.size())(old + length));
    [[maybe_unused]] const char* end = writeQuoted<false>(out.data() + old, text);
    Q_ASSERT(end == out.data() + out.size());
}

} // namespace

void appendQuoted(std::string& out, QStringView text)
{
    appendQuotedTo(out, text);
}

size_t quotedTwiceLength(QStringView text)
{
    return quotedLength<true>(text);
}

char* writeQuotedTwice(char* to, QStringView text)
{
    return writeQuoted<true>(to, text);
}

void appendEscapedAscii(QByteArray& out, std::string_view ascii)
{
    for (const char c : ascii) {
        Q_ASSERT(c >= 0x20 && c < 0x7F);
        if (c == '"' || c == '\\')
            out.append('\\');
        out.append(c);
    }
}

QByteArray dumpStrings(const QStringList& strings)
{
    QByteArray out;
    qsizetype total = 2;
    for (const QString& s : strings)
        total += s.size() + 3;
    out.reserve(total);
    out.append('[');
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendQuotedTo(out, strings[i]);
    }
    out.append(']');
    return out;
}

QString toText(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e21)
            return QString::number(d, 'f', 0) + QStringLiteral(".0");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
        return QStringLiteral("null");
    default:
        return dumpQ(value);
    }
}

const Json* find(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json* present(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    return (v && !v->is_null()) ? v : nullptr;
}

std::string stringOr(const Json& object, std::string_view key, const std::string& fallback)
{
    const Json* v = find(object, key);
    return (v && v->is_string()) ? v->get<std::string>() : fallback;
}

bool isInteger(const Json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return true;
    return value.is_number_unsigned() && value.get<quint64>() <= quint64(INT64_MAX);
}

qint64 toInteger(const Json& value)
{
    return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
}

bool identical(const Json& a, const Json& b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json::value_t::object: {
        if (a.size() != b.size())
            return false;
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (x.key() != y.key() || !identical(x.value(), y.value()))
                return false;
        return true;
    }
    case Json::value_t::array:
        // Sizes first: the iterators are not random access, so std::equal would walk a long array
        // to find that one more item was added.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), b.end(), identical);
    case Json::value_t::number_float: {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default:
        return a == b;
    }
}

} // namespace json
