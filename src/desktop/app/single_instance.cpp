#include "desktop/app/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
// A copy that has just taken the lock opens its socket a moment later.
constexpr int kAnswerMs = 5000;
// One short request is understood; a peer that sends more is cut off.
constexpr qsizetype kMaxRequest = 64;
constexpr int kExchangeMs = 1000;

// The user the process at the other end of a connected Unix socket runs as.
bool peerIsThisUser(int fd)
{
    ucred peer = {};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
           peer.uid == ::getuid();
}

bool socketAddress(const QByteArray& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits for `events` on `fd` until `deadline`; false when it did not come.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd one = {fd, events, 0};
        const int ready = ::poll(&one, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

QByteArray hostName()
{
    char name[256] = {};
    return ::gethostname(name, sizeof(name) - 1) == 0 ? QByteArray(name) : QByteArray();
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(QDir(folder).absolutePath())
{
}

SingleInstance::~SingleInstance()
{
    closeServer();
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

QString SingleInstance::socketPath(const QString& folder)
{
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + serverName(folder);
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
                                '\n' + hostName() + '\n';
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
    const QString name = socketPath(m_folder);
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address;
    if (!socketAddress(path, address)) {
        m_error = QStringLiteral("the local socket %1 cannot be opened: its path is too long").arg(name);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_error = QStringLiteral("the local socket %1 cannot be opened: %2").arg(name, systemError());
        return false;
    }
    // A socket left behind by a copy that crashed; the lock says no copy runs now.
    ::unlink(path.constData());
    // Only this user may connect: the file says so, and every peer's user is checked as well.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        m_error = QStringLiteral("the local socket %1 cannot be opened: %2").arg(name, systemError());
        ::close(fd);
        return false;
    }
    m_serverFd = fd;
    m_serverNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_serverNotifier, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
    return true;
}

void SingleInstance::closeServer()
{
    for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it) {
        delete it->notifier;
        ::close(it.key());
    }
    m_peers.clear();
    if (m_serverFd < 0)
        return;
    delete std::exchange(m_serverNotifier, nullptr);
    ::unlink(QFile::encodeName(socketPath(m_folder)).constData());
    ::close(std::exchange(m_serverFd, -1));
}

void SingleInstance::acceptPeers()
{
    for (;;) {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: none left; anything else: the next connection may fare better
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { readPeer(fd); });
        m_peers.insert(fd, Peer{notifier, QByteArray()});
    }
}

void SingleInstance::readPeer(int fd)
{
    const auto it = m_peers.find(fd);
    if (it == m_peers.end())
        return;
    bool done = false;
    for (;;) {
        char chunk[kMaxRequest + 1];
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got > 0) {
            it->request.append(chunk, qsizetype(got));
            if (it->request.size() > kMaxRequest || it->request.contains('\n')) {
                done = true;
                break;
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Nothing more for now, or the peer is gone or failed.
        done = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    if (!done)
        return;
    // Closing the connection tells the peer its request was read.
    const QByteArray request = it->request;
    // Off the event loop before its descriptor closes; deleted once this signal has returned.
    it->notifier->setEnabled(false);
    it->notifier->deleteLater();
    m_peers.erase(it);
    ::close(fd);
    if (request.size() <= kMaxRequest && request.left(request.indexOf('\n') + 1) == kRaise)
        emit raiseRequested();
}

bool SingleInstance::askToRaise()
{
    sockaddr_un address;
    if (!socketAddress(QFile::encodeName(socketPath(m_folder)), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const QDeadlineTimer deadline(kExchangeMs);
    bool asked = false;
    int status = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (status != 0 && errno == EAGAIN && waitFor(fd, POLLOUT, deadline)) {
        int error = 0;
        socklen_t size = sizeof(error);
        status = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    }
    // A socket of another user's at that path is not our copy.
    if (status == 0 && peerIsThisUser(fd)) {
        qsizetype sent = 0;
        while (sent < kRaise.size() && waitFor(fd, POLLOUT, deadline)) {
            const ssize_t wrote = ::send(fd, kRaise.constData() + sent, size_t(kRaise.size() - sent), MSG_NOSIGNAL);
            if (wrote < 0 && errno != EINTR && errno != EAGAIN)
                break;
            sent += qMax<ssize_t>(wrote, 0);
        }
        asked = sent == kRaise.size();
        // The copy closes the connection once it has read the request.
        if (asked && waitFor(fd, POLLIN, deadline)) {
            char ignored[16];
            while (::read(fd, ignored, sizeof(ignored)) > 0) {
            }
        }
    }
    ::close(fd);
    return asked;
}
