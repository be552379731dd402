#include "core/models/json.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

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

std::optional<Json> parse(std::string_view text)
{
    if (!withinDepth(text))
        return std::nullopt;
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json> parse(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::string dump(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString dumpQ(const Json& value)
{
    return QString::fromStdString(dump(value));
}

void appendQuoted(std::string& out, QStringView text)
{
    // Encodes to UTF-8 as QString::toUtf8 does (a lone surrogate becomes '?') and escapes as
    // dump() does with ensure_ascii off: quotes, backslashes and control characters only. The
    // length is counted first so that the bytes are written in one go into their final place.
    static const char hex[] = "0123456789abcdef";
    auto shortEscape = [](char16_t c) -> char {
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
    };
    const char16_t* const begin = text.utf16();
    const char16_t* const end = begin + text.size();
    auto pair = [end](const char16_t* at) {
        return QChar::isHighSurrogate(*at) && at + 1 != end && QChar::isLowSurrogate(at[1]);
    };

    size_t length = 2;
    for (const char16_t* at = begin; at != end; ++at) {
        const char16_t c = *at;
        if (c < 0x80)
            length += (c >= 0x20 && c != u'"' && c != u'\\') ? 1 : shortEscape(c) ? 2 : 6;
        else if (c < 0x800)
            length += 2;
        else if (pair(at))
            length += 4, ++at;
        else
            length += QChar::isSurrogate(c) ? 1 : 3;
    }

    const size_t old = out.size();
    out.resize(old + length);
    char* to = out.data() + old;
    *to++ = '"';
    for (const char16_t* at = begin; at != end; ++at) {
        const char16_t c = *at;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *to++ = char(c);
            } else if (const char e = shortEscape(c)) {
                *to++ = '\\';
                *to++ = e;
            } else {
                *to++ = '\\';
                *to++ = 'u';
                *to++ = '0';
                *to++ = '0';
                *to++ = hex[c >> 4];
                *to++ = hex[c & 0xF];
            }
        } else if (c < 0x800) {
            *to++ = char(0xC0 | (c >> 6));
            *to++ = char(0x80 | (c & 0x3F));
        } else if (pair(at)) {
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
    *to++ = '"';
    Q_ASSERT(to == out.data() + out.size());
}

std::string dumpStrings(const QStringList& strings)
{
    std::string out;
    qsizetype total = 2;
    for (const QString& s : strings)
        total += s.size() + 3;
    out.reserve(size_t(total));
    out.push_back('[');
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        appendQuoted(out, strings[i]);
    }
    out.push_back(']');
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

} // namespace json
