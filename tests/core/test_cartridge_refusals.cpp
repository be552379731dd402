/*
 * Feeds malformed files to the cartridge import for cartridge B and checks each exact failure
 * notice, and that the store stays unchanged both in memory and in its file on disk. The refusals
 * table covers the envelope shape, each payload field mistyped in turn, bytes that are not UTF-8,
 * and nesting deeper than CS::kMaxJsonDepth. Other tests show that the depth limit itself is
 * accepted, that readPackFile refuses files too large, missing or not regular files, and that
 * applyPack refuses a store that was never opened.
 */
#include "core/utils/cartridge_share.h"

#include "core/services/storage_service.h"
#include "support/core/cartridge_packs.h"
#include "support/core/store_helpers.h"

#include <QFile>
#include <QtTest>

namespace CS = CartridgeShare;

// Files refused as packs: every refusal names its reason and writes nothing, here or on disk.
class TestCartridgeRefusals : public QObject, protected FileStoreFixture {
    Q_OBJECT

private slots:
    // Each test gets a freshly opened file-backed store, and cleanup closes it.
    void init() { QVERIFY(openStore()); }
    void cleanup() { closeStore(); }

    // ---- refusals: every one writes nothing ----

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("description");

        // Every row up to "type a number" gets this same message, whether metadata is missing, of
        // the wrong JSON kind, or has a missing or wrong type.
        const QString notPack = QStringLiteral("Exception: このファイルはアトリエのカートリッジデータではありません。");
        QTest::newRow("no metadata") << bytesOf(Json{{"payload", validPayload()}}) << notPack;
        QTest::newRow("metadata null") << QByteArray(R"({"metadata":null,"payload":{}})") << notPack;
        QTest::newRow("metadata a text") << QByteArray(R"({"metadata":"Cartridge_Pack","payload":{}})") << notPack;
        QTest::newRow("metadata an array") << QByteArray(R"({"metadata":["Cartridge_Pack"]})") << notPack;
        QTest::newRow("no type") << QByteArray(R"({"metadata":{"version":"1.0"},"payload":{}})") << notPack;
        // Differs from the accepted type only in the case of one letter, so the type is compared
        // case-sensitively.
        QTest::newRow("wrong type") << QByteArray(R"({"metadata":{"type":"Cartridge_pack"},"payload":{}})") << notPack;
        QTest::newRow("type a number") << QByteArray(R"({"metadata":{"type":1},"payload":{}})") << notPack;
        // These inputs parse as JSON, but the top-level value is not an object.
        const QString notObject = QStringLiteral("ファイルの内容が JSON オブジェクトではありません。");
        QTest::newRow("an array") << QByteArray(R"([{"metadata":{"type":"Cartridge_Pack"}}])") << notObject;
        QTest::newRow("a plain string") << QByteArray(R"("Cartridge_Pack")") << notObject;
        QTest::newRow("a number") << QByteArray("42") << notObject;
        QTest::newRow("null") << QByteArray("null") << notObject;
        // Positions are 1-based byte counts: this input is 12 bytes, so the error at end of input
        // is reported at 13; in "{} x" the x is the 4th byte; " \n" is 2 bytes, so it reports 3.
        QTest::newRow("not JSON") << QByteArray("{\"metadata\":")
                                  << QStringLiteral("JSON として読めません（13 バイト目）。");
        QTest::newRow("trailing text") << QByteArray("{} x") << QStringLiteral("JSON として読めません（4 バイト目）。");
        QTest::newRow("whitespace only") << QByteArray(" \n")
                                         << QStringLiteral("JSON として読めません（3 バイト目）。");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("ファイルが空です。");
        // Reported as empty just like a zero-byte file, so the byte-order mark is stripped before
        // the emptiness check.
        QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QStringLiteral("ファイルが空です。");

