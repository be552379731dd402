#include "core/controllers/puzzle_controller.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

PiecePtr piece(const QString& id, bool locked = false, const QString& spell = QString())
{
    return makePiece({id, id, spell.isEmpty() ? id : spell, 0xFF112233u, locked, 0, "A", Clock::LocalTime{1}});
}

QString order(const PuzzleController& c)
{
    QStringList ids;
    for (const PiecePtr& p : c.pieces())
        ids << p->id;
    return ids.join(',');
}

QStringList storedIds(StorageService& s, const QString& key)
{
    QStringList ids;
    for (const QString& text : s.getStringList(key).value_or(QStringList()))
        ids << json::qs((*json::parse(text))["id"].get<std::string>());
    return ids;
}

} // namespace

class TestPuzzleController : public QObject {
    Q_OBJECT

    StorageService m_store;

    // A controller whose canvas holds the given pieces (saved, then loaded as a user would have them).
    void fill(PuzzleController& c, const QList<PiecePtr>& pieces)
    {
        for (const PiecePtr& p : pieces)
            c.addTag(p);
    }

private slots:
    void init()
    {
        QVERIFY(m_store.init(":memory:"));
        Clock::setSource(nullptr);
    }

    void firstStartOfA()
    {
        PuzzleController c(m_store);
        QSignalSpy spy(&c, &PuzzleController::changed);
        c.initApp();
        QVERIFY(spy.count() >= 1);
        QCOMPARE(c.cartridgeId(), QStringLiteral("A"));
        QCOMPARE(c.currentCartridgeName(), QStringLiteral("画像生成"));
        QCOMPARE(c.categories().size(), size_t(14));
        QCOMPARE(c.workFolders().size(), size_t(3));
        QCOMPARE(c.workFolders()[0]["name"].get<std::string>(), std::string("Positive (Style/Quality)"));
        QCOMPARE(c.workFolders()[0]["items"][0],
                 (Json{{"l", "High-End Masterpiece"}, {"v", "masterpiece, best quality, ultra-detailed"}}));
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
        QTest::newRow("B starts empty") << "B" << -1 << "" << 0 << 0;
        QTest::newRow("A defaults off") << "A" << 0 << "" << 0 << 0;
        QTest::newRow("broken text gives library for B") << "B" << -1 << "{oops" << 14 << 0;
        QTest::newRow("broken text, defaults off") << "A" << 0 << "[1" << 0 << 0;
        QTest::newRow("array of non-objects") << "A" << -1 << "[1,2]" << 14 << 3;
        QTest::newRow("stored categories") << "C" << -1 << R"([{"name":"x","color":1,"items":[]}])" << 1 << 0;
    }
    void libraryRules()
    {
        QFETCH(QString, cartridge);
        QFETCH(int, useDefault);
        QFETCH(QString, materials);
        m_store.setString("current_cartridge_id", cartridge);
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
            fill(c, {piece("a"), piece("b")});
            c.toggleSelection("item_x");
            c.switchCartridge("C");
            QCOMPARE(c.cartridgeId(), QStringLiteral("C"));
            QVERIFY(c.pieces().isEmpty());
            QVERIFY(c.categories().empty());
            QVERIFY(c.selectedIds().contains("item_x")); // selection survives a switch
            fill(c, {piece("c")});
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
        QCOMPARE(restarted.globalSettings().currentCartridgeId, QStringLiteral("A"));
        restarted.switchCartridge("A");
        QCOMPARE(order(restarted), QStringLiteral("item_A_a,item_A_b"));
    }

    void unknownCartridgeIdIsUsedAsItIs()
    {
        m_store.setString("current_cartridge_id", "Z");
        PuzzleController c(m_store);
        c.initApp();
        QCOMPARE(c.currentCartridgeName(), QStringLiteral("未定"));
        c.addTag(piece("p"));
        QVERIFY(m_store.get("Z_current_canvas"));
    }

    void unreadableEntriesAreSkipped()
    {
        const QString good1 = json::dumpQ(piece("g1")->toJson());
        const QString good2 = json::dumpQ(piece("g2")->toJson());
        m_store.setStringList("A_current_canvas", {good1, "not json", R"({"isLocked":"yes"})", "[1]", good2});
        m_store.setStringList("A_toybox_data", {good1, "{broken", R"({"sortOrder":1.5})", good2});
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
        QCOMPARE(m_store.getStringList("A_current_canvas")->size(), 3);
        QCOMPARE(m_store.getStringList("A_history_data")->size(), 2);
    }

