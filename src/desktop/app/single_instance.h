#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running copy per data folder: a lock file in the folder says who runs, and a local socket
// named after the folder lets a second start ask the first to show its window.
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

signals:
    // A second start asked this copy to show itself.
    void raiseRequested();

private:
    enum class Lock { taken, held, failed };
    Lock tryLock();
    void unlock();
    bool listen();
    bool askToRaise();

    QString m_folder;
    int m_lockFd = -1;
    QLocalServer m_server;
    QString m_error;
};
