/*
 * Qt tests for PuzzleController, run against an in-memory store from MemoryStoreFixture. init
 * opens a fresh store before each slot and cleanup closes it. Each test seeds store keys first,
 * then builds a controller and calls initApp. Keys for a cartridge carry its id as a prefix
 * ("A_current_canvas", "A_toybox_data", "A_material_data" and so on), beside the global keys
 * current_cartridge_id and global_settings_data. The tests check that loading falls back on
 * unreadable or mistyped values, that saves go under the current cartridge's prefix, that the
 * stored lists match the pieces after every kind of edit, and when the changed signal fires.
 */
#include "core/controllers/puzzle_controller.h"
#include "core/controllers/canvas_undo.h"
#include "support/core/puzzle_helpers.h"
#include "support/core/store_helpers.h"

#include <QSignalSpy>
#include <QtTest>

// Loading and saving the canvas of a cartridge, the settings, the cartridge switch, and rereading
// what the atelier stored.
class TestPuzzleController : public QObject, protected MemoryStoreFixture {
    Q_OBJECT

private slots:
    // Every slot starts from an empty store, so no test sees another's keys; opening must succeed.
    void init() { QVERIFY(openStore()); }
    void cleanup() { closeStore(); }

    // With an empty store, initApp starts in cartridge A with its default name, the 14-category
    // library and three initial folders, and stamps schema version 2.
    void firstStartOfA()
    {
        PuzzleController c(m_store);
        QSignalSpy spy(&c, &PuzzleController::changed);
        c.initApp();
        // Only at least one emission is required, since initApp may emit changed more than once.
        QVERIFY(spy.count() >= 1);
        QCOMPARE(c.cartridgeId(), QStringLiteral("A"));
        QCOMPARE(c.currentCartridgeName(), QStringLiteral("画像生成"));
        QCOMPARE(c.categories().size(), size_t(14));
        QCOMPARE(c.workFolders().size(), size_t(3));
        // The initial folders as the atelier makes them, in the atelier's order.
        QCOMPARE(c.workFolders()[2]["name"].get<std::string>(), std::string("Positive (Style/Quality)"));
        QCOMPARE(c.workFolders()[0]["name"].get<std::string>(), std::string("LoRA"));
        QCOMPARE(c.workFolders()[2]["items"][0]["l"], Json("High-End Masterpiece"));
        QCOMPARE(c.workFolders()[2]["items"][0]["v"], Json("masterpiece, best quality, ultra-detailed"));
        QCOMPARE(c.workFolders()[2]["isDefault"], Json(true));
        QCOMPARE(*m_store.getInt("A_schema_version"), 2);
        QVERIFY(c.pieces().isEmpty());
    }

    void libraryRules_data()
    {
        QTest::addColumn<QString>("cartridge");
        QTest::addColumn<int>("useDefault"); // -1 absent
        QTest::addColumn<QString>("materials");
        QTest::addColumn<int>("categories");
        QTest::addColumn<int>("folders");
        // Without stored materials, B gets no library, and A gets none once its use_default flag
        // is off.
        QTest::newRow("B starts empty") << "B" << -1 << "" << 0 << 0;
        QTest::newRow("A defaults off") << "A" << 0 << "" << 0 << 0;
        // Material text that does not parse falls back to the 14-category library, even for B,
        // unless use_default is off.
        QTest::newRow("broken text gives library for B") << "B" << -1 << "{oops" << 14 << 0;
        QTest::newRow("broken text, defaults off") << "A" << 0 << "[1" << 0 << 0;
        // An array holding no objects also falls back to the library, and A then gets its three
        // folders too.
        QTest::newRow("array of non-objects") << "A" << -1 << "[1,2]" << 14 << 3;
        // A readable array of category objects is used as stored, and then no folders are made.
        QTest::newRow("stored categories") << "C" << -1 << R"([{"name":"x","color":1,"items":[]}])" << 1 << 0;
    }
    void libraryRules()
    {
        QFETCH(QString, cartridge);
        QFETCH(int, useDefault);
        QFETCH(QString, materials);
        m_store.setString("current_cartridge_id", cartridge);
        // A value of -1 leaves the use_default key unset, so the controller's own default applies.
        if (useDefault >= 0)
            m_store.setBool("use_default_" + cartridge, useDefault);
        if (!materials.isEmpty())
            m_store.setString(cartridge + "_material_data", materials);
        PuzzleController c(m_store);
        c.initApp();
        QTEST(int(c.categories().size()), "categories");
        QTEST(int(c.workFolders().size()), "folders");
    }

