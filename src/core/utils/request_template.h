#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

class StorageService;

// How a prompt is sent: the built-in body posted to base + "/prompt", or the user's template, an
// HTTP path and a JSON body with the placeholders {{positive}}, {{negative}}, {{mode}} and
// {{timestamp}}. Each placeholder becomes a JSON string built by the JSON writer, so nothing in a
// prompt can change the body's structure.
namespace RequestTemplate {

struct Values {
    QString positive;
    QString negative;
    QString mode;
    QString timestamp;
};

struct Format {
    bool custom = false;
    QString path; // begins with "/"
    QString body;
    bool operator==(const Format&) const = default;
};

// Where and why a template is refused; `line` and `column` count from 1, 0 when not about a place.
struct Problem {
    QString message;
    int line = 0;
    int column = 0;
    // The message for the user, with the place when there is one.
    QString describe() const;
};

// The template with each placeholder replaced: inside a JSON string by the escaped text, elsewhere
// by a whole JSON string. Other text is kept as written.
QByteArray substitute(const QString& body, const Values& values);
// The built-in body: "positive", "negative", "mode" and "timestamp", compact.
QByteArray builtInBody(const Values& values);
// Nothing when the format can be used; otherwise what is wrong and where in the body.
std::optional<Problem> check(const Format& format);

// The stored format; the built-in one when none is stored or what is stored cannot be read.
Format stored(const StorageService& storage);
// Checks and stores a template, or the built-in format; nothing stored on a problem.
std::optional<Problem> save(StorageService& storage, const Format& format);

// One request ready to post.
struct Request {
    QUrl url;
    QByteArray body;
};
// The endpoint base of a stored address: trimmed, with one trailing "/" dropped.
QString baseOf(const QString& address);
// The request for an endpoint base (as baseOf gives it); nothing when the address is not an
// http(s) address with a host or the format is unusable.
std::optional<Request> build(const QString& base, const Format& format, const Values& values);

// A template for a common local generator, offered as the starting point.
Format example();

} // namespace RequestTemplate
