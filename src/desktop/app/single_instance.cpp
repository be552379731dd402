#include "desktop/app/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    unlock();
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

// The lock is the kernel's lock on the open file (flock, and fcntl for network file systems), the
// same pair QLockFile takes, so copies built on either respect each other. The system drops it
// when the process ends however it ends, so the file's content (process, program and host, the
// first lines QLockFile writes) is only a note for people, and is not synced to the disk.
SingleInstance::Lock SingleInstance::tryLock()
{
    const QByteArray path = QFile::encodeName(lockPath(m_folder));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_error = errno == EACCES || errno == EPERM || errno == EROFS
                          ? QStringLiteral("no permission to create the lock file %1")
                                .arg(QDir::toNativeSeparators(lockPath(m_folder)))
                          : QStringLiteral("the lock file %1 cannot be used")
                                .arg(QDir::toNativeSeparators(lockPath(m_folder)));
            return Lock::failed;
        }
        struct flock whole = {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fcntl(fd, F_SETLK, &whole) != 0) {
            ::close(fd);
            return Lock::held;
        }
        // A copy that ended between our open and our lock removed the file we locked: lock the
        // file that is there now.
        struct stat opened = {};
        struct stat named = {};
        if (::fstat(fd, &opened) != 0 || ::stat(path.constData(), &named) != 0 || opened.st_dev != named.st_dev ||
            opened.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        const QByteArray note = QByteArray::number(qint64(::getpid())) + '\n' +
                                QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()) +
                                '\n' + QHostInfo::localHostName().toUtf8() + '\n';
        // The note is best effort: the lock holds without it.
        if (::ftruncate(fd, 0) == 0) {
            const ssize_t written = ::write(fd, note.constData(), size_t(note.size()));
            Q_UNUSED(written);
        }
        m_lockFd = fd;
        return Lock::taken;
    }
    m_error = QStringLiteral("the lock file %1 keeps being replaced").arg(QDir::toNativeSeparators(lockPath(m_folder)));
    return Lock::failed;
}

void SingleInstance::unlock()
{
    if (m_lockFd < 0)
        return;
    // Removed while still locked, so that no other copy can lock the file on its way out.
    ::unlink(QFile::encodeName(lockPath(m_folder)).constData());
    ::close(m_lockFd);
    m_lockFd = -1;
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(m_folder));
        return Claim::refused;
    }
    const QDeadlineTimer deadline(kAnswerMs);
    for (;;) {
        switch (tryLock()) {
        case Lock::taken:
            if (!listen())
                return Claim::refused;
            return Claim::claimed;
        case Lock::failed:
            return Claim::refused;
        case Lock::held:
            break;
        }
        if (askToRaise())
            return Claim::handedOver;
        if (deadline.hasExpired())
            break;
        QThread::msleep(100);
    }
    QFile note(lockPath(m_folder));
    const qint64 pid = note.open(QIODevice::ReadOnly) ? note.readLine().trimmed().toLongLong() : 0;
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
