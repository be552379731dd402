/*
 * Checks RequestTemplate, which turns a user-written JSON body holding {{positive}}, {{negative}},
 * {{mode}} and {{timestamp}} placeholders into request bytes, and PromptSender, which posts them.
 * Substitution is checked by parsing the output with the JSON library and reading each value back
 * by JSON pointer. check reports where a template fails to parse, and save, stored and build cover
 * how a format is kept in a StorageService and turned into a URL. The last tests run PromptSender
 * against a local HttpEndpoint and compare what arrives with the output of substitute.
 */
#include "core/services/storage_service.h"
#include "core/utils/prompt_sender.h"
#include "core/utils/request_template.h"
#include "support/core/http_endpoint.h"

#include <QtTest>

#include <memory>

namespace {

using RequestTemplate::Format;
using RequestTemplate::Values;

// Prompts that would break a body pasted together by hand: quotes, a literal backslash-n beside a
// real newline, placeholder text, closing brackets, a tab, an escaped quote, control character
// U+0001, accented letters and an emoji outside the basic plane. The third and fourth values fill
// mode and timestamp.
const Values kHostile{QStringLiteral("say \"hi\", \\n is not a newline\nbut this is, {{negative}} }], \"x\":1"),
                      QStringLiteral("\t\\\"\u0001 ünï 😀"), QStringLiteral("canvas"),
                      QStringLiteral("2026-12-15T23:00:00.000")};

// Reads a JSON string value back as a QString, for comparison with the original prompt.
QString text(const Json& value)
{
    return json::qs(value.get<std::string>());
}

} // namespace

