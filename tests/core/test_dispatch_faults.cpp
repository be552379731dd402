#include "core/controllers/atelier_controller.h"
#include "core/services/storage_service.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>

#include <memory>

namespace {

const QString kNetworkError = QStringLiteral("❌ 通信エラー: 接続を確認してください");
// Long enough for the dispatch's own 5-second limit to end any request.
constexpr int kWaitMs = 15000;

enum class Fault { Status500, HeadersThenStall, ResetMidResponse, ResetBeforeAnswer };

} // namespace

Q_DECLARE_METATYPE(Fault)

// An endpoint on 127.0.0.1 that misbehaves in one chosen way once the request has arrived.
class FaultServer : public QObject {
    Q_OBJECT
public:
    explicit FaultServer(Fault fault)
        : m_fault(fault)
    {
    }
    int requests = 0;

    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0 || m_answered.contains(socket))
            return;
        const qsizetype lengthAt = buffer.toLower().indexOf("content-length:");
        const qsizetype lineEnd = buffer.indexOf("\r\n", lengthAt);
        const qsizetype length =
            lengthAt < 0 ? 0 : buffer.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        m_answered.insert(socket);
        ++requests;
        switch (m_fault) {
        case Fault::Status500:
            socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops");
            socket->disconnectFromHost();
            break;
        case Fault::HeadersThenStall:
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
            break;
        case Fault::ResetMidResponse:
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
            socket->flush();
            reset(socket);
            break;
        case Fault::ResetBeforeAnswer:
            reset(socket);
            break;
        }
    }

    // Closing with a zero linger time sends a reset instead of an orderly end.
    static void reset(QTcpSocket* socket)
    {
        const linger hard{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        socket->abort();
    }

    Fault m_fault;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QSet<QTcpSocket*> m_answered;
};

// Records the longest gap between ticks of a 10 ms timer: how long the event loop was held up.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_clock.start();
        m_timer.start();
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

class TestDispatchFaults : public QObject {
    Q_OBJECT

private slots:
    void faultGivesTheMessageAndKeepsTheHistory_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("status 500") << Fault::Status500 << QStringLiteral("❌ 送信失敗 (Status: 500)");
        QTest::newRow("headers then stall") << Fault::HeadersThenStall << kNetworkError;
        QTest::newRow("reset in the middle of the response") << Fault::ResetMidResponse << kNetworkError;
        QTest::newRow("reset before any answer") << Fault::ResetBeforeAnswer << kNetworkError;
    }
    void faultGivesTheMessageAndKeepsTheHistory()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        FaultServer server(fault);
        QVERIFY(server.listen());
        run(QStringLiteral("http://127.0.0.1:%1").arg(server.port()), message);
        // The network layer may resend a request whose connection closed before any answer.
        QVERIFY(server.requests >= 1);
    }

    void addressFaults_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("unresolvable host") << QStringLiteral("http://lumivox-dispatch-test.invalid:8080");
        QTest::newRow("bad scheme") << QStringLiteral("gopher://127.0.0.1:70");
        QTest::newRow("no host") << QStringLiteral("http://:8080");
    }
    void addressFaults()
    {
        QFETCH(QString, url);
        run(url, kNetworkError);
    }

private:
    void run(const QString& url, const QString& expected)
    {
        StorageService store;
        QVERIFY(store.init(QStringLiteral(":memory:")));
        store.setStringList(QStringLiteral("global_external_urls"), {url});
        AtelierController controller(store);
        controller.init();
        controller.updateStudioSlot(0, Json{{"l", "猫"}, {"v", "cat"}});

        QStringList messages;
        StallMeter meter;
        controller.dispatchDualStream([&](const QString& m) { messages.push_back(m); });
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, kWaitMs);
        qInfo("longest event-loop stall while waiting: %lld ms", meter.longestMs());

        QCOMPARE(messages.first(), expected);
        QVERIFY(!controller.isSending());
        QCOMPARE(controller.studioHistory().size(), 1);
        QCOMPARE(store.getStringList(QStringLiteral("studio_history"))->size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDispatchFaults)
#include "test_dispatch_faults.moc"
