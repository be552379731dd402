#include "desktop/app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
// A copy that has just taken the lock opens its socket a moment later.
constexpr int kAnswerMs = 5000;

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(QDir(folder).absolutePath())
{
    // Only this user's programs may talk to the copy.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // One short request is understood; anything else is dropped.
                if (peer->bytesAvailable() > 64) {
                    peer->abort();
                    return;
                }
                if (!peer->canReadLine())
                    return;
                const QByteArray line = peer->readLine();
                peer->disconnectFromServer();
                if (line == kRaise)
                    emit raiseRequested();
            });
        }
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::serverName(const QString& folder)
{
    QString path = QDir(folder).absolutePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        path = canonical;
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8() + '\0' + QByteArray::number(::getuid()), QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    return QStringLiteral("lumivox-") + QString::fromLatin1(hash);
}

QString SingleInstance::lockPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("lumivox.lock"));
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(m_folder));
        return Claim::refused;
    }
    m_lock = std::make_unique<QLockFile>(lockPath(m_folder));
    // Held for the whole run, however long: only a lock whose process is gone counts as stale.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(kAnswerMs);
    for (;;) {
        if (m_lock->tryLock(0)) {
            if (!listen())
                return Claim::refused;
            return Claim::claimed;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_error = m_lock->error() == QLockFile::PermissionError
                          ? QStringLiteral("no permission to create the lock file %1")
                                .arg(QDir::toNativeSeparators(lockPath(m_folder)))
                          : QStringLiteral("the lock file %1 cannot be used")
                                .arg(QDir::toNativeSeparators(lockPath(m_folder)));
            return Claim::refused;
        }
        if (askToRaise())
            return Claim::handedOver;
        if (deadline.hasExpired())
            break;
        QThread::msleep(100);
    }
    qint64 pid = 0;
    QString host;
    QString app;
    m_lock->getLockInfo(&pid, &host, &app);
    m_error = QStringLiteral("another copy (process %1) is using %2 and does not answer")
                  .arg(pid)
                  .arg(QDir::toNativeSeparators(m_folder));
    return Claim::refused;
}

bool SingleInstance::listen()
{
    const QString name = serverName(m_folder);
    // A socket left behind by a copy that crashed; the lock says no copy runs now.
    QLocalServer::removeServer(name);
    if (m_server.listen(name))
        return true;
    m_error = QStringLiteral("the local socket %1 cannot be opened: %2").arg(name, m_server.errorString());
    return false;
}

bool SingleInstance::askToRaise()
{
    QLocalSocket socket;
    socket.connectToServer(serverName(m_folder));
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The copy closes the connection once it has read the request.
    socket.waitForDisconnected(1000);
    return true;
}
