/*
 * Tests AtelierController::dispatchDualStream against a local HttpEndpoint. Before each test, init
 * builds a fresh in-memory StorageService, a listening endpoint and a controller, and fills slot 0
 * so a dispatch has text to send. The URL list stored under global_external_urls decides where a
 * dispatch goes. Status messages reach a callback that appends to m_messages, and tests wait for
 * them with QTRY before checking the sending flag, the history and the requests the endpoint
 * received. cleanup destroys the controller before the endpoint and store, and resets the clock
 * source.
 */
#include "core/controllers/atelier_controller.h"
#include "core/models/clock.h"
#include "support/core/http_endpoint.h"

#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// Success message; tests compare against it when the endpoint answers 200.
const QString kSent = QStringLiteral("🚀 AIへ指令を送信しました！");
// Answered at once when a dispatch starts while another is still sending.
const QString kBusy = QStringLiteral("送信中です...");
// Answered when no usable URL is set; the text is still recorded in history.
const QString kNoUrl = QStringLiteral("URL未設定のため、履歴にのみ保存しました");
// Shared by refused connections, non-web addresses and requests ended by the time limit.
const QString kNetworkError = QStringLiteral("❌ 通信エラー: 接続を確認してください");
// Long enough for the dispatch's own 5-second limit to end any request.
constexpr int kWaitMs = 15000;
// The limit for the tests that wait for it to end a request; the request reaches the endpoint well
// before it.
constexpr std::chrono::milliseconds kShortLimit{1000};

} // namespace

class TestAtelierDispatch : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StorageService> m_store;
    std::unique_ptr<HttpEndpoint> m_endpoint;
    std::unique_ptr<AtelierController> m_controller;
    QStringList m_messages;

    void setUrls(const QStringList& urls) { m_store->setStringList(QStringLiteral("global_external_urls"), urls); }
    void fillSlot(int index, const char* text)
    {
        // The text must be valid JSON, since the parse result is dereferenced without a check.
        m_controller->updateStudioSlot(index, *json::parse(QString::fromUtf8(text)));
    }
    void dispatch()
    {
        m_controller->dispatchDualStream([this](const QString& message) { m_messages.push_back(message); });
    }
