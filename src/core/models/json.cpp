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
    // dump() does with ensure_ascii off: quotes, backslashes and control characters only.
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    while (at != end) {
        const char16_t* run = at;
        while (at != end && *at >= 0x20 && *at < 0x80 && *at != u'"' && *at != u'\\')
            ++at;
        if (at != run) {
            const size_t old = out.size();
            out.resize(old + size_t(at - run));
            char* to = out.data() + old;
            for (const char16_t* c = run; c != at; ++c)
                *to++ = char(*c);
            continue;
        }
        const char16_t c = *at++;
        if (c < 0x80) {
            out.push_back('\\');
            switch (c) {
            case u'"':
                out.push_back('"');
                break;
            case u'\\':
                out.push_back('\\');
                break;
            case u'\b':
                out.push_back('b');
                break;
            case u'\f':
                out.push_back('f');
                break;
            case u'\n':
                out.push_back('n');
                break;
            case u'\r':
                out.push_back('r');
                break;
            case u'\t':
                out.push_back('t');
                break;
            default:
                out.append("u00");
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            }
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (QChar::isHighSurrogate(c) && at != end && QChar::isLowSurrogate(*at)) {
            const char32_t u = QChar::surrogateToUcs4(c, *at++);
            out.push_back(char(0xF0 | (u >> 18)));
            out.push_back(char(0x80 | ((u >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(char(0x80 | (u & 0x3F)));
        } else if (QChar::isSurrogate(c)) {
            out.push_back('?');
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    out.push_back('"');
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
