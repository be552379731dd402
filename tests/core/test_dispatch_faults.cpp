/*
 * Sends one studio dispatch from an AtelierController to a local HttpEndpoint, or to an address
 * that cannot be reached, and checks which single message the callback receives. The store is in
 * memory, and its endpoint list holds the address under test as its only entry. After the message
 * arrives, every row requires the same state. The controller must no longer be sending. The
 * dispatch must be recorded once in studioHistory and once in the stored list. For endpoint rows,
 * the request count shows the body was sent exactly once, with no retry after a cut connection.
 */
#include "core/controllers/atelier_controller.h"
#include "core/services/storage_service.h"
#include "support/core/http_endpoint.h"
#include "support/core/stall_meter.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace {

const QString kNetworkError = QStringLiteral("❌ 通信エラー: 接続を確認してください");
// Long enough for the dispatch's own 5-second limit to end any request.
constexpr int kWaitMs = 15000;
// A fault that ends in the network error may be ended by the limit as well, with the same message:
// so those runs wait a shorter time. A status has to arrive within the usual limit.
constexpr std::chrono::milliseconds kShortLimit{1000};

} // namespace

class TestDispatchFaults : public QObject {
    Q_OBJECT

private slots:
    // A plain failure status produces a message that carries the code. The stall and both
    // connection resets all end in the same network-error text.
    void faultGivesTheMessageAndKeepsTheHistory_data()
    {
        QTest::addColumn<HttpEndpoint::Answer>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("status 500") << HttpEndpoint::Answer::status << QStringLiteral("❌ 送信失敗 (Status: 500)");
        QTest::newRow("headers then stall") << HttpEndpoint::Answer::headersThenStall << kNetworkError;
        QTest::newRow("reset in the middle of the response") << HttpEndpoint::Answer::resetMidResponse << kNetworkError;
        QTest::newRow("reset before any answer") << HttpEndpoint::Answer::resetBeforeAnswer << kNetworkError;
    }
    void faultGivesTheMessageAndKeepsTheHistory()
    {
        QFETCH(HttpEndpoint::Answer, answer);
        QFETCH(QString, message);
        HttpEndpoint server;
        server.setAnswer(answer);
        server.setStatus(500);
        QVERIFY(server.listen());
        run(server.base(), message);
        // Sent once: a connection cut after the endpoint read the whole request is not sent again.
        QCOMPARE(server.requests(), 1);
    }

    // The shapes a complete response may take: each counts with its status.
    void completeResponses_data()
    {
        QTest::addColumn<HttpEndpoint::Answer>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString sent = QStringLiteral("🚀 AIへ指令を送信しました！");
        // Chunked bodies, bodies ended by closing the connection, and an interim answer before the
        // final status all count as complete. The chunked 503 row shows the status is taken from
        // the final response.
        QTest::newRow("body in chunks") << HttpEndpoint::Answer::chunked << 200 << sent;
        QTest::newRow("body until the connection ends") << HttpEndpoint::Answer::untilClose << 200 << sent;
        QTest::newRow("interim answer first") << HttpEndpoint::Answer::interimThenStatus << 200 << sent;
        QTest::newRow("chunked failure status")
            << HttpEndpoint::Answer::chunked << 503 << QStringLiteral("❌ 送信失敗 (Status: 503)");
    }
    void completeResponses()
    {
        QFETCH(HttpEndpoint::Answer, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        HttpEndpoint server;
        server.setAnswer(answer);
        server.setStatus(status);
        QVERIFY(server.listen());
        run(server.base(), message);
        QCOMPARE(server.requests(), 1);
    }

    void addressFaults_data()
    {
        QTest::addColumn<QString>("url");
        // The .invalid top-level name never resolves, so this row fails at name lookup without any
        // traffic leaving the machine.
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
    // The expected text selects the time limit. Only network-error rows shorten it to kShortLimit,
    // since a status or success message must come from a real answer.
    void run(const QString& url, const QString& expected)
    {
        StorageService store;
        QVERIFY(store.init(QStringLiteral(":memory:")));
        store.setStringList(QStringLiteral("global_external_urls"), {url});
        AtelierController controller(store);
        controller.init();
        if (expected == kNetworkError)
            controller.setDispatchTimeoutForTesting(kShortLimit);
        // Filling slot 0 gives the dispatch something to send and makes exactly one history entry.
        controller.updateStudioSlot(0, Json{{"l", "猫"}, {"v", "cat"}});

        QStringList messages;
        // Only logs the longest event-loop stall seen during the wait; nothing is asserted on it.
        StallMeter meter;
        controller.dispatchDualStream([&](const QString& m) { messages.push_back(m); });
        // Spins the event loop until the first message or kWaitMs.
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, kWaitMs);
        qInfo("longest event-loop stall while waiting: %lld ms", meter.longestMs());

        QCOMPARE(messages.first(), expected);
        // Success and failure alike must clear the sending flag and record the dispatch, in memory
        // and in the store.
        QVERIFY(!controller.isSending());
        QCOMPARE(controller.studioHistory().size(), 1);
        QCOMPARE(store.getStringList(QStringLiteral("studio_history"))->size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDispatchFaults)
#include "test_dispatch_faults.moc"