private slots:
    void init()
    {
        m_store = std::make_unique<StorageService>();
        QVERIFY(m_store->init(QStringLiteral(":memory:")));
        m_endpoint = std::make_unique<HttpEndpoint>();
        QVERIFY(m_endpoint->listen());
        // The controller takes the store by reference, which is why cleanup resets the controller
        // first.
        m_controller = std::make_unique<AtelierController>(*m_store);
        m_controller->init();
        m_messages.clear();
        fillSlot(0, R"({"l":"猫","v":"cat"})");
    }
    void cleanup()
    {
        // The controller goes before the endpoint and store it may still be talking to or
        // referring to.
        m_controller.reset();
        m_endpoint.reset();
        m_store.reset();
        // Drops the fixed clock set by requestBodyAndHeaders so later tests see the default
        // source.
        Clock::setSource(nullptr);
    }

    // Only 200 counts as sent; 201 is reported like 404, with the status in the message.
    void status_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("200") << 200 << kSent;
        QTest::newRow("201 is a failure too") << 201 << QStringLiteral("❌ 送信失敗 (Status: 201)");
        QTest::newRow("404") << 404 << QStringLiteral("❌ 送信失敗 (Status: 404)");
    }
    void status()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        m_endpoint->setStatus(status);
        setUrls({m_endpoint->base()});
        dispatch();
        // Still sending right after dispatch returns, so the reply is handled asynchronously.
        QVERIFY(m_controller->isSending());
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, kWaitMs);
        QCOMPARE(m_messages.first(), message);
        QVERIFY(!m_controller->isSending());
        QCOMPARE(m_endpoint->requests(), 1);
        // History gains one entry whatever the outcome.
        QCOMPARE(m_controller->studioHistory().size(), 1);
    }

    void requestBodyAndHeaders()
    {
        // A fixed time makes the timestamp in the body predictable, and its .123456 ending shows
        // the microseconds are kept.
        const qint64 micros = 1700000000123456;
        Clock::setSource([=] { return micros; });
        fillSlot(2, R"({"v":"x","spell":"say \"hi\""})");
        fillSlot(4, R"({"content":"夜"})");
        setUrls({m_endpoint->base()});
        dispatch();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, kWaitMs);
        QCOMPARE(m_messages.first(), kSent);
        QCOMPARE(m_endpoint->method(), QByteArray("POST"));
        QCOMPARE(m_endpoint->path(), QByteArray("/prompt"));
        QCOMPARE(m_endpoint->header("content-type"), QByteArray("application/json"));
        const QString timestamp = Clock::LocalTime{micros}.toIso();
        QVERIFY(timestamp.endsWith(QLatin1String(".123456")));
        // Slot 2's spell is used here rather than its v, and slot 4's content is used too; the
        // texts join as "cat, say \"hi\", 夜" with the inner quotes escaped.
        const QString expected =
            QStringLiteral(R"({"positive":"cat, say \"hi\", 夜","negative":"","mode":"dual_stream",)") +
            QStringLiteral(R"("timestamp":")") + timestamp + QStringLiteral("\"}");
        QCOMPARE(QString::fromUtf8(m_endpoint->body()), expected);
    }

    // Only the first URL is looked at; it is trimmed and one trailing slash is removed. A blank or
    // a lone slash gives an empty base, even when a later URL is set.
    void endpointBase_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("base");
        QTest::newRow("none") << QStringList() << "";
        QTest::newRow("blanks") << QStringList({"   "}) << "";
        QTest::newRow("a slash") << QStringList({"/"}) << "";
        QTest::newRow("only the first counts") << QStringList({"", "http://b"}) << "";
        QTest::newRow("no slash") << QStringList({"http://h:1"}) << "http://h:1";
        QTest::newRow("one slash") << QStringList({" http://h:1/ "}) << "http://h:1";
        QTest::newRow("two slashes keep one") << QStringList({"http://h:1//"}) << "http://h:1/";
    }
    void endpointBase()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, base);
        QCOMPARE(AtelierController::endpointBase(urls), base);
    }

    void trailingSlashesOnTheWire_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("no slash") << "" << QByteArray("/prompt");
        QTest::newRow("one slash") << "/" << QByteArray("/prompt");
        QTest::newRow("blanks around") << "/  " << QByteArray("/prompt");
        // One of the two slashes stays: the path on the wire is "//prompt", as typed.
        QTest::newRow("two slashes") << "//" << QByteArray("//prompt");
        // Two of the three slashes stay, so the path reads "///prompt".
        QTest::newRow("three slashes") << "///" << QByteArray("///prompt");
    }
    void trailingSlashesOnTheWire()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, path);
        // Leading blanks around the first URL are trimmed away, and the second URL is never
        // contacted.
        setUrls({QStringLiteral("  ") + m_endpoint->base() + suffix, QStringLiteral("http://unused.invalid")});
        dispatch();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, kWaitMs);
        QCOMPARE(m_messages.first(), kSent);
        QCOMPARE(m_endpoint->path(), path);
    }

    // Unusable URLs answer kNoUrl without sending. With slot 0 cleared there is nothing to record,
    // so history stays empty.
    void notConfigured_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("filled");
        QTest::newRow("absent") << QStringList() << true;
        QTest::newRow("blanks") << QStringList({"   "}) << true;
        QTest::newRow("a slash") << QStringList({"/", "http://127.0.0.1:1"}) << true;
        QTest::newRow("all slots empty") << QStringList() << false;
    }
    void notConfigured()
    {
        QFETCH(QStringList, urls);
        QFETCH(bool, filled);
        if (!urls.isEmpty())
            setUrls(urls);
        if (!filled)
            m_controller->updateStudioSlot(0, std::nullopt);
        dispatch();
        // Nothing to wait for: the answer comes at once.
        QCOMPARE(m_messages, QStringList({kNoUrl}));
        QVERIFY(!m_controller->isSending());
        QCOMPARE(m_controller->studioHistory().size(), filled ? 1 : 0);
        // History is also written to the store under studio_history, one entry per recorded
        // dispatch.
        QCOMPARE(m_store->getStringList(QStringLiteral("studio_history")).value_or(QStringList()).size(),
                 filled ? 1 : 0);
        QCOMPARE(m_endpoint->requests(), 0);
    }

    // Non-web schemes and malformed addresses end in kNetworkError without reaching the endpoint,
    // but the text is still recorded.
    void onlyWebAddressesAreSentTo_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("ftp") << "ftp://127.0.0.1:%1";
        QTest::newRow("file") << "file:///tmp";
        QTest::newRow("no scheme") << "127.0.0.1:%1";
        QTest::newRow("malformed") << "http://exa mple:%1";
    }
    void onlyWebAddressesAreSentTo()
    {
        QFETCH(QString, url);
        // A %1 is replaced by the endpoint's port, the part of base after its last colon, so each
        // row differs from a reachable address only in scheme or form.
        setUrls({url.contains(QLatin1String("%1")) ? url.arg(m_endpoint->base().section(QLatin1Char(':'), -1)) : url});
        dispatch();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, kWaitMs);
        QCOMPARE(m_messages.first(), kNetworkError);
        QVERIFY(!m_controller->isSending());
        QCOMPARE(m_controller->studioHistory().size(), 1);
        QCOMPARE(m_endpoint->requests(), 0);
    }

    void refusedConnection()
    {
        // Listening on port 0 picks a free port. Closing the server leaves that port with no
        // listener, so connecting to it is expected to be refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        setUrls({QStringLiteral("http://127.0.0.1:%1").arg(port)});
        dispatch();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, kWaitMs);
        QCOMPARE(m_messages.first(), kNetworkError);
        QVERIFY(!m_controller->isSending());
        QCOMPARE(m_controller->studioHistory().size(), 1);
    }

    // A silent endpoint takes the request but never answers, so only the one-second limit ends it.
    void silentEndpointIsAbandoned()
    {
        m_endpoint->setAnswer(HttpEndpoint::Answer::silence);
        m_controller->setDispatchTimeoutForTesting(kShortLimit);
        setUrls({m_endpoint->base()});
        dispatch();
        // Waits until the request has arrived, so the second dispatch below starts while the first
        // is in flight.
        QTRY_COMPARE_WITH_TIMEOUT(m_endpoint->requests(), 1, 5000);
        QVERIFY(m_controller->isSending());
        // Answered at once with kBusy and nothing is sent, which is why requests stays 1 and
        // history holds one entry.
        dispatch();
        QCOMPARE(m_messages, QStringList({kBusy}));
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 2, kWaitMs);
        QCOMPARE(m_messages.last(), kNetworkError);
        QVERIFY(!m_controller->isSending());
        QCOMPARE(m_endpoint->requests(), 1);
        QCOMPARE(m_controller->studioHistory().size(), 1);
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestAtelierDispatch)
#include "test_atelier_dispatch.moc"