    void settings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("nameA");
        QTest::addColumn<QString>("nameB");
        QTest::addColumn<int>("urls");
        QTest::newRow("absent") << ""
                                << "画像生成"
                                << "音楽生成" << 3;
        QTest::newRow("custom names, no urls") << R"({"cartridgeNames":{"A":"絵","B":"歌"}})"
                                               << "絵"
                                               << "歌" << 0;
        QTest::newRow("only A named") << R"({"cartridgeNames":{"A":"絵"},"externalUrls":["u"]})"
                                      << "絵"
                                      << "未定" << 1;
        // One field of the wrong type makes the whole record fall back to the defaults, including
        // the valid "A" name beside it.
        QTest::newRow("number id fails") << R"({"currentCartridgeId":3,"cartridgeNames":{"A":"x"}})"
                                         << "画像生成"
                                         << "音楽生成" << 3;
        QTest::newRow("array names fail") << R"({"cartridgeNames":["x"]})"
                                          << "画像生成"
                                          << "音楽生成" << 3;
        QTest::newRow("number name fails") << R"({"cartridgeNames":{"A":1}})"
                                           << "画像生成"
                                           << "音楽生成" << 3;
        QTest::newRow("not json") << "{{"
                                  << "画像生成"
                                  << "音楽生成" << 3;
        QTest::newRow("array") << "[]"
                               << "画像生成"
                               << "音楽生成" << 3;
    }
    void settings()
    {
        QFETCH(QString, stored);
        QFETCH(QString, nameB);
        if (!stored.isEmpty())
            m_store.setString("global_settings_data", stored);
        PuzzleController c(m_store);
        c.initApp();
        QTEST(c.currentCartridgeName(), "nameA");
        QCOMPARE(c.globalSettings().nameOf("B").value_or("未定"), nameB);
        QTEST(int(c.globalSettings().externalUrls.size()), "urls");
        // The stored text is left as it was until a rename.
        QCOMPARE(m_store.getString("global_settings_data").value_or(""), stored);
    }

    void renameWritesWholeRecord()
    {
        m_store.setString("global_settings_data", R"({"currentCartridgeId":"B","cartridgeNames":{"A":"x"}})");
        PuzzleController c(m_store);
        c.initApp();
        QSignalSpy spy(&c, &PuzzleController::changed);
        // Even an empty name is stored. The whole record is written again, with externalUrls added
        // as an empty array, and changed is emitted exactly once.
        c.updateCartridgeName("B", "");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(*m_store.getString("global_settings_data"),
                 QStringLiteral(R"({"currentCartridgeId":"B","cartridgeNames":{"A":"x","B":""},"externalUrls":[]})"));
    }

    void switchingSavesAndLoadsUnderTheRightPrefix()
    {
        {
            PuzzleController c(m_store);
            c.initApp();
            // fill and piece come from the helper headers; here the canvas holds "a" and "b" in
            // cartridge A.
            fill(c, {piece("a"), piece("b")});
            c.toggleSelection("item_x");
            // The switch saves A's canvas under the A_ prefix and loads C's, which is empty and
            // has no categories.
            c.switchCartridge("C");
            QCOMPARE(c.cartridgeId(), QStringLiteral("C"));
            QVERIFY(c.pieces().isEmpty());
            QVERIFY(c.categories().empty());
            QVERIFY(c.selectedIds().contains("item_x")); // selection survives a switch
            fill(c, {piece("c")});
            // After the switch, saves go under C_, while A's stored canvas stays as it was saved.
            QCOMPARE(storedIds(m_store, "C_current_canvas"), QStringList({"c"}));
            QCOMPARE(storedIds(m_store, "A_current_canvas"), QStringList({"a", "b"}));
            // Switching to the cartridge in use writes nothing.
            m_store.remove("C_current_canvas");
            c.switchCartridge("C");
            QVERIFY(!m_store.get("C_current_canvas"));
            QCOMPARE(order(c), QStringLiteral("c"));
        }
        // A restart starts in the cartridge last switched to; ids gain the reader's prefix.
        PuzzleController restarted(m_store);
        restarted.initApp();
        QCOMPARE(restarted.cartridgeId(), QStringLiteral("C"));
        // The restart follows current_cartridge_id, while globalSettings().currentCartridgeId
        // still reads "A", so the two are kept apart.
        QCOMPARE(restarted.globalSettings().currentCartridgeId, QStringLiteral("A"));
        restarted.switchCartridge("A");
        // Pieces read from the store get "item_" and the cartridge id added in front of their
        // stored id.
        QCOMPARE(order(restarted), QStringLiteral("item_A_a,item_A_b"));
    }

    // An id that no cartridge name covers shows the fallback name, and its canvas is still saved
    // under its own "Z_" prefix.
    void unknownCartridgeIdIsUsedAsItIs()
    {
        m_store.setString("current_cartridge_id", "Z");
        PuzzleController c(m_store);
        c.initApp();
        QCOMPARE(c.currentCartridgeName(), QStringLiteral("未定"));
        c.addTag(piece("p"));
        QVERIFY(m_store.get("Z_current_canvas"));
    }

    void unreadableEntriesAreSkipped_data()
    {
        QTest::addColumn<bool>("asText");
        QTest::newRow("lists in memory") << false;
        // As a list read from the file or written by a save is kept: its stored text, undecoded.
        QTest::newRow("lists kept as their text") << true;
    }
    void unreadableEntriesAreSkipped()
    {
        QFETCH(bool, asText);
        // Stores a list either as a string list or as its JSON text, so both forms go through the
        // same loader.
        const auto setList = [&](const QString& key, const QStringList& list) {
            if (asText)
                m_store.setStringListText(key, json::dumpStrings(list));
            else
                m_store.setStringList(key, list);
        };
        const QString good1 = json::dumpQ(piece("g1")->toJson());
        const QString good2 = json::dumpQ(piece("g2")->toJson());
        // Only good1 and good2 decode; the entries that are not JSON, have a wrong-typed field, or
        // are not objects are skipped one by one.
        setList("A_current_canvas", {good1, "not json", R"({"isLocked":"yes"})", "[1]", good2});
        setList("A_toybox_data", {good1, "{broken", R"({"sortOrder":1.5})", good2});
        // Each history entry is a JSON array of pieces; "[1,2]" and "oops" are skipped, which
        // leaves two entries, the first holding two pieces.
        m_store.setStringList("A_history_data", {"[" + good1 + "," + good2 + "]", "[1,2]", "oops", "[" + good2 + "]"});
        PuzzleController c(m_store);
        c.initApp();
        QCOMPARE(order(c), QStringLiteral("item_A_g1,item_A_g2"));
        QCOMPARE(c.toyBox().size(), 2);
        QCOMPARE(c.history().size(), 2);
        QCOMPARE(c.history()[0].size(), 2);
        // Stored values are replaced only at the next save.
        QCOMPARE(m_store.getStringList("A_current_canvas")->size(), 5);
        c.addTag(piece("n"));
        // The save writes what was loaded plus the new piece, two plus one, and the history key is
        // rewritten with its two readable entries.
        QCOMPARE(m_store.getStringList("A_current_canvas")->size(), 3);
        QCOMPARE(m_store.getStringList("A_history_data")->size(), 2);
    }

    void toyBoxStoredAsArrayTextOrWrongKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // Toy box data stored as one JSON text is read as an array: two good entries give two
        // toys, but one bad entry drops the whole array.
        QTest::newRow("array text") << 0 << R"([{"id":"x","spell":"s"},{"l":"y","v":"t"}])" << 2;
        QTest::newRow("array text, one bad") << 0 << R"([{"id":"x"},{"isLocked":1}])" << 0;
        QTest::newRow("object text") << 0 << R"({"id":"x"})" << 0;
        QTest::newRow("integer") << 1 << "" << 0;
    }
    void toyBoxStoredAsArrayTextOrWrongKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        if (kind == 0)
            m_store.setString("A_toybox_data", text);
        else
            m_store.setInt("A_toybox_data", 5);
        PuzzleController c(m_store);
        c.initApp();
        QTEST(int(c.toyBox().size()), "count");
        c.saveAllData();
        // Whatever kind the key held, a save leaves it as a string list.
        QVERIFY(m_store.getStringList("A_toybox_data"));
    }

    // Each key holds a value of the wrong type, and every one falls back as if it were absent.
    void mistypedStoreValuesFallBack()
    {
        m_store.setInt("A_current_canvas", 1);
        m_store.setBool("A_material_data", true);
        m_store.setStringList("A_atelier_works_data", {"x"});
        m_store.setString("A_schema_version", "two");
        m_store.setInt("current_cartridge_id", 5);
        // An integer 0 is not read as a false flag, so A still gets the 14-category library.
        m_store.setInt("use_default_A", 0);
        m_store.setBool("global_settings_data", true);
        PuzzleController c(m_store);
        c.initApp();
        QCOMPARE(c.cartridgeId(), QStringLiteral("A"));
        QVERIFY(c.pieces().isEmpty());
        QCOMPARE(c.categories().size(), size_t(14));
        QVERIFY(c.workFolders().empty());
        // The text schema version is replaced by the integer 2.
        QCOMPARE(*m_store.getInt("A_schema_version"), 2);
    }

    void migrationStamp()
    {
        m_store.setInt("A_schema_version", 1);
        m_store.setStringList("A_current_canvas",
                              {R"({"id":"old","l":"旧","v":"old spell","color":4278255360,"locked":true})"});
        PuzzleController c(m_store);
        c.initApp();
        QCOMPARE(*m_store.getInt("A_schema_version"), 2);
        // Old pieces are not rewritten by the migration itself.
        QVERIFY(m_store.getStringList("A_current_canvas")->first().startsWith("{\"id\":\"old\""));
        const PiecePtr p = c.pieces().first();
        QCOMPARE(p->id, QStringLiteral("item_A_old"));
        QCOMPARE(p->name, QStringLiteral("旧"));
        QVERIFY(p->isLocked);
        QCOMPARE(p->colorValue, 0xFF00FF00u);
    }

    void syncRereadsAtelierData()
    {
        PuzzleController c(m_store);
        c.initApp();
        // The piece's unknown spell puts one entry into the toy box, as the next check requires.
        fill(c, {piece("a", false, "unknown one")});
        QCOMPARE(c.toyBox().size(), 1);
        m_store.setString("A_material_data", R"([{"name":"only","color":1,"items":[]}])");
        m_store.setString("A_toybox_data", "not json"); // unreadable: the toy box stays
        // syncData rereads the material data, giving one category; the toy box text does not
        // parse, so the current toy box is kept.
        c.syncData();
        QCOMPARE(c.categories().size(), size_t(1));
        QCOMPARE(c.toyBox().size(), 1);
        // Of a list with one readable entry and one unreadable one, only the readable entry is
        // kept, with its id prefixed.
        m_store.setStringList("A_toybox_data", {R"({"id":"tb_1","l":"x","v":"y","color":5})", "bad"});
        c.syncData();
        QCOMPARE(c.toyBox().size(), 1);
        QCOMPARE(c.toyBox().first()->id, QStringLiteral("item_A_tb_1"));
        // Syncing leaves the canvas as it was.
        QCOMPARE(order(c), QStringLiteral("a"));
    }

    // The stored canvas keeps each piece's entry from the save before: a piece changed in place
    // (a batch lock, an undo) or replaced must be written as it is now, never as it was.
    void storedCanvasFollowsEveryEdit()
    {
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("a"), piece("b"), piece("c"), piece("d")});
        // Compares both stored lists with each piece's current JSON text in order; the label names
        // the failing step in the report.
        auto expectStored = [&](const char* after) {
            QStringList texts;
            for (const PiecePtr& p : c.pieces())
                texts << p->toJsonText();
            QVERIFY2(m_store.getStringList("A_current_canvas") == texts, after);
            QStringList toyBox;
            for (const PiecePtr& p : c.toyBox())
                toyBox << p->toJsonText();
            QVERIFY2(m_store.getStringList("A_toybox_data") == toyBox, after);
        };
        expectStored("fill");
        c.toggleSelection("b");
        c.toggleSelection("c");
        // Locks the selected "b" and "c" in place, without replacing the pieces.
        c._handleBatchLock();
        QVERIFY(c.pieces()[1]->isLocked);
        expectStored("a batch lock in place");
        c.canvasUndo().undo();
        QVERIFY(!c.pieces()[1]->isLocked);
        expectStored("its undo, in place");
        c.canvasUndo().redo();
        expectStored("its redo");
        QVERIFY(c.editPiece("a", QStringLiteral("新"), QStringLiteral("new spell")));
        expectStored("an edit");
        c.moveToLane("d", true, PuzzleController::LanePlace::end);
        expectStored("a move to the other lane");
        c.deleteTag(0);
        c.addTag(piece("e", false, "unknown spell"));
        expectStored("a deletion and an addition");
        const qsizetype toys = c.toyBox().size();
        // The spell holds quotes, a backslash, non-ASCII characters and an unknown part; the test
        // requires three new toys.
        c.expandWorkWithCapture(Json{{"v", "\"quoted\" part, back\\slash, 絵文字🎲, unknown spell"}});
        QCOMPARE(c.toyBox().size(), toys + 3);
        expectStored("an expansion that captures its unknown parts");
        // Undoing the expansion must restore the toy box as well as the canvas.
        c.canvasUndo().undo();
        expectStored("its undo, with the toy box as it was");
        // Many pieces come and go, more than are kept for pieces that left: what is kept for them, and
        // dropping it, never reaches the store.
        for (int round = 0; round < 1100; ++round) {
            c.addTag(piece(QStringLiteral("r%1").arg(round), false, QStringLiteral("unknown spell")));
            c.deleteTag(int(c.pieces().size()) - 1);
        }
        expectStored("pieces that came and went");
        // A new controller on the same store must rebuild the same number of pieces and the same
        // positive and negative prompts.
        PuzzleController reread(m_store);
        reread.initApp();
        QCOMPARE(reread.pieces().size(), c.pieces().size());
        QCOMPARE(reread.generatedPrompt(), c.generatedPrompt());
        QCOMPARE(reread.negativePrompt(), c.negativePrompt());
    }

    void anotherWritersToyBoxIsTakenOver()
    {
        PuzzleController c(m_store);
        c.initApp();
        QSignalSpy spy(&c, &PuzzleController::changed);
        QObject other;
        {
            // While the scope lives, writes count as coming from another object, which the
            // controller reacts to.
            const StorageService::WriterScope writer(m_store, &other);
            m_store.setStringList("A_toybox_data", {R"({"id":"tb_9","l":"x","v":"y"})"});
        }
        // The controller takes over that toy box and emits changed once.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(c.toyBox().size(), 1);
        m_store.setStringList("B_toybox_data", {R"({"id":"tb_8","l":"x","v":"z"})"}); // another cartridge: ignored
        QCOMPARE(spy.count(), 1);
        // Its own writes are not read back.
        c.addTag(makePiece({"drag_1", "n", "unknown", 0xFF000000u, false, 0, "A", Clock::LocalTime::now()}));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(c.toyBox().size(), 2);
    }
};

// Runs the slots with a non-GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPuzzleController)
#include "test_puzzle_controller.moc"
