#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;

// One running copy per data folder: a lock file in the folder says who runs, and a local socket
// named after the folder lets a second start ask the first to show its window. The socket is a
// plain Unix socket at the path QLocalServer gives the same name, so copies built on either talk to
// each other; each end checks that the other runs as the same user.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        claimed,    // this copy runs; no other one did
        handedOver, // another copy runs and was asked to raise its window
        refused,    // the lock could not be taken or the other copy did not answer; see error()
    };

    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock (a lock left by a copy that crashed is taken over), or hands over to the
    // copy that holds it. Touches nothing but the lock file and the socket.
    Claim claim();
    QString error() const { return m_error; }

    // The socket name for a folder: the same folder always gives the same name, another folder
    // another one.
    static QString serverName(const QString& folder);
    static QString lockPath(const QString& folder);
    // Where the socket of that name lives: the temporary folder.
    static QString socketPath(const QString& folder);

signals:
    // A second start asked this copy to show itself.
    void raiseRequested();

private:
    enum class Lock { taken, held, failed };
    Lock tryLock();
    void unlock();
    bool listen();
    void closeServer();
    void acceptPeers();
    void readPeer(int fd);
    bool askToRaise();

    QString m_folder;
    int m_lockFd = -1;
    int m_serverFd = -1;
    QSocketNotifier* m_serverNotifier = nullptr;
    struct Peer {
        QSocketNotifier* notifier = nullptr;
        QByteArray request;
    };
    QHash<int, Peer> m_peers;
    QString m_error;
};
