/*
 * Tests the cartridge share functions: the exact text of an exported pack, reading and applying a
 * pack into another cartridge through a file, payloads with absent, null or empty fields, and the
 * texts of the overwrite warning. Export reads the cartridge's prefixed store keys and the export
 * time from Clock, which tests fix through Clock::setSource so the exported text can be compared
 * whole. Import runs in two stages: readPack or readPackFile checks the bytes, then applyPack
 * writes a checked pack into the target cartridge's keys. Each test opens a file-backed store, so
 * on-disk state can be compared with memory.
 */
#include "core/utils/cartridge_share.h"

#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_service.h"
#include "core/models/clock.h"
#include "support/core/cartridge_packs.h"
#include "support/core/store_helpers.h"

#include <QFile>
#include <QtTest>

namespace CS = CartridgeShare;

namespace {

qint64 localMicros(int msec, int usec)
{
    // Local time on a fixed day with msec milliseconds, in microseconds plus usec; (123, 456)
    // exports as .123456, (123, 7) as .123007, and usec 0 as .123 alone.
    return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, msec)).toMSecsSinceEpoch() * 1000 + usec;
}

} // namespace

// Exporting a cartridge, importing a pack into one, and the texts of the overwrite warning.
class TestCartridgeShare : public QObject, protected FileStoreFixture {
    Q_OBJECT

    Json exportedPayload() { return (*json::parse(CS::exportPack(m_store, "B").text))["payload"]; }

private slots:
    // Each test gets a freshly opened store, and cleanup closes it.
    void init() { QVERIFY(openStore()); }
    void cleanup() { closeStore(); }

    // ---- export ----

    void exportOfEmptyCartridge_data()
    {
        // Rows give the cartridge id, the microsecond part of the clock, the expected export time
        // and the expected name; an unknown id falls back to NoName.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("micro");
        QTest::addColumn<QString>("exportedAt");
        QTest::addColumn<QString>("name");
        QTest::newRow("A, milliseconds only") << "A" << 0 << "2024-05-06T07:08:09.123"
                                              << "画像生成";
        QTest::newRow("B, with microseconds") << "B" << 456 << "2024-05-06T07:08:09.123456"
                                              << "音楽生成";
        QTest::newRow("C") << "C" << 7 << "2024-05-06T07:08:09.123007"
                           << "動画生成";
        QTest::newRow("unknown cartridge") << "D" << 0 << "2024-05-06T07:08:09.123"
                                           << "NoName";
    }