        QTest::newRow("no payload") << bytesOf(Json{{"metadata", packMetadata()}})
                                    << QStringLiteral("\"payload\" がありません。");
        // A null payload counts as missing, while an array or a text counts as present but of the
        // wrong kind.
        QTest::newRow("payload null") << packWith(nullptr) << QStringLiteral("\"payload\" がありません。");
        QTest::newRow("payload an array")
            << packWith(Json::array({validPayload()})) << QStringLiteral("\"payload\" がオブジェクトではありません。");
        QTest::newRow("payload a text") << packWith("x")
                                        << QStringLiteral("\"payload\" がオブジェクトではありません。");

        // Each field mistyped in turn, the fields around it valid.
        const auto wrong = [](const char* field, const Json& value, const QString& description) {
            // Rows are named after the field and the first 20 characters of the dumped value,
            // which keeps long nested values out of the row name.
            QTest::addRow("%s: %s", field, json::dump(value).substr(0, 20).c_str())
                << packWith(payloadWith(field, value)) << description;
        };
        wrong("theme_index", "1", "\"theme_index\" が整数ではありません。");
        wrong("theme_index", 1.5, "\"theme_index\" が整数ではありません。");
        wrong("theme_index", true, "\"theme_index\" が整数ではありません。");
        // The largest unsigned 64-bit value parses as a whole number but is still refused as an
        // integer.
        wrong("theme_index", Json::parse("18446744073709551615"), "\"theme_index\" が整数ではありません。");
        wrong("is_dark_mode", "true", "\"is_dark_mode\" が真偽値ではありません。");
        // 0 and 1 are not accepted as booleans.
        wrong("is_dark_mode", 0, "\"is_dark_mode\" が真偽値ではありません。");
        wrong("hide_default", 1, "\"hide_default\" が真偽値ではありません。");
        wrong("hide_default", Json::array(), "\"hide_default\" が真偽値ではありません。");
        wrong("material_list", 1, "\"material_list\" が文字列ではありません。");
        wrong("material_list", Json::array(), "\"material_list\" が文字列ではありません。");
        // material_list must be a string that holds a JSON array of category objects: text that is
        // not JSON, an array of numbers and a single object are all refused.
        wrong("material_list", "not json", "\"material_list\" が素材カテゴリーの JSON 配列ではありません。");
        wrong("material_list", "[1]", "\"material_list\" が素材カテゴリーの JSON 配列ではありません。");
        wrong("material_list", R"({"name":"x"})", "\"material_list\" が素材カテゴリーの JSON 配列ではありません。");
        // The extra brackets put the string's content one level past the limit.
        wrong("material_list", "[" + nested(CS::kMaxJsonDepth).toStdString() + "]",
              "\"material_list\" の入れ子が深すぎます（上限 256 段）。");
        wrong("work_list", 1, "\"work_list\" が配列ではありません。");
        // Unlike material_list, work_list must be a real array; a string that holds an array is
        // refused.
        wrong("work_list", "[]", "\"work_list\" が配列ではありません。");
        wrong("work_list", Json::object(), "\"work_list\" が配列ではありません。");
        // Elements are counted from one in the message: the bad element here is the second.
        wrong("work_list", Json::array({R"({"name":"a"})", Json::object()}),
              "\"work_list\" の 2 番目の要素が文字列ではありません。");
        wrong("work_list", Json::array({"not json"}),
              "\"work_list\" の 1 番目の要素が作品フォルダーの JSON オブジェクトではありません。");
        wrong("work_list", Json::array({"[]"}),
              "\"work_list\" の 1 番目の要素が作品フォルダーの JSON オブジェクトではありません。");
        // Text that looks like two objects joined together does not parse as a single folder
        // object.
        wrong("work_list", Json::array({R"({"a":1}],[{"b":2})"}),
              "\"work_list\" の 1 番目の要素が作品フォルダーの JSON オブジェクトではありません。");
        // Depth is checked inside each element's own text as well as in the file itself.
        wrong("work_list", Json::array({nested(100000, '{', '}').toStdString()}),
              "\"work_list\" の 1 番目の要素の入れ子が深すぎます（上限 256 段）。");
        wrong("canvas_state", 1, "\"canvas_state\" が配列ではありません。");
        wrong("canvas_state", "x", "\"canvas_state\" が配列ではありません。");
        wrong("canvas_state", Json::array({"{}", 1}), "\"canvas_state\" の 2 番目の要素が文字列ではありません。");
        wrong("canvas_state", Json::array({nullptr}), "\"canvas_state\" の 1 番目の要素が文字列ではありません。");
        wrong("canvas_state", Json::array({nested(100000).toStdString()}),
              "\"canvas_state\" の 1 番目の要素の入れ子が深すぎます（上限 256 段）。");
        wrong("history_data", 2, "\"history_data\" が配列ではありません。");
        wrong("history_data", "[]", "\"history_data\" が配列ではありません。");
        wrong("history_data", Json::array({Json::array()}), "\"history_data\" の 1 番目の要素が文字列ではありません。");

