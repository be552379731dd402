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

void appendQuoted(std::string& out, const QString& text)
{
    // toUtf8 never yields invalid UTF-8, so everything but quotes, backslashes and control
    // characters is copied as is, which is what dump() does with ensure_ascii off.
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.reserve(out.size() + size_t(utf8.size()) + 2);
    out.push_back('"');
    const char* run = utf8.constData();
    const char* const end = run + utf8.size();
    for (const char* at = run; at != end; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, size_t(at - run));
        run = at + 1;
        out.push_back('\\');
        switch (c) {
        case '"':
            out.push_back('"');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case '\b':
            out.push_back('b');
            break;
        case '\f':
            out.push_back('f');
            break;
        case '\n':
            out.push_back('n');
            break;
        case '\r':
            out.push_back('r');
            break;
        case '\t':
            out.push_back('t');
            break;
        default:
            out.append("u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    out.append(run, size_t(end - run));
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
