/*
 * Loads the network module on the first send and forwards every send to its entry point.
 * `loadEntryPoint` tries the paths from `modulePaths` in order and stops at the first whose entry
 * point resolves. A failed search is logged once with the reasons, and its null result is cached,
 * so later sends fail without searching again.
 */
#include "core/utils/http_post.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

#include <mutex>

namespace {

HttpPost::SendJsonOnce loadEntryPoint()
{
    static HttpPost::SendJsonOnce entry = nullptr;
    static std::once_flag once;
    // call_once keeps concurrent first sends from searching twice.
    std::call_once(once, [] {
        // Without an application object no directory is known, `modulePaths` returns nothing, and
        // the warning says the module is not installed.
        const QString programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        QStringList reasons;
        for (const QString& path : HttpPost::modulePaths(programDir)) {
            if (!QFileInfo::exists(path))
                continue;
            // Never unloaded: the exchanges it makes are objects whose code is in it.
            QLibrary module(path);
            module.setLoadHints(QLibrary::PreventUnloadHint);
            entry = reinterpret_cast<HttpPost::SendJsonOnce>(module.resolve(HttpPost::kEntryPoint));
            if (entry)
                return;
            reasons << module.errorString();
        }
        qWarning().noquote() << QStringLiteral("lumivox: the network module %1 cannot be loaded; nothing is sent. %2")
                                    .arg(QLatin1StringView(HttpPost::kModuleFile),
                                         reasons.isEmpty() ? QStringLiteral("It is not installed.")
                                                           : reasons.join(u' '));
    });
    return entry;
}

} // namespace

namespace HttpPost {

QStringList modulePaths(const QString& programDir)
{
    // An empty directory yields no paths rather than ones resolved against the working directory.
    if (programDir.isEmpty())
        return {};
    const QDir dir(programDir);
    return {
        QDir::cleanPath(dir.filePath(QLatin1StringView(kModuleFile))),
        QDir::cleanPath(dir.filePath(QStringLiteral(LUMIVOX_HTTP_MODULE_DIR "/") + QLatin1StringView(kModuleFile)))};
}

void sendJson(QObject* parent, const QUrl& url, const QByteArray& body, std::chrono::milliseconds timeout,
              std::function<void(std::optional<int>)> done)
{
    if (const SendJsonOnce entry = loadEntryPoint()) {
        // The module's entry point moves the callback out of `done`.
        entry(parent, url, body, qint64(timeout.count()), &done);
        return;
    }
    // Told as any failed send is told, and never before the caller has returned.
    QTimer::singleShot(0, parent, [done = std::move(done)] { done(std::nullopt); });
}

} // namespace HttpPost
