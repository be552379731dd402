#include "core/utils/request_template.h"

#include "core/models/json.h"
#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"

#include <array>
#include <utility>

namespace RequestTemplate {
namespace {

constexpr std::array<QStringView, 4> kNames{u"positive", u"negative", u"mode", u"timestamp"};

QString valueOf(const Values& values, qsizetype index)
{
    switch (index) {
    case 0:
        return values.positive;
    case 1:
        return values.negative;
    case 2:
        return values.mode;
    default:
        return values.timestamp;
    }
}

// The placeholder that starts at `at`, as an index of kNames and its length; nothing otherwise.
std::optional<std::pair<qsizetype, qsizetype>> placeholderAt(const QString& body, qsizetype at)
{
    if (!QStringView(body).mid(at).startsWith(u"{{"))
        return std::nullopt;
    for (qsizetype i = 0; i < qsizetype(kNames.size()); ++i) {
        const qsizetype length = kNames[size_t(i)].size() + 4;
        const QStringView candidate = QStringView(body).mid(at, length);
        if (candidate.size() == length && candidate.mid(2, length - 4) == kNames[size_t(i)] &&
            candidate.endsWith(u"}}"))
            return std::pair{i, length};
    }
    return std::nullopt;
}

// Walks the template, handing each placeholder to `replace` (its index, its length, whether it
// stands inside a JSON string) and keeping every other character.
template <typename Replace> QString walk(const QString& body, Replace replace)
{
    QString out;
    out.reserve(body.size());
    bool inString = false;
    for (qsizetype i = 0; i < body.size();) {
        if (const auto found = placeholderAt(body, i)) {
            out += replace(found->first, found->second, inString);
            i += found->second;
            continue;
        }
        const QChar c = body[i];
        out += c;
        ++i;
        if (inString && c == QLatin1Char('\\') && i < body.size()) {
            out += body[i];
            ++i;
        } else if (c == QLatin1Char('"')) {
            inString = !inString;
        }
    }
    return out;
}

std::string quoted(const QString& text)
{
    // The JSON writer escapes quotes, backslashes and control characters; broken UTF-16 is replaced.
    return Json(text.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Line and column (from 1, in characters) of a byte offset of the UTF-8 text.
std::pair<int, int> placeOf(const QByteArray& utf8, qsizetype byte)
{
    const QString before = QString::fromUtf8(utf8.left(qBound<qsizetype>(0, byte, utf8.size())));
    const qsizetype lineStart = before.lastIndexOf(QLatin1Char('\n')) + 1;
    return {int(before.count(QLatin1Char('\n'))) + 1, int(before.size() - lineStart) + 1};
}

std::optional<Problem> parseProblem(const QByteArray& text)
{
    try {
        [[maybe_unused]] const Json parsed = Json::parse(text.constBegin(), text.constEnd());
        return std::nullopt;
    } catch (const Json::parse_error& e) {
        // The byte reported is the one the parser stopped at, counted from 1.
        const auto [line, column] = placeOf(text, qsizetype(e.byte) - 1);
        return Problem{QStringLiteral("JSONとして読めません"), line, column};
    }
}

} // namespace

QString Problem::describe() const
{
    if (line <= 0)
        return message;
    return QStringLiteral("%1（%2行目 %3文字目）").arg(message).arg(line).arg(column);
}

QByteArray substitute(const QString& body, const Values& values)
{
    const QString text = walk(body, [&](qsizetype index, qsizetype, bool inString) {
        const std::string q = quoted(valueOf(values, index));
        const std::string_view inner = inString ? std::string_view(q).substr(1, q.size() - 2) : std::string_view(q);
        return QString::fromUtf8(inner.data(), qsizetype(inner.size()));
    });
    return text.toUtf8();
}

QByteArray builtInBody(const Values& values)
{
    Json body = Json::object();
    body["positive"] = values.positive.toStdString();
    body["negative"] = values.negative.toStdString();
    body["mode"] = values.mode.toStdString();
    body["timestamp"] = values.timestamp.toStdString();
    const std::string text = json::dump(body);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<Problem> check(const Format& format)
{
    if (!format.custom)
        return std::nullopt;
    const QString path = format.path.trimmed();
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(' ')) || path.contains(QLatin1Char('#')) ||
        !QUrl(QStringLiteral("http://h") + path, QUrl::StrictMode).isValid())
        return Problem{QStringLiteral("パスは「/」で始まる空白のない形で入力してください（例: /sdapi/v1/txt2img）")};
    if (format.body.trimmed().isEmpty())
        return Problem{QStringLiteral("本文のテンプレートを入力してください")};
    // The template itself, each placeholder standing for a string of its own length, so that a
    // place the parser names is the same place in what the user typed.
    const QString shape = walk(format.body, [](qsizetype, qsizetype length, bool inString) {
        return inString ? QString(length, QLatin1Char('x'))
                        : QLatin1Char('"') + QString(length - 2, QLatin1Char('x')) + QLatin1Char('"');
    });
    if (auto problem = parseProblem(shape.toUtf8()))
        return problem;
    // Then with texts that would break a body pasted together by hand.
    const Values hostile{QStringLiteral("a \"quoted\" \\ back\\slash\nnew line {{negative}} }\" ,"),
                         QStringLiteral("\t\"], \"x\": [\\u0022"), QStringLiteral("canvas"),
                         QStringLiteral("2026-01-01T00:00:00.000")};
    if (auto problem = parseProblem(substitute(format.body, hostile))) {
        problem->line = problem->column = 0;
        return problem;
    }
    return std::nullopt;
}

Format stored(const StorageService& storage)
{
    QString text;
    try {
        text = storage.getString(StorageKeys::name(StorageKeys::requestFormat)).value_or(QString());
    } catch (const StorageKindError&) {
        return {};
    }
    const auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object())
        return {};
    const Json* path = json::find(*parsed, "path");
    const Json* body = json::find(*parsed, "body");
    if (!path || !path->is_string() || !body || !body->is_string())
        return {};
    Format format{true, json::toText(*path), json::toText(*body)};
    // A stored template that no longer passes is not used: the built-in body is always valid.
    return check(format) ? Format{} : format;
}

std::optional<Problem> save(StorageService& storage, const Format& format)
{
    if (!format.custom) {
        storage.remove(StorageKeys::name(StorageKeys::requestFormat));
        return std::nullopt;
    }
    if (auto problem = check(format))
        return problem;
    Json record = Json::object();
    record["path"] = format.path.trimmed().toStdString();
    record["body"] = format.body.toStdString();
    storage.setString(StorageKeys::name(StorageKeys::requestFormat), json::dumpQ(record));
    return std::nullopt;
}

QString baseOf(const QString& address)
{
    QString base = address.trimmed();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

std::optional<Request> build(const QString& root, const Format& format, const Values& values)
{
    if (format.custom && check(format))
        return std::nullopt;
    const QUrl url(root + (format.custom ? format.path.trimmed() : QStringLiteral("/prompt")), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web addresses are posted to; anything else would hand the prompt to another handler.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return Request{url, format.custom ? substitute(format.body, values) : builtInBody(values)};
}

Format example()
{
    return {true, QStringLiteral("/sdapi/v1/txt2img"),
            QStringLiteral("{\n  \"prompt\": {{positive}},\n  \"negative_prompt\": {{negative}},\n  \"steps\": 20\n}")};
}

} // namespace RequestTemplate