        // Hostile bytes.
        const QString notUtf8 = QStringLiteral("ファイルが UTF-8 のテキストではありません。");
        // A valid pack, used below to cut a file in the middle of a character.
        const QByteArray pack = packWith(validPayload());
        QTest::newRow("Latin-1 byte") << QByteArray(R"({"metadata":{"type":"Cartridge_Pack","x":"caf)"
                                                    "\xE9"
                                                    R"("}})")
                                      << notUtf8;
        QTest::newRow("Shift_JIS") << QByteArray("{\"x\":\"\x83\x65\x83\x58\x83\x67\"}") << notUtf8;
        // The explicit length keeps the embedded zero bytes that a C-string constructor would stop
        // at.
        QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE{\0}\0", 6) << notUtf8;
        QTest::newRow("overlong slash") << QByteArray("{\"x\":\"\xC0\xAF\"}") << notUtf8;
        QTest::newRow("encoded surrogate") << QByteArray("{\"x\":\"\xED\xA0\x80\"}") << notUtf8;
        QTest::newRow("beyond U+10FFFF") << QByteArray("{\"x\":\"\xF4\x90\x80\x80\"}") << notUtf8;
        // Keeps the bytes up to and including the first byte of a three-byte UTF-8 sequence, so
        // the file ends partway through a character.
        QTest::newRow("cut in a character") << pack.left(pack.indexOf("\xE6\x96\xB0") + 1) << notUtf8;
        // The bytes are valid UTF-8, but the parser refuses the lone surrogate escape at byte 49.
        QTest::newRow("lone surrogate escape") << QByteArray(R"({"metadata":{"type":"Cartridge_Pack","n":"\ud800"}})")
                                               << QStringLiteral("JSON として読めません（49 バイト目）。");
        // Length 15 keeps the zero byte; it follows the 11 bytes of the opening brace and the
        // quoted key, so it is reported as the 12th byte.
        QTest::newRow("zero byte") << QByteArray("{\"metadata\"\0:1}", 15)
                                   << QStringLiteral("JSON として読めません（12 バイト目）。");
        const QString tooDeep = QStringLiteral("JSON の入れ子が深すぎます（上限 256 段）。");
        QTest::newRow("arrays 100,000 deep") << nested(100000).toUtf8() << tooDeep;
        // 100,000 nested objects, each opened with a one-member key and closed by its own brace.
        QTest::newRow("objects 100,000 deep")
            << QByteArray(R"({"a":)").repeated(100000) + "1" + QByteArray(100000, '}') << tooDeep;
        // The canvas_state array is at the limit by itself; the pack object and payload add two
        // more levels, so the whole file goes past it.
        QTest::newRow("deep inside the payload")
            << packWith(payloadWith("canvas_state", *json::parse(nested(CS::kMaxJsonDepth).toStdString()))) << tooDeep;
        // Brackets that are never closed are refused for depth before the parser reaches the end
        // of the input.
        QTest::newRow("unclosed 100,000 deep") << QByteArray(100000, '[') << tooDeep;
    }

    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, description);
        // Seeds cartridge B with data, so that a write made by mistake would show up in the
        // snapshots.
        fillB(m_store);
        const StoreSnapshot before = snapshot(m_store);
        QCOMPARE(importNotice(m_store, "B", bytes), QStringLiteral("❌ 読み込み失敗: ") + description);
        QVERIFY(snapshot(m_store) == before);
        // Comparing the file on disk as well catches a write that only reached the store's backing
        // file.
        QVERIFY(snapshotOnDisk(m_path) == before);
    }

    // Nesting up to the limit is accepted everywhere the limit applies.
    void depthLimitIsInclusive()
    {
        fillB(m_store);
        // A string exactly kMaxJsonDepth deep is accepted and stored verbatim as the canvas entry.
        const QString atLimit = nested(CS::kMaxJsonDepth);
        const QByteArray pack = packWith(payloadWith("canvas_state", Json::array({atLimit.toStdString()})));
        QCOMPARE(importNotice(m_store, "B", pack), QStringLiteral("✅ インポート完了！"));
        QCOMPARE(*m_store.getStringList("B_current_canvas"), QStringList({atLimit}));

        // The file's own nesting: the pack object and "payload" count as two levels.
        const auto withNesting = [](int depth) {
            // Starts from one array and wraps it depth - 3 times, giving depth - 2 arrays; for 256
            // that is 253 wraps and 254 arrays, plus pack and payload, making 256 levels.
            Json nested = Json::array();
            for (int d = 1; d < depth - 2; ++d)
                nested = Json::array({nested});
            Json payload = Json::object();
            payload["x"] = std::move(nested);
            Json pack = Json::object();
            pack["metadata"] = packMetadata();
            pack["payload"] = std::move(payload);
            return bytesOf(pack);
        };
        // Exactly at the limit imports; one level more is refused with the depth message.
        QCOMPARE(importNotice(m_store, "B", withNesting(CS::kMaxJsonDepth)), QStringLiteral("✅ インポート完了！"));
        QCOMPARE(importNotice(m_store, "B", withNesting(CS::kMaxJsonDepth + 1)),
                 QStringLiteral("❌ 読み込み失敗: JSON の入れ子が深すぎます（上限 256 段）。"));
    }

    void fileRefusals()
    {
        fillB(m_store);
        const StoreSnapshot before = snapshot(m_store);

        // A 100 MB pack, written in pieces so that the test itself stays small.
        const QString big = m_dir.filePath("big.json");
        {
            // Writes 100 chunks of 1 MiB inside a material_list string, which is larger than the
            // 64 MB limit, so the size alone triggers the refusal.
            QFile out(big);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(R"({"metadata":{"type":"Cartridge_Pack"},"payload":{"material_list":")");
            const QByteArray chunk(1024 * 1024, 'a');
            for (int i = 0; i < 100; ++i)
                QCOMPARE(out.write(chunk), chunk.size());
            out.write(R"("}})");
        }
        CS::ReadResult read = CS::readPackFile(big);
        QVERIFY(!read.ok());
        QCOMPARE(read.error, QStringLiteral("ファイルが大きすぎます（上限 64 MB）。"));

        read = CS::readPackFile(m_dir.filePath("missing.json"));
        QVERIFY(!read.ok());
        // Only the start of the message is fixed; the reason that follows it is not checked.
        QVERIFY(read.error.startsWith(QStringLiteral("ファイルを開けません（")));

        // A directory cannot be read as a pack; only a non-empty error is required here.
        read = CS::readPackFile(m_dir.path());
        QVERIFY(!read.ok());
        QVERIFY(!read.error.isEmpty());

        QVERIFY(snapshot(m_store) == before);
        QVERIFY(snapshotOnDisk(m_path) == before);
    }

    void closedStoreWritesNothing()
    {
        // The pack itself reads correctly, so the failure below can only come from the store.
        const CS::ReadResult read = CS::readPack(packWith(validPayload()));
        QVERIFY(read.ok());
        // Default-constructed and never opened.
        StorageService closed;
        const CS::ApplyResult applied = CS::applyPack(closed, "B", *read.pack);
        QVERIFY(!applied.ok);
        QCOMPARE(applied.notice(), QStringLiteral("❌ 読み込み失敗: 設定ストアが開いていません。"));
    }
};

// Runs the tests without a GUI application object; the moc include is needed because the class is
// defined in this file.
QTEST_GUILESS_MAIN(TestCartridgeRefusals)
#include "test_cartridge_refusals.moc"