    void exportOfEmptyCartridge()
    {
        QFETCH(QString, id);
        QFETCH(int, micro);
        QFETCH(QString, exportedAt);
        QFETCH(QString, name);
        Clock::setSource([=] { return localMicros(123, micro); });

        const CS::ExportedPack pack = CS::exportPack(m_store, id);
        // The whole text is compared, so member order and compact formatting are fixed as well; an
        // empty cartridge exports zero, false, empty strings and empty arrays.
        const QString expected =
            QStringLiteral(R"({"metadata":{"type":"Cartridge_Pack","version":"1.0","author":"User","exported_at":")") +
            exportedAt + QStringLiteral(R"(","original_id":")") + id + QStringLiteral(R"(","original_name":")") + name +
            QStringLiteral(R"("},"payload":{"theme_index":0,"is_dark_mode":false,"hide_default":false,)"
                           R"("material_list":"","work_list":[],"canvas_state":[],"history_data":[]}})");
        QCOMPARE(pack.text, expected);
        QCOMPARE(pack.subject, QStringLiteral("Lumivox_Pack_") + name);
        // Exporting only reads: the empty store stays empty.
        QVERIFY(m_store.keys().isEmpty()); // exporting writes nothing
    }

    void exportReadsEveryStoredField()
    {
        m_store.setInt("B_theme_index", 9);
        m_store.setBool("B_is_dark_mode", true);
        m_store.setBool("B_hide_default", true);
        const QString materials =
            QStringLiteral(R"([{"name":"背景","color":4286611584,"items":[{"l":"空","v":"sky"}]}])");
        m_store.setString("B_material_data", materials);
        m_store.setString(
            "B_atelier_works_data",
            R"([{"name":"f1","slotId":null,"sortOrder":1,"items":[]},{"name":"作品","items":[{"l":"a"}]}])");
        m_store.setStringList("B_current_canvas", {R"({"id":"p1","name":"猫"})", "not json, copied as is"});
        m_store.setStringList("B_history_data", {"[]", R"([{"id":"h"}])"});
        // Set only to show that it does not appear in the payload.
        m_store.setInt("current_theme_index", 3); // the global theme is not part of the pack

        const Json payload = exportedPayload();
        QStringList members;
        for (auto it = payload.begin(); it != payload.end(); ++it)
            members << json::qs(it.key());
        // Exactly these seven members, in this order, and nothing else.
        QCOMPARE(members, QStringList({"theme_index", "is_dark_mode", "hide_default", "material_list", "work_list",
                                       "canvas_state", "history_data"}));
        QCOMPARE(payload["theme_index"], Json(9));
        QCOMPARE(payload["is_dark_mode"], Json(true));
        QCOMPARE(payload["hide_default"], Json(true));
        // The material text is exported unchanged, as one string.
        QCOMPARE(json::qs(payload["material_list"].get<std::string>()), materials);
        // The stored works array is split into one compact string per folder, keeping null and
        // nested values.
        QCOMPARE(payload["work_list"], Json::array({R"({"name":"f1","slotId":null,"sortOrder":1,"items":[]})",
                                                    R"({"name":"作品","items":[{"l":"a"}]})"}));
        // Canvas entries are copied as strings, including one that is not JSON.
        QCOMPARE(payload["canvas_state"], Json::array({R"({"id":"p1","name":"猫"})", "not json, copied as is"}));
        QCOMPARE(payload["history_data"], Json::array({"[]", R"([{"id":"h"}])"}));
    }

    // Whatever the store holds, the pack written from it can be imported again.
    void exportOfUnreadableValuesGivesAnImportablePack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text"); // stored as a string unless the key is a list
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("exported"); // compact JSON of the member
        // In each row, a value of the wrong kind or a value that cannot be read exports as that
        // member's default.
        QTest::newRow("theme index as text") << "B_theme_index"
                                             << "3"
                                             << "theme_index"
                                             << "0";
        QTest::newRow("dark mode as text") << "B_is_dark_mode"
                                           << "true"
                                           << "is_dark_mode"
                                           << "false";
        QTest::newRow("broken materials") << "B_material_data"
                                          << "[{oops"
                                          << "material_list"
                                          << R"("[]")";
        QTest::newRow("materials not objects") << "B_material_data"
                                               << "[1,2]"
                                               << "material_list"
                                               << R"("[]")";
        QTest::newRow("deep materials") << "B_material_data"
                                        << "[" + nested(300) + "]"
                                        << "material_list"
                                        << R"("[]")";
        QTest::newRow("broken works") << "B_atelier_works_data"
                                      << "{"
                                      << "work_list"
                                      << "[]";
        QTest::newRow("works not an array") << "B_atelier_works_data"
                                            << R"({"name":"x"})"
                                            << "work_list"
                                            << "[]";
        QTest::newRow("canvas as text") << "B_current_canvas"
                                        << "[]"
                                        << "canvas_state"
                                        << "[]";
    }

    void exportOfUnreadableValuesGivesAnImportablePack()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, member);
        QFETCH(QString, exported);
        // Stored as a plain string even for the canvas key, which normally holds a list.
        m_store.setString(key, text);
        const Json payload = exportedPayload();
        QCOMPARE(json::dumpQ(payload[member.toStdString()]), exported);

        // Re-reading the export and applying it to C shows that the defaults always form an
        // importable pack.
        const CS::ReadResult read = CS::readPack(CS::exportPack(m_store, "B").text.toUtf8());
        QVERIFY(read.ok());
        const CS::ApplyResult applied = CS::applyPack(m_store, "C", *read.pack);
        QVERIFY2(applied.ok, qPrintable(applied.error));
    }

    void tooDeepListEntriesAreLeftOut()
    {
        m_store.setStringList("B_current_canvas", {nested(CS::kMaxJsonDepth), nested(CS::kMaxJsonDepth + 1), "x"});
        // Only the entry one level past the limit is dropped; the entries before and after it keep
        // their order.
        QCOMPARE(exportedPayload()["canvas_state"], Json::array({nested(CS::kMaxJsonDepth).toStdString(), "x"}));
    }

    void exportName_data()
    {
        QTest::addColumn<QString>("settings"); // empty: none stored
        QTest::addColumn<QString>("name");
        // An absent settings value or one that cannot be read gives the default name, but readable
        // settings without an entry for B give NoName, and an empty entry stays empty.
        QTest::newRow("defaults") << ""
                                  << "音楽生成";
        QTest::newRow("renamed") << R"({"cartridgeNames":{"A":"x","B":"曲/作り"}})"
                                 << "曲/作り";
        QTest::newRow("renamed to empty") << R"({"cartridgeNames":{"B":""}})"
                                          << "";
        QTest::newRow("no name for B") << R"({"cartridgeNames":{"A":"x"}})"
                                       << "NoName";
        QTest::newRow("unreadable settings") << R"({"cartridgeNames":[1]})"
                                             << "音楽生成";
        QTest::newRow("not JSON") << "{"
                                  << "音楽生成";
    }

    void exportName()
    {
        QFETCH(QString, settings);
        QFETCH(QString, name);
        if (!settings.isEmpty())
            m_store.setString("global_settings_data", settings);
        QCOMPARE(CS::cartridgeName(m_store, "B"), name);
        const CS::ExportedPack pack = CS::exportPack(m_store, "B");
        // The same name feeds the subject and original_name in the metadata.
        QCOMPARE(pack.subject, "Lumivox_Pack_" + name);
        QCOMPARE(json::qs((*json::parse(pack.text))["metadata"]["original_name"].get<std::string>()), name);
    }

    void suggestedFileName_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "Lumivox_Pack_画像生成"
                               << "Lumivox_Pack_画像生成.json";
        // Path separators, reserved characters and control characters each become "_", and ".json"
        // is appended; the seven reserved characters after "L_" become seven more underscores.
        QTest::newRow("separators") << "Lumivox_Pack_a/b\\c"
                                    << "Lumivox_Pack_a_b_c.json";
        QTest::newRow("reserved") << "L_:*?\"<>|"
                                  << "L________.json";
        QTest::newRow("control") << "L_\n\t"
                                 << "L___.json";
    }

    void suggestedFileName()
    {
        QFETCH(QString, subject);
        QFETCH(QString, fileName);
        QCOMPARE(CS::suggestedFileName(subject), fileName);
    }

    // ---- round trip ----

    void exportThenImportIntoAnotherCartridge()
    {
        {
            // The controller is scoped so that it is gone before the other keys of A are written
            // directly.
            PuzzleController a(m_store);
            a.initApp();
            a.addTag(makePiece({"p1", "猫", "cat, fluffy", 0xFF112233u, true, 3, "A", Clock::LocalTime{5}}));
            // A quote in the name and a backslash in the spell check that escaping survives the
            // round trip.
            a.addTag(makePiece({"p2", "\"引用\"", "a\\b", 0xFF000000u, false, 1, "A", Clock::LocalTime{6}}));
        }
        m_store.setStringList("A_history_data", {R"([{"id":"h1","name":"前","spell":"before"}])"});
        m_store.setString("A_material_data",
                          R"([{"name":"背景","color":4286611584,"items":[{"l":"空","v":"sky","isDefault":false}],)"
                          R"("isDefault":false}])");
        m_store.setString("A_atelier_works_data",
                          R"([{"name":"LoRA","slotId":null,"sortOrder":1,"isDefault":true,"items":[]},)"
                          R"({"name":"私の","slotId":"G","sortOrder":1,"items":[{"l":"w","v":"x","memo":""}],)"
                          R"("isDefault":false}])");
        m_store.setBool("A_hide_default", true);
        m_store.setInt("A_theme_index", 5);
        m_store.setBool("A_is_dark_mode", true);
        // Taken before the import, to prove afterwards that A and the global keys are untouched.
        const StoreSnapshot before = snapshot(m_store);

        // Through a file, as the save dialog and the open dialog would pass it.
        const QString file = m_dir.filePath("pack.json");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(CS::exportPack(m_store, "A").text.toUtf8());
        }
        // Makes B the current cartridge, as when the user imports while B is open.
        m_store.setString("current_cartridge_id", "B");
        const CS::ReadResult read = CS::readPackFile(file);
        QVERIFY2(read.ok(), qPrintable(read.error));
        const CS::ApplyResult applied = CS::applyPack(m_store, "B", *read.pack);
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QCOMPARE(applied.notice(), QStringLiteral("✅ インポート完了！"));

        // Each imported B key must equal A's key, so the values arrive exactly as they were
        // stored.
        for (const char* suffix : {"current_canvas", "history_data", "material_data", "atelier_works_data",
                                   "hide_default", "theme_index", "is_dark_mode"})
            QVERIFY2(m_store.get(QStringLiteral("B_") + suffix) == m_store.get(QStringLiteral("A_") + suffix), suffix);
        // Cartridge A and the global theme are untouched; B's toy box is not part of a pack.
        for (const auto& [key, value] : before)
            QVERIFY2(m_store.get(key) == value, qPrintable(key));
        QVERIFY(!m_store.contains("current_theme_index"));
        QVERIFY(!m_store.contains("B_toybox_data"));
        // The file on disk holds the same data as memory after the import.
        QVERIFY(snapshotOnDisk(m_path) == snapshot(m_store));

        // B is current when b loads; the id is then switched to A before a loads, so each
        // controller reads its own cartridge.
        PuzzleController b(m_store);
        b.initApp();
        m_store.setString("current_cartridge_id", "A");
        PuzzleController a(m_store);
        a.initApp();
        QCOMPARE(b.cartridgeId(), QStringLiteral("B"));
        QCOMPARE(b.pieces().size(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(b.pieces()[i]->toJson(), a.pieces()[i]->toJson());
        QCOMPARE(b.history().size(), 1);
        QCOMPARE(b.history()[0][0]->spell, QStringLiteral("before"));
        QCOMPARE(b.categories(), a.categories());
        QCOMPARE(b.workFolders(), a.workFolders());
        // The pack's hide-default switch came along: the canvas hides the built-in folder, as the atelier does.
        QCOMPARE(b.workFolders().size(), size_t(1));
        QCOMPARE(b.workFolders()[0]["name"], Json("私の"));
    }

    void bomIsSkipped()
    {
        fillB(m_store);
        // A byte-order mark before an otherwise valid pack is skipped, and the import succeeds.
        const QByteArray bytes = "\xEF\xBB\xBF" + packWith(validPayload());
        QCOMPARE(importNotice(m_store, "B", bytes), QStringLiteral("✅ インポート完了！"));
        QCOMPARE(*m_store.getStringList("B_current_canvas"), QStringList({R"({"id":"new"})"}));
        QCOMPARE(*m_store.getString("B_atelier_works_data"), QStringLiteral(R"([{"name":"W","items":[]}])"));
        QCOMPARE(*m_store.getInt("B_theme_index"), 4);
        QCOMPARE(*m_store.getInt("current_theme_index"), 2);
    }

    void absentAndNullFields_data()
    {
        QTest::addColumn<bool>("null");
        QTest::newRow("absent") << false;
        QTest::newRow("null") << true;
    }

    // A payload without a single value restores nothing: it is refused before anything is written.
    void absentAndNullFields()
    {
        QFETCH(bool, null);
        fillB(m_store);
        // Both set to true, so that resetting them to the false default would show as a change
        // against the snapshot.
        m_store.setBool("B_hide_default", true);
        m_store.setBool("B_is_dark_mode", true);
        const StoreSnapshot before = snapshot(m_store);
        Json payload = Json::object();
        if (null)
            for (const char* field : {"theme_index", "is_dark_mode", "hide_default", "material_list", "work_list",
                                      "canvas_state", "history_data"})
                payload[field] = nullptr;
        const QString refusal = QStringLiteral(
            "❌ 読み込み失敗: このパックにはデータが入っていません（\"payload\" が空です）。何も変更していません。");
        QCOMPARE(importNotice(m_store, "B", packWith(payload)), refusal);
        // readPack alone refuses it too, not just the import notice path.
        QVERIFY(!CS::readPack(packWith(payload)).ok());
        // Applied without the check of the file, it is refused all the same.
        CS::CheckedPack pack;
        // Builds a CheckedPack by hand, which skips readPack, to show that applyPack makes the
        // same check itself.
        pack.metadata = Json{{"type", "Cartridge_Pack"}};
        pack.payload = payload;
        QVERIFY(!CS::applyPack(m_store, "B", pack).ok);
        QVERIFY(snapshot(m_store) == before);

        // One value is enough for the pack to count; the fields it lacks take their defaults.
        payload["theme_index"] = 3;
        QCOMPARE(importNotice(m_store, "B", packWith(payload)), QStringLiteral("✅ インポート完了！"));
        QCOMPARE(*m_store.getInt("B_theme_index"), 3);
        QCOMPARE(*m_store.getBool("B_is_dark_mode"), false);
        QCOMPARE(*m_store.getBool("B_hide_default"), false);
        for (const char* key : {"B_material_data", "B_atelier_works_data", "B_current_canvas", "B_history_data"})
            QVERIFY2(m_store.get(key) == before.at(key), key);
    }

    void emptyTextsAndLists()
    {
        fillB(m_store);
        // An empty material text is stored as an empty string, an empty work list as "[]", and an
        // empty canvas as an empty list.
        const Json payload{{"material_list", ""}, {"work_list", Json::array()}, {"canvas_state", Json::array()}};
        QCOMPARE(importNotice(m_store, "B", packWith(payload)), QStringLiteral("✅ インポート完了！"));
        QCOMPARE(*m_store.getString("B_material_data"), QString());
        QCOMPARE(*m_store.getString("B_atelier_works_data"), QStringLiteral("[]"));
        QCOMPARE(*m_store.getStringList("B_current_canvas"), QStringList());
    }

    // ---- the overwrite warning ----

    void warning_data()
    {
        // Each row gives the metadata members added after the type, and the name and date the
        // warning must show.
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        // The date is the text before the first T, or the whole text if there is none.
        QTest::newRow("exported pack") << QByteArray(
                                              R"("exported_at":"2024-05-06T07:08:09.123456","original_name":"曲")")
                                       << "曲"
                                       << "2024-05-06";
        QTest::newRow("no T") << QByteArray(R"("exported_at":"2024/05/06","original_name":"")") << ""
                              << "2024/05/06";
        QTest::newRow("two Ts") << QByteArray(R"("exported_at":"aTbTc","original_name":"x")") << "x"
                                << "a";
        // Absent or null members give NoName and an empty date; numbers are shown as their text.
        QTest::newRow("nothing") << QByteArray() << "NoName"
                                 << "";
        QTest::newRow("nulls") << QByteArray(R"("exported_at":null,"original_name":null)") << "NoName"
                               << "";
        QTest::newRow("numbers") << QByteArray(R"("exported_at":20240506,"original_name":7)") << "7"
                                 << "20240506";
    }

    void warning()
    {
        QFETCH(QByteArray, metadata);
        QFETCH(QString, name);
        QFETCH(QString, date);
        const QByteArray bytes =
            R"({"metadata":{"type":"Cartridge_Pack")" + (metadata.isEmpty() ? QByteArray() : "," + metadata) + "}}";
        const CS::ReadResult read = CS::readPack(bytes);
        QVERIFY2(read.ok(), qPrintable(read.error));
        // B is the cartridge that would be overwritten, and its id appears in the important text.
        const CS::OverwriteWarning w = CS::overwriteWarning(*read.pack, "B");
        QCOMPARE(w.name, name);
        QCOMPARE(w.date, date);
        QCOMPARE(w.nameLine(), QStringLiteral("名前: ") + name);
        QCOMPARE(w.dateLine(), QStringLiteral("日付: ") + date);
        QCOMPARE(w.importantText(),
                 QStringLiteral("【重要】\n現在選択中のカートリッジ（B）のデータは\nすべて消去され、上書きされます。"
                                "\n\nこの操作は取り消せません。実行しますか？"));
    }

    void fixedTexts()
    {
        // Texts that do not depend on any pack or cartridge.
        QCOMPARE(CS::OverwriteWarning::title(), QStringLiteral("⚠️ 危険：上書き警告"));
        QCOMPARE(CS::OverwriteWarning::heading(), QStringLiteral("読み込もうとしているデータ："));
        QCOMPARE(CS::OverwriteWarning::cancelText(), QStringLiteral("やめる"));
        QCOMPARE(CS::OverwriteWarning::acceptText(), QStringLiteral("承諾して上書き"));
        QCOMPARE(CS::successNotice(), QStringLiteral("✅ インポート完了！"));
        QCOMPARE(CS::failureNotice("x"), QStringLiteral("❌ 読み込み失敗: x"));
        QCOMPARE(CS::openFileFilter(), QStringLiteral("JSON (*.json);;すべてのファイル (*)"));
        QCOMPARE(CS::notPackError(),
                 QStringLiteral("Exception: このファイルはアトリエのカートリッジデータではありません。"));
    }
};

QTEST_GUILESS_MAIN(TestCartridgeShare)
#include "test_cartridge_share.moc"
