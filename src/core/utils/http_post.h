#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

// The one way the program posts to an endpoint. The code that speaks HTTP and TLS lives in a module
// of its own (liblumivox_http.so), loaded on the first send: the network libraries it needs are
// then no part of every start.
namespace HttpPost {

// Posts a JSON body once, over a connection of its own, ending it as a failure after `timeout`;
// `done` gets the status of a complete response, or nothing. When the module cannot be loaded, the
// send fails the same way, on the next pass of the event loop.
void sendJson(QObject* parent, const QUrl& url, const QByteArray& body, std::chrono::milliseconds timeout,
              std::function<void(std::optional<int>)> done);

// Where the module is looked for, in order: beside the program (the build tree), then where the
// install puts it relative to the program.
QStringList modulePaths(const QString& programDir);

// The module's entry point, resolved by name.
using SendJsonOnce = void (*)(QObject* parent, const QUrl& url, const QByteArray& body, qint64 timeoutMs,
                              std::function<void(std::optional<int>)>* done);
inline constexpr char kEntryPoint[] = "lumivoxSendJsonOnce";
inline constexpr char kModuleFile[] = "liblumivox_http.so";

} // namespace HttpPost