    void toyBoxStoredAsArrayTextOrWrongKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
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
        QVERIFY(m_store.getStringList("A_toybox_data"));
    }

    void mistypedStoreValuesFallBack()
    {
        m_store.setInt("A_current_canvas", 1);
        m_store.setBool("A_material_data", true);
        m_store.setStringList("A_atelier_works_data", {"x"});
        m_store.setString("A_schema_version", "two");
        m_store.setInt("current_cartridge_id", 5);
        m_store.setInt("use_default_A", 0);
        m_store.setBool("global_settings_data", true);
        PuzzleController c(m_store);
        c.initApp();
        QCOMPARE(c.cartridgeId(), QStringLiteral("A"));
        QVERIFY(c.pieces().isEmpty());
        QCOMPARE(c.categories().size(), size_t(14));
        QVERIFY(c.workFolders().empty());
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

    void reorder_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("selectionKept");
        // a, b, c, d, e with b and d selected
        QTest::newRow("b onto e") << "onto"
                                  << "b"
                                  << "e"
                                  << "a,c,e,b,d" << false;
        QTest::newRow("b onto a") << "onto"
                                  << "b"
                                  << "a"
                                  << "a,b,d,c,e" << false;
        QTest::newRow("c onto a") << "onto"
                                  << "c"
                                  << "a"
                                  << "a,c,b,d,e" << false;
        QTest::newRow("b onto d (both selected)") << "onto"
                                                  << "b"
                                                  << "d"
                                                  << "a,b,c,d,e" << true;
        QTest::newRow("onto itself") << "onto"
                                     << "c"
                                     << "c"
                                     << "a,b,c,d,e" << true;
        QTest::newRow("onto vanished target") << "onto"
                                              << "c"
                                              << "zz"
                                              << "a,b,c,d,e" << true;
        QTest::newRow("unknown dragged") << "onto"
                                         << "zz"
                                         << "a"
                                         << "a,b,c,d,e" << true;
        QTest::newRow("b to start") << "zero"
                                    << "b"
                                    << ""
                                    << "b,d,a,c,e" << false;
        QTest::newRow("e to start") << "zero"
                                    << "e"
                                    << ""
                                    << "e,a,b,c,d" << false;
        QTest::newRow("b to end") << "end"
                                  << "b"
                                  << ""
                                  << "a,c,e,b,d" << false;
        QTest::newRow("e to end") << "end"
                                  << "e"
                                  << ""
                                  << "a,b,c,d,e" << false;
        QTest::newRow("c to end") << "end"
                                  << "c"
                                  << ""
                                  << "a,b,d,e,c" << false;
    }
    void reorder()
    {
        QFETCH(QString, op);
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        PuzzleController c(m_store);
        c.initApp();
        // d is locked: a locked piece still moves with its selection.
        fill(c, {piece("a"), piece("b"), piece("c"), piece("d", true), piece("e")});
        c.toggleSelection("b");
        c.toggleSelection("d");
        QSignalSpy spy(&c, &PuzzleController::changed);
        if (op == "onto")
            c.handleMultiReorder(target, dragged);
        else if (op == "zero")
            c.handleMultiReorderAtZero(dragged);
        else
            c.moveToEnd(dragged);
        QCOMPARE(order(c), expected);
        QTEST(c.selectedIds().size() == 2, "selectionKept");
        if (spy.count() > 0)
            QCOMPARE(storedIds(m_store, "A_current_canvas").join(','), expected);
    }

    void lockSelectDragDelete()
    {
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("a"), piece("b"), piece("c")});
        const PiecePtr b = c.pieces()[1];
        c.toggleSelection("b");
        c.toggleLock(b);
        QVERIFY(c.pieces()[1]->isLocked);
        QVERIFY(c.pieces()[1] != b); // replaced by a copy
        QVERIFY(!b->isLocked);
        QVERIFY(c.selectedIds().contains("b"));
        c.toggleLock(b); // no longer on the canvas: nothing
        QVERIFY(c.pieces()[1]->isLocked);
        c.toggleSelection("c");
        c.setDragging("b", true);
        QCOMPARE(c.draggingIds(), QSet<QString>({"b", "c"}));
        c.setDragging("b", false);
        QVERIFY(c.draggingIds().isEmpty());
        c.setDragging("a", true);
        QCOMPARE(c.draggingIds(), QSet<QString>({"a"}));
        c.deleteTag(1); // locked pieces can be deleted one by one
        c.deleteTag(7);
        c.deleteTag(-1);
        QCOMPARE(order(c), QStringLiteral("a,c"));
        QCOMPARE(c.selectedIds().size(), 2);
    }

    void batchLock_data()
    {
        QTest::addColumn<QList<bool>>("locks");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("notice");
        QTest::newRow("one locked unlocks all")
            << QList<bool>{true, false, false} << false << "選択アイテムを解除しました";
        QTest::newRow("none locked locks all") << QList<bool>{false, false} << true << "選択アイテムをロックしました";
    }
    void batchLock()
    {
        QFETCH(QList<bool>, locks);
        QFETCH(bool, result);
        PuzzleController c(m_store);
        c.initApp();
        QList<PiecePtr> all;
        for (int i = 0; i < locks.size(); ++i)
            all << piece(QString::number(i), locks[i]);
        all << piece("other");
        fill(c, all);
        for (int i = 0; i < locks.size(); ++i)
            c.toggleSelection(QString::number(i));
        QTEST(c._handleBatchLock(), "notice");
        for (int i = 0; i < locks.size(); ++i)
            QCOMPARE(c.pieces()[i]->isLocked, result);
        QVERIFY(!c.pieces().last()->isLocked);
        QVERIFY(c.selectedIds().isEmpty());
        QCOMPARE(c._handleBatchLock(), QString()); // nothing selected
    }

    void batchDelete()
    {
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("a"), piece("b", true), piece("c"), piece("d")});
        c.toggleSelection("a");
        c.toggleSelection("b");
        c.toggleSelection("c");
        QCOMPARE(c._handleBatchDelete(), QStringLiteral("選択アイテムを消去しました"));
        QCOMPARE(order(c), QStringLiteral("b,d"));
        QVERIFY(c.selectedIds().isEmpty());
        c.toggleSelection("b");
        QCOMPARE(c._handleBatchDelete(), QStringLiteral("ロックされたピースは消去できません"));
        QCOMPARE(order(c), QStringLiteral("b,d"));
        QVERIFY(c.selectedIds().contains("b"));
    }

    void allClear()
    {
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("a", true), piece("b")});
        c.toggleSelection("a");
        QVERIFY(!c._handleAllClear()); // asks first
        QCOMPARE(c.pieces().size(), 2);
        QCOMPARE(c._confirmAllClear(false), QStringLiteral("キャンバスを浄化しました"));
        QVERIFY(c.pieces().isEmpty());
        QVERIFY(c.selectedIds().contains("a"));
        QVERIFY(!m_store.get("skip_delete_confirm"));
        fill(c, {piece("x", true)});
        c._confirmAllClear(true);
        QCOMPARE(*m_store.getBool("skip_delete_confirm"), true);
        fill(c, {piece("y")});
        QCOMPARE(c._handleAllClear().value_or(""), QStringLiteral("キャンバスを浄化しました"));
        QVERIFY(c.pieces().isEmpty());
        QVERIFY(m_store.getStringList("A_current_canvas")->isEmpty());
    }

    void gacha_data()
    {
        QTest::addColumn<QString>("materials");
        QTest::addColumn<double>("count");
        QTest::addColumn<int>("locked");
        QTest::addColumn<int>("expected");
        const QString three = R"([{"name":"c","color":4278190335,"items":[{"l":"1","v":"one"},{"l":"2","v":"two"}]},)"
                              R"({"name":"d","color":"red","items":[{"l":"3","v":"three"}]}])";
        QTest::newRow("library, 6 with two locked") << "" << 6.0 << 2 << 6;
        QTest::newRow("6.9 needs 6") << "" << 6.9 << 0 << 6;
        QTest::newRow("15") << "" << 15.0 << 0 << 15;
        QTest::newRow("more locked than count") << "" << 3.0 << 4 << 4;
        QTest::newRow("small pool adds all of it") << three << 10.0 << 1 << 4;
        QTest::newRow("empty pool") << "[]" << 6.0 << 1 << 1;
    }
    void gacha()
    {
        QFETCH(QString, materials);
        QFETCH(double, count);
        QFETCH(int, locked);
        if (!materials.isEmpty())
            m_store.setString("A_material_data", materials);
        Clock::setSource([] { return qint64(777); });
        PuzzleController c(m_store);
        c.initApp();
        c.setRandomSeed(42);
        QList<PiecePtr> start;
        for (int i = 0; i < locked; ++i)
            start << piece("L" + QString::number(i), true);
        start << piece("free1") << piece("free2");
        fill(c, start);
        c.toggleSelection("free1");
        c.updateGachaCount(count);
        c.rollGacha();
        QTEST(int(c.pieces().size()), "expected");
        for (int i = 0; i < locked; ++i)
            QCOMPARE(c.pieces()[i]->id, "L" + QString::number(i));
        for (int i = locked; i < c.pieces().size(); ++i) {
            const PiecePtr& p = c.pieces()[i];
            QCOMPARE(p->id, QStringLiteral("gacha_777_%1").arg(i - locked));
            QVERIFY(!p->isLocked);
            QCOMPARE(p->sortOrder, 0);
            QVERIFY(!p->spell.isEmpty());
            if (!materials.isEmpty())
                QCOMPARE(p->colorValue, p->spell == "three" ? 0xFF9E9E9Eu : 0xFF0000FFu);
        }
        QVERIFY(c.selectedIds().contains("free1"));
    }

    void gachaIsShuffled()
    {
        PuzzleController c(m_store);
        c.initApp();
        c.updateGachaCount(15);
        QSet<QString> firsts;
        for (quint64 seed = 1; seed <= 8; ++seed) {
            c.setRandomSeed(seed);
            c.rollGacha();
            firsts.insert(c.pieces().first()->spell);
        }
        QVERIFY(firsts.size() > 1);
    }

    // Every material is equally likely at every place, and one roll never draws a material twice.
    void gachaDrawsUniformlyWithoutRepeats()
    {
        QString items;
        for (int i = 0; i < 20; ++i)
            items += QStringLiteral(R"(%1{"l":"%2","v":"spell %2"})").arg(i ? "," : "").arg(i);
        m_store.setString("A_material_data", QStringLiteral(R"([{"name":"c","color":1,"items":[%1]}])").arg(items));
        PuzzleController c(m_store);
        c.initApp();
        c.updateGachaCount(15);
        QHash<QString, int> firsts;
        QHash<QString, int> lasts;
        for (quint64 seed = 1; seed <= 2000; ++seed) {
            c.setRandomSeed(seed);
            c.rollGacha();
            QSet<QString> spells;
            for (const PiecePtr& p : c.pieces())
                spells.insert(p->spell);
            QCOMPARE(spells.size(), 15);
            ++firsts[c.pieces().first()->spell];
            ++lasts[c.pieces().last()->spell];
        }
        // 100 expected each; the seeds are fixed, so this is not left to chance.
        QCOMPARE(firsts.size(), 20);
        QCOMPARE(lasts.size(), 20);
        for (const int n : firsts)
            QVERIFY2(n > 60 && n < 140, qPrintable(QString::number(n)));
        for (const int n : lasts)
            QVERIFY2(n > 60 && n < 140, qPrintable(QString::number(n)));
    }

    void knownSpells_data()
    {
        QTest::addColumn<QString>("spell");
        QTest::addColumn<bool>("known");
        QTest::newRow("library spell") << "masterpiece" << true;
        QTest::newRow("library spell with blanks") << "  masterpiece　" << true;
        QTest::newRow("case counts") << "Masterpiece" << false;
        QTest::newRow("all blanks") << "   " << true;
        QTest::newRow("work v") << "lowres, bad anatomy" << true;
        QTest::newRow("work spell without v") << "from spell" << true;
        QTest::newRow("work spell hidden by v") << "hidden" << false;
        QTest::newRow("toy box") << "boxed" << true;
        QTest::newRow("toy box trailing blank not trimmed") << "padded" << false;
        QTest::newRow("unknown") << "something new" << false;
    }
    void knownSpells()
    {
        QFETCH(QString, spell);
        m_store.setString("A_atelier_works_data",
                          R"([{"name":"f","items":[{"l":"w","v":"lowres, bad anatomy"},{"l":"s","spell":"from spell"},)"
                          R"({"l":"h","v":"other","spell":"hidden"}]}])");
        m_store.setStringList("A_toybox_data", {R"({"id":"1","spell":"boxed"})", R"({"id":"2","spell":"padded "})"});
        PuzzleController c(m_store);
        c.initApp();
        QTEST(c._checkIsKnown(spell), "known");
    }

    void addTagCaptures()
    {
        Clock::setSource([] { return qint64(555); });
        m_store.setStringList("A_toybox_data", {R"({"id":"1","spell":"padded "})"});
        PuzzleController c(m_store);
        c.initApp();
        const PiecePtr fresh = piece("drag_1", false, "brand new");
        c.addTag(fresh);
        QCOMPARE(c.pieces().last(), fresh); // the same object
        QCOMPARE(c.toyBox().size(), 2);
        const PiecePtr captured = c.toyBox().last();
        QCOMPARE(captured->id, QStringLiteral("auto_555"));
        QCOMPARE(captured->spell, QStringLiteral("brand new"));
        QCOMPARE(captured->colorValue, 0xFFFF9800u);
        QCOMPARE(captured->sortOrder, 0);
        c.addTag(piece("drag_2", false, "brand new")); // known through the toy box now
        c.addTag(piece("drag_3", false, "cat"));       // in the library
        c.addTag(piece("drag_4", false, "padded"));    // the stored spell has a trailing blank
        c.addTag(piece("drag_5", false, "   "));
        QCOMPARE(c.toyBox().size(), 3);
        QCOMPARE(c.toyBox().last()->spell, QStringLiteral("padded"));
        QCOMPARE(storedIds(m_store, "A_toybox_data").size(), 3);
    }

    void expandWork_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("captured");
        QTest::newRow("blanks and empty part") << R"({"v":"  cat , , new thing,dog ,,  "})"
                                               << "cat|new thing|dog" << 1;
        QTest::newRow("spell member") << R"({"spell":"x, y"})"
                                      << "x|y" << 2;
        QTest::newRow("v hides spell") << R"({"v":"cat","spell":"x"})"
                                       << "cat" << 0;
        QTest::newRow("empty spell") << R"({"v":""})"
                                     << "" << 0;
        QTest::newRow("no spell") << R"({"l":"w"})"
                                  << "" << 0;
        QTest::newRow("repeated unknown part captured once") << R"({"v":"zz, zz"})"
                                                             << "zz|zz" << 1;
        QTest::newRow("all known") << R"({"v":"masterpiece, best quality"})"
                                   << "masterpiece|best quality" << 0;
    }
    void expandWork()
    {
        QFETCH(QString, work);
        QFETCH(QString, expected);
        Clock::setSource([] { return qint64(900); });
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("locked", true, "cat")});
        const int before = int(c.toyBox().size());
        c.expandWorkWithCapture(*json::parse(work));
        QStringList spells;
        for (int i = 0; i < c.pieces().size(); ++i) {
            const PiecePtr& p = c.pieces()[i];
            spells << p->spell;
            QCOMPARE(p->name, p->spell);
            QCOMPARE(p->id, QStringLiteral("work_900_%1").arg(i));
            QCOMPARE(p->colorValue, 0xFF607D8Bu);
        }
        QCOMPARE(spells.join('|'), expected);
        QTEST(int(c.toyBox().size()) - before, "captured");
        for (int i = before; i < c.toyBox().size(); ++i)
            QVERIFY(c.toyBox()[i]->id.startsWith("auto_cap_900_"));
    }

    void syncRereadsAtelierData()
    {
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("a", false, "unknown one")});
        QCOMPARE(c.toyBox().size(), 1);
        m_store.setString("A_material_data", R"([{"name":"only","color":1,"items":[]}])");
        m_store.setString("A_toybox_data", "not json"); // unreadable: the toy box stays
        c.syncData();
        QCOMPARE(c.categories().size(), size_t(1));
        QCOMPARE(c.toyBox().size(), 1);
        m_store.setStringList("A_toybox_data", {R"({"id":"tb_1","l":"x","v":"y","color":5})", "bad"});
        c.syncData();
        QCOMPARE(c.toyBox().size(), 1);
        QCOMPARE(c.toyBox().first()->id, QStringLiteral("item_A_tb_1"));
        QCOMPARE(order(c), QStringLiteral("a"));
    }

    void anotherWritersToyBoxIsTakenOver()
    {
        PuzzleController c(m_store);
        c.initApp();
        QSignalSpy spy(&c, &PuzzleController::changed);
        m_store.setStringList("A_toybox_data", {R"({"id":"tb_9","l":"x","v":"y"})"});
        QObject other;
        m_store.announce({"A_toybox_data"}, &other);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(c.toyBox().size(), 1);
        m_store.announce({"B_toybox_data"}, &other); // another cartridge: ignored
        QCOMPARE(spy.count(), 1);
    }

    void generatedPrompt()
    {
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("x"), makePiece({"e", "e", "", 0, false, 0, "A", {}}), piece("y")});
        QCOMPARE(c.generatedPrompt(), QStringLiteral("x, , y"));
    }
};

QTEST_GUILESS_MAIN(TestPuzzleController)
#include "test_puzzle_controller.moc"