// The request format: placeholders replaced by JSON strings whatever the prompt holds, templates
// refused with the place of the fault, and a real endpoint receiving exactly the body.
class TestRequestTemplate : public QObject {
    Q_OBJECT

private slots:
    // Every template below, with prompts that would break a body pasted together by hand, is
    // valid JSON whose strings hold the prompts exactly.
    void substitution_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");
        const QString positive = kHostile.positive;
        // positive itself holds {{negative}}, and the row expects it back unchanged, so
        // substituted text is not scanned for placeholders again.
        QTest::newRow("bare placeholder") << R"({"prompt": {{positive}}})"
                                          << "/prompt" << positive;
        // Inside quotes the value is escaped into the surrounding string; bare, it becomes a whole
        // quoted string. Either way the same text comes back.
        QTest::newRow("inside a string") << R"({"prompt": "{{positive}}"})"
                                         << "/prompt" << positive;
        QTest::newRow("inside with other text") << R"({"prompt": "best, {{positive}}!"})"
                                                << "/prompt"
                                                << "best, " + positive + "!";
        QTest::newRow("negative bare") << R"({"n": {{negative}}})"
                                       << "/n" << kHostile.negative;
        QTest::newRow("mode and timestamp") << R"({"m": "{{mode}}@{{timestamp}}"})"
                                            << "/m"
                                            << "canvas@2026-12-15T23:00:00.000";
        QTest::newRow("nested and in an array") << "{\n  \"input\": {\"texts\": [{{positive}}, \"{{negative}}\"]}\n}"
                                                << "/input/texts/1" << kHostile.negative;
        QTest::newRow("placeholder twice") << R"({"a": {{positive}}, "b": "{{positive}}"})"
                                           << "/b" << positive;
        // The escaped quote must not be taken as the end of the string, or the placeholder would
        // be treated as bare.
        QTest::newRow("escaped quote before it") << "{\"a\": \"\\\"{{positive}}\"}"
                                                 << "/a"
                                                 << "\"" + positive;
        // Only the four known names are replaced; {{seed}} stays as written.
        QTest::newRow("unknown placeholder kept") << R"({"a": "{{seed}}", "b": {{positive}}})"
                                                  << "/a"
                                                  << "{{seed}}";
        QTest::newRow("braces of the template kept") << R"({"a": "{ {{mode}} }"})"
                                                     << "/a"
                                                     << "{ canvas }";
    }
    void substitution()
    {
        QFETCH(QString, body);
        QFETCH(QString, pointer);
        // Every template here must pass check before it is substituted.
        QVERIFY(!RequestTemplate::check({true, "/x", body}));
        const QByteArray result = RequestTemplate::substitute(body, kHostile);
        // Parsing without exceptions yields a discarded value on bad JSON, and the raw result is
        // printed when that happens.
        const Json parsed = Json::parse(result.constBegin(), result.constEnd(), nullptr, false);
        QVERIFY2(!parsed.is_discarded(), result.constData());
        QTEST(text(parsed.at(Json::json_pointer(pointer.toStdString()))), "expected");
    }

    // Nothing a prompt holds adds a member or closes the body early.
    void structureIsKept()
    {
        const QString body = R"({"prompt": "{{positive}}", "negative_prompt": {{negative}}, "steps": 20})";
        // The positive tries to close its string and add steps and x, the negative tries to close
        // the object; three members and steps still 20 show both stayed inside their strings.
        const QByteArray result = RequestTemplate::substitute(
            body, {QStringLiteral("\", \"steps\": 999, \"x\": \""), QStringLiteral("\"}, {\""), {}, {}});
        const Json parsed = Json::parse(result.constBegin(), result.constEnd());
        QCOMPARE(parsed.size(), size_t(3));
        QCOMPARE(parsed["steps"].get<int>(), 20);
        QCOMPARE(text(parsed["prompt"]), QStringLiteral("\", \"steps\": 999, \"x\": \""));
    }

    void builtInBody()
    {
        // Without a template the body is the dump of an object holding the four values, compared
        // byte for byte.
        QCOMPARE(RequestTemplate::builtInBody(kHostile),
                 QByteArray(json::dump(Json{{"positive", kHostile.positive.toStdString()},
                                            {"negative", kHostile.negative.toStdString()},
                                            {"mode", "canvas"},
                                            {"timestamp", kHostile.timestamp.toStdString()}})
                                .c_str()));
    }

    // The place is where the parser stopped: the end of the token it could not take.
    void refused_data()
    {
        // line and column count from one in the template text, the placeholder counted as written.
        // In the missing comma row, the second template line holds two blanks, "a" at columns 3 to
        // 5, the colon and a blank, the twelve-character placeholder at 8 to 19, a blank, then "b"
        // at 21 to 23: the parser stops at 23, the end of the token it could not take.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::newRow("not JSON at all") << "/p"
                                         << "prompt={{positive}}" << 1 << 1;
        QTest::newRow("missing comma, second line") << "/p"
                                                    << "{\n  \"a\": {{positive}} \"b\": 1\n}" << 2 << 23;
        QTest::newRow("quoted bare placeholder") << "/p"
                                                 << "{\"a\": \"\"{{positive}}\"\"}" << 1 << 20;
        QTest::newRow("unclosed") << "/p"
                                  << "{\"a\": {{positive}}" << 1 << 19;
        // Columns count characters, not UTF-8 bytes: each of the two CJK characters takes one
        // column, so the second comma is at 10.
        QTest::newRow("after japanese text") << "/p"
                                             << "{\"説明\": 1,, \"a\": 2}" << 1 << 10;
        // Faults outside the JSON text report line and column zero: a blank body, and paths that
        // do not start with a slash or that hold a blank or a fragment.
        QTest::newRow("empty body") << "/p"
                                    << "  " << 0 << 0;
        QTest::newRow("path without slash") << "p"
                                            << "{}" << 0 << 0;
        QTest::newRow("path with a blank") << "/a b"
                                           << "{}" << 0 << 0;
        QTest::newRow("path with a fragment") << "/a#b"
                                              << "{}" << 0 << 0;
    }
    void refused()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        const auto problem = RequestTemplate::check({true, path, body});
        QVERIFY(problem);
        QTEST(problem->line, "line");
        QTEST(problem->column, "column");
        QVERIFY(!problem->describe().isEmpty());
        StorageService store;
        QVERIFY(store.init(QStringLiteral(":memory:")));
        // save returns the problem on refusal and stores nothing.
        QVERIFY(RequestTemplate::save(store, {true, path, body}));
        QVERIFY(!store.contains(QStringLiteral("request_format")));
    }

    void storedFormat()
    {
        StorageService store;
        QVERIFY(store.init(QStringLiteral(":memory:")));
        // An empty store reads as the built-in Format{}.
        QCOMPARE(RequestTemplate::stored(store), Format{});
        const Format format = RequestTemplate::example();
        // save returns nothing when the format is accepted.
        QVERIFY(!RequestTemplate::save(store, format));
        QCOMPARE(RequestTemplate::stored(store), format);
        // A stored record that cannot be used counts as the built-in format.
        store.setString(QStringLiteral("request_format"), QStringLiteral("{\"path\":\"/p\",\"body\":\"{nope}\"}"));
        QCOMPARE(RequestTemplate::stored(store), Format{});
        store.setString(QStringLiteral("request_format"), QStringLiteral("not json"));
        QCOMPARE(RequestTemplate::stored(store), Format{});
        QVERIFY(!RequestTemplate::save(store, format));
        // Saving the built-in format removes the stored record instead of writing one.
        QVERIFY(!RequestTemplate::save(store, Format{}));
        QVERIFY(!store.contains(QStringLiteral("request_format")));
    }

    void build_data()
    {
        // The built-in format appends its own path to the base, a custom format uses its template
        // path, and a base that is not http or has no host gives no request, shown as an empty
        // URL.
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("url");
        QTest::newRow("built in") << "http://127.0.0.1:8188" << false << "http://127.0.0.1:8188/prompt";
        QTest::newRow("template path") << "http://127.0.0.1:7860" << true << "http://127.0.0.1:7860/sdapi/v1/txt2img";
        QTest::newRow("not a web address") << "file:///etc" << true << "";
        QTest::newRow("no host") << "http://" << false << "";
    }
    void build()
    {
        QFETCH(QString, base);
        QFETCH(bool, custom);
        const auto request = RequestTemplate::build(base, custom ? RequestTemplate::example() : Format{}, kHostile);
        QFETCH(QString, url);
        QCOMPARE(request ? request->url.toString() : QString(), url);
    }

    // A real endpoint receives exactly the body the template says, at the template's path.
    void endpointReceivesTheBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("200") << 200 << QStringLiteral("🚀 AIへ指令を送信しました！");
        QTest::newRow("server error shows its code") << 500 << QStringLiteral("❌ 送信失敗 (Status: 500)");
    }
    void endpointReceivesTheBody()
    {
        QFETCH(int, status);
        StorageService store;
        QVERIFY(store.init(QStringLiteral(":memory:")));
        // A local server that records the request it gets and answers with the row's status.
        HttpEndpoint endpoint;
        QVERIFY(endpoint.listen());
        endpoint.setStatus(status);
        // The stored base ends in a slash, yet the path that arrives is exactly the template's.
        store.setStringList(QStringLiteral("global_external_urls"), {endpoint.base() + "/"});
        const Format format{true, QStringLiteral("/sdapi/v1/txt2img"),
                            QStringLiteral("{\"prompt\": {{positive}}, \"negative_prompt\": \"{{negative}}\"}")};
        QVERIFY(!RequestTemplate::save(store, format));

        PromptSender sender(store);
        QStringList messages;
        std::optional<int> answered;
        // The callback receives a message and, once the server answers, the HTTP status.
        sender.send(kHostile, [&](const QString& message, std::optional<int> code) {
            messages << message;
            answered = code;
        });
        QVERIFY(sender.isSending());
        // A second press while the first is under way sends nothing.
        sender.send(kHostile, [&](const QString& message, std::optional<int>) { messages << message; });
        // After both calls exactly one message has come: the one announcing the send in progress.
        QCOMPARE(messages, QStringList{QStringLiteral("送信中です...")});
        // The second message comes with the reply, waited for up to 15 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 15000);
        QTEST(messages.last(), "message");
        QCOMPARE(answered, std::optional<int>(status));
        QVERIFY(!sender.isSending());
        // Only one request reached the server, so the second call sent nothing.
        QCOMPARE(endpoint.requests(), 1);
        QCOMPARE(endpoint.path(), QByteArray("/sdapi/v1/txt2img"));
        QCOMPARE(endpoint.header("content-type"), QByteArray("application/json"));
        // The body arrives byte for byte as substitute produced it.
        QCOMPARE(endpoint.body(), RequestTemplate::substitute(format.body, kHostile));
        const Json parsed = Json::parse(endpoint.body().constBegin(), endpoint.body().constEnd());
        QCOMPARE(text(parsed["prompt"]), kHostile.positive);
        QCOMPARE(text(parsed["negative_prompt"]), kHostile.negative);
    }

    void nothingSentWithoutAnAddress()
    {
        StorageService store;
        QVERIFY(store.init(QStringLiteral(":memory:")));
        PromptSender sender(store);
        QString message;
        // With no stored address the callback is answered at once and no send is left in flight.
        sender.send(kHostile, [&](const QString& m, std::optional<int>) { message = m; });
        QVERIFY(message.contains(QStringLiteral("未設定")));
        QVERIFY(!sender.isSending());
    }
};

QTEST_GUILESS_MAIN(TestRequestTemplate)
#include "test_request_template.moc"
