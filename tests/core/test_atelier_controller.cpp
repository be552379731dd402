/*
 * Drives AtelierController against the store opened by the fixture for each test. The tests check
 * what init() seeds and reads, how each list falls back on unreadable records, and how edits,
 * reorders and resets reach the store. They also check how the studio slots feed the prompt, the
 * history and the favorites. Further tests cover the background load, rereading writes that
 * another writer announces, and a save requested while a save is still announcing. Fusion is
 * tested through fusion::fuse and fusion::chimeraRecord directly.
 */
#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_fusion.h"
#include "core/controllers/atelier_undo.h"
#include "core/models/clock.h"
#include "support/core/atelier_fixtures.h"
#include "support/core/json_records.h"

#include <QSignalSpy>
#include <QTest>

// Loading, saving and resetting a cartridge's atelier, its containers, and the studio lists.
class TestAtelierController : public QObject, protected AtelierStoreFixture {
    Q_OBJECT

private slots:
    // openStore must succeed before any test body runs; cleanup closes the store after each test.
    void init() { QVERIFY(openStore()); }
    void cleanup() { closeStore(); }

    // With nothing stored, cartridge A is chosen and seeded with 14 library categories. Every
    // category and every item is flagged default, and no item carries a memo.
    void firstStartOfA()
    {
        AtelierController c(*m_store);
        c.init();
        QCOMPARE(c.currentCartridgeId(), QStringLiteral("A"));
        QCOMPARE(c.categories().size(), size_t(14));
        // Item counts per category in seeded order; together they make 198 items.
        const QList<int> counts{20, 12, 9, 10, 13, 15, 12, 15, 24, 12, 23, 14, 9, 10};
        for (int i = 0; i < 14; ++i) {
            const Json& category = c.categories()[i];
            QCOMPARE(int(category["items"].size()), counts[i]);
            QVERIFY(category["isDefault"] == Json(true));
            for (const Json& item : category["items"]) {
                QVERIFY(item["isDefault"] == Json(true));
                QVERIFY(!item.contains("memo"));
            }
        }
        QCOMPARE(json::toText(c.categories()[0]["name"]), QStringLiteral("画風"));
        QCOMPARE(json::dumpQ(c.categories()[0]["color"]), QStringLiteral("4283256064"));
        // The seeded folders come back sorted by name: "L" < "N" < "P".
        QCOMPARE(namesOf(c.workFolders()), QStringList({"LoRA", "Negative (Protect)", "Positive (Style/Quality)"}));
        // The exact dump pins the member order, the null slotId and the memo of the one seeded
        // item.
        QCOMPARE(
            json::dumpQ(c.workFolders()[2]),
            QStringLiteral(R"x({"name":"Positive (Style/Quality)","slotId":null,"sortOrder":1,"isDefault":true,)x"
                           R"x("items":[{"l":"High-End Masterpiece","v":"masterpiece, best quality, ultra-detailed",)x"
                           R"x("memo":"詰め合わせ","isDefault":true}]})x"));
        QVERIFY(c.workFolders()[0]["items"].empty());
        // The first start writes schema version 2 for the cartridge it seeded.
        QCOMPARE(m_store->getInt(QStringLiteral("A_schema_version")), std::optional<qint64>(2));
        // The selection starts on the first category and the first folder.
        QCOMPARE(c.selectedCategoryIndex(), std::optional<int>(0));
        QCOMPARE(c.selectedFolderIndex(), std::optional<int>(0));
        QCOMPARE(c.currentCategoryName(), QStringLiteral("画風"));
        QVERIFY(c.toyBox().empty());
        QVERIFY(c.chimeraHistory().empty());
    }

    // The start-up's load parses a large library on a worker and takes the result as init() would.
    // A load asked for meanwhile takes the parse over, and the worker's end loads nothing again.
    void initInBackground_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what happens while the worker parses
        QTest::newRow("nothing") << "";
        // A synchronous load during the parse, then an edit, so the edit is the only undoable
        // step.
        QTest::newRow("a load, then an edit") << "init";
        QTest::newRow("a switch to an empty cartridge, then an edit") << "switch";
        QTest::newRow("another writer's toy box") << "toy box";
        QTest::newRow("the atelier screen shown") << "shown";
    }
    // The 6000 items make a library for which isParsing() is still true right after
    // initInBackground(). Each row then interferes in its own way before the test waits for the
    // worker.
    void initInBackground()
    {
        QFETCH(QString, meanwhile);
        Json items = Json::array();
        for (int i = 0; i < 6000; ++i)
            items.push_back(
                Json{{"l", "素材 " + std::to_string(i)}, {"v", "a rather long spell number " + std::to_string(i)}});
        const Json big = Json::array({Json{{"name", "大きな分類"}, {"color", 4283256064u}, {"items", items}}});
        put(QStringLiteral("A_material_data"), json::dumpQ(big));
        put(QStringLiteral("current_cartridge_id"), QStringLiteral("A"));

        AtelierController c(*m_store);
        c.initInBackground();
        QVERIFY(c.isParsing());
        // Until the parse is taken over, the controller exposes no categories.
        QVERIFY(c.categories().empty());
        QStringList expected{QStringLiteral("大きな分類")};
        // A write to A's toy box by another writer ends parsing at once and yields the whole load,
        // toy box included.
        if (meanwhile == QLatin1String("toy box")) {
            // Read whole, with everything else the load reads, not as a follow of one key.
            m_store->setStringList(QStringLiteral("A_toybox_data"), {R"({"id":"t","l":"箱","v":"boxed"})"});
            QVERIFY(!c.isParsing());
            QCOMPARE(c.toyBox().size(), size_t(1));
        } else if (meanwhile == QLatin1String("shown")) {
            // finishInit takes the parse result at once instead of waiting for the worker's end.
            c.finishInit();
            QVERIFY(!c.isParsing());
            QCOMPARE(namesOf(c.categories()), expected);
        } else if (!meanwhile.isEmpty()) {
            // For "switch" the current cartridge becomes B before the load, so the edit lands on
            // an empty B.
            if (meanwhile == QLatin1String("switch"))
                put(QStringLiteral("current_cartridge_id"), QStringLiteral("B"));
            c.init();
            QVERIFY(!c.isParsing());
            c.addCategoryData(Json{{"name", "追加"}, {"color", 1}});
            // B holds only the new category; A keeps the parsed one ahead of the new one.
            expected = meanwhile == QLatin1String("switch")
                           ? QStringList{QStringLiteral("追加")}
                           : QStringList{QStringLiteral("大きな分類"), QStringLiteral("追加")};
        }
        // QTRY_VERIFY polls until the worker has finished.
        QTRY_VERIFY(!c.isParsing());
        // The worker's end, if still to come, is delivered and loads nothing again.
        QTest::qWait(50);
        QCOMPARE(namesOf(c.categories()), expected);
        // The new category on B has no items; the parsed one keeps all 6000.
        QCOMPARE(c.categories()[0]["items"].size(), meanwhile == QLatin1String("switch") ? size_t(0) : size_t(6000));
        // Only the rows that called addCategoryData leave a step to undo. A load, whether from the
        // worker or from init(), pushes none.
        QCOMPARE(c.atelierUndo().canUndo(), meanwhile == QLatin1String("init") || meanwhile == QLatin1String("switch"));
        // A second controller reading the store must see exactly the categories this one holds.
        AtelierController reread(*m_store);
        reread.init();
        QCOMPARE(reread.categories(), c.categories());
    }

    // Cartridge B is not seeded and starts empty. It still gets its own schema version, while A's
    // is never written.
    void firstStartOfB()
    {
        put(QStringLiteral("current_cartridge_id"), QStringLiteral("B"));
        AtelierController c(*m_store);
        c.init();
        QCOMPARE(c.currentCartridgeId(), QStringLiteral("B"));
        QVERIFY(c.categories().empty());
        QVERIFY(c.workFolders().empty());
        QCOMPARE(m_store->getInt(QStringLiteral("B_schema_version")), std::optional<qint64>(2));
        // Only the current cartridge's schema key is touched.
        QVERIFY(!m_store->contains(QStringLiteral("A_schema_version")));
        QVERIFY(c.currentItems().empty());
        QCOMPARE(c.currentCategoryName(), QString());
    }

    // Either switch empties both lists on the first start of A.
    void defaultSwitches_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("value");
        QTest::addColumn<int>("categories");
        QTest::addColumn<int>("folders");
        QTest::newRow("use-default off") << "use_default_A" << false << 0 << 0;
        // The initial works are made when none are stored, and hidden like every built-in record.
        QTest::newRow("hide-default on") << "A_hide_default" << true << 0 << 0;
    }
    // Sets the one switch, then checks both list sizes after the first load.
    void defaultSwitches()
    {
        QFETCH(QString, key);
        QFETCH(bool, value);
        m_store->setBool(key, value);
        AtelierController c(*m_store);
        c.init();
        QFETCH(int, categories);
        QFETCH(int, folders);
        QCOMPARE(int(c.categories().size()), categories);
        QCOMPARE(int(c.workFolders().size()), folders);
    }

    void nameFilter_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("folders");
        // With defaults on every stored record stays: categories in stored order, folders sorted
        // by name.
        QTest::newRow("defaults on") << QString() << QStringList({"背景", "自作", "色"})
                                     << QStringList({"LoRA", "Mine"});
        // Either switch leaves only 自作 and Mine.
        QTest::newRow("use-default off") << "use_default_A" << QStringList({"自作"}) << QStringList({"Mine"});
        QTest::newRow("hide-default on") << "A_hide_default" << QStringList({"自作"}) << QStringList({"Mine"});
    }
    void nameFilter()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, folders);
        // use_default_A takes effect when false and A_hide_default when true; an empty key sets
        // neither.
        if (key == QLatin1String("use_default_A"))
            m_store->setBool(key, false);
        else if (!key.isEmpty())
            m_store->setBool(key, true);
        // Filtered by name alone: a user category named like a library one goes too.
        put(QStringLiteral("A_material_data"),
            QStringLiteral(R"([{"name":"背景","color":1,"items":[],"isDefault":false},)"
                           R"({"name":"自作","color":2,"items":[],"isDefault":false},)"
                           R"({"name":"色","color":3,"items":[],"isDefault":true}])"));
        put(QStringLiteral("A_atelier_works_data"),
            QStringLiteral(R"([{"name":"Mine","items":[]},{"name":"LoRA","items":[],"isDefault":false}])"));
        AtelierController c(*m_store);
        c.init();
        QCOMPARE(namesOf(c.categories()), categories);
        QCOMPARE(namesOf(c.workFolders()), folders);
    }

    void foldersSortByUtf16CodeUnits()
    {
        // U+1D49C is a surrogate pair (D835 DC9C) and so sorts before U+FF61; a missing name counts as "".
        put(QStringLiteral("A_atelier_works_data"),
            QStringLiteral(R"([{"name":"b"},{"name":"｡"},{"name":"B"},{"name":"𝒜"},{"name":"a"},{"items":[]}])"));
        AtelierController c(*m_store);
        c.init();
        // "B" (0x42) sorts before "a" (0x61), so upper case comes first, and the nameless folder
        // leads as "".
        QCOMPARE(namesOf(c.workFolders()), QStringList({"", "B", "a", "b", "𝒜", "｡"}));
    }

    void toyBoxReaderSkipsOnlyUnreadableEntries()
    {
        // The first entry carries every alias: name wins over l, spell wins over v and content,
        // and colorValue becomes color. The other members are dropped.
        m_store->setStringList(
            QStringLiteral("A_toybox_data"),
            {QStringLiteral(R"({"id":"item_A_1","name":"犬","l":"x","spell":"dog","v":"y","content":"z",)"
                            R"("colorValue":4294901760,"isLocked":true,"sortOrder":3,"slotId":"A",)"
                            R"("createdAt":"2024-01-02T03:04:05.000"})"),
             QStringLiteral("not json {"),
             QStringLiteral(R"({"id":"tb_5","l":"猫","v":"cat","color":4278190335,"isDefault":false})"),
             QStringLiteral("[1,2]"), QStringLiteral(R"({"id":42,"content":"sky","color":"red"})"),
             QStringLiteral("{}")});
        AtelierController c(*m_store);
        c.init();
        // A missing label becomes the same placeholder in both entries, and a missing spell
        // becomes an empty v.
        const QString expected =
            QStringLiteral(R"([{"id":"item_A_1","l":"犬","v":"dog","color":4294901760,"isDefault":false},)"
                           R"({"id":"tb_5","l":"猫","v":"cat","color":4278190335,"isDefault":false},)"
                           R"({"id":"42","l":"無題","v":"sky","color":4286611584,"isDefault":false},)"
                           R"({"id":"","l":"無題","v":"","color":4286611584,"isDefault":false}])");
        QCOMPARE(dumpList(c.toyBox()), expected);
        // A stored toy box does not stop the library seeding of A's categories.
        QCOMPARE(c.categories().size(), size_t(14));

        // The next save keeps the good entries and drops only the unreadable ones.
        c.saveAll();
        // The save stores one JSON text per entry, so joining them into one array must reproduce
        // the normalised list.
        QStringList texts = m_store->getStringList(QStringLiteral("A_toybox_data")).value();
        QCOMPARE(QStringLiteral("[") + texts.join(QLatin1Char(',')) + QStringLiteral("]"), expected);
    }

    // One stored text holding a whole array is read too; its non-object element 5 is skipped and
    // the rest normalised.
    void toyBoxReaderAcceptsOneArrayText()
    {
        put(QStringLiteral("A_toybox_data"), QStringLiteral(R"([{"name":"a","spell":"x"},5])"));
        AtelierController c(*m_store);
        c.init();
        QCOMPARE(dumpList(c.toyBox()),
                 QStringLiteral(R"([{"id":"","l":"a","v":"x","color":4286611584,"isDefault":false}])"));
    }

    // Every key holds the wrong type or unparsable JSON. Each read falls back on its own instead
    // of failing the load.
    void unreadableValuesFallBack()
    {
        // A number where the cartridge id is expected falls back to A.
        m_store->setInt(QStringLiteral("current_cartridge_id"), 3);
        m_store->setString(QStringLiteral("use_default_A"), QStringLiteral("false"));
        m_store->setString(QStringLiteral("studio_history"), QStringLiteral("x"));
        m_store->setString(QStringLiteral("A_schema_version"), QStringLiteral("2"));
        put(QStringLiteral("A_material_data"), QStringLiteral("not json"));
        // A works record that is an object rather than an array gives no folders.
        put(QStringLiteral("A_atelier_works_data"), QStringLiteral(R"({"name":"x"})"));
        // Unlike the toy box, the chimera history is dropped whole when one element is not an
        // object.
        put(QStringLiteral("A_chimera_history_data"), QStringLiteral(R"([{"l":"ok"},1])"));
        m_store->setInt(QStringLiteral("A_toybox_data"), 7);
        AtelierController c(*m_store);
        c.init();
        QCOMPARE(c.currentCartridgeId(), QStringLiteral("A"));
        // A corrupt record is not reseeded; each list falls back on its own.
        QVERIFY(c.categories().empty());
        QVERIFY(c.workFolders().empty());
        QVERIFY(c.chimeraHistory().empty());
        QVERIFY(c.toyBox().empty());
        QVERIFY(c.studioHistory().isEmpty());
        // The schema version stored as text afterwards reads back as the integer 2.
        QCOMPARE(m_store->getInt(QStringLiteral("A_schema_version")), std::optional<qint64>(2));
    }

    // Cartridge B with two categories, a folder, a toy box entry, a chimera and the hide switch,
    // so the reset has something to remove in each place.
    void resetCurrentCartridge()
    {
        useCartridgeB(QStringLiteral(R"([{"name":"a","items":[{"l":"x","v":"x"}]},{"name":"b","items":[]}])"),
                      QStringLiteral(R"([{"name":"f","items":[]}])"));
        m_store->setStringList(QStringLiteral("B_toybox_data"), {QStringLiteral(R"({"v":"t"})")});
        put(QStringLiteral("B_chimera_history_data"), QStringLiteral(R"([{"l":"c"}])"));
        m_store->setBool(QStringLiteral("B_hide_default"), false);
        AtelierController c(*m_store);
        c.init();
        // A non-zero category and a picked item let the reset show that it returns the selection
        // to 0 and clears the picks.
        c.selectCategory(1);
        c.toggleItemSelection(0);
        QCOMPARE(c.toyBox().size(), size_t(1));

        c.resetCurrentCartridge();
        for (const char* suffix : {"material_data", "atelier_works_data", "toybox_data", "chimera_history_data"})
            QVERIFY2(!m_store->contains(QStringLiteral("B_") + QLatin1String(suffix)), suffix);
        // The reset deletes the four data keys but keeps the schema version, so the next load does
        // not treat the cartridge as new.
        QVERIFY(m_store->contains(QStringLiteral("B_schema_version")));
        // A reset returns to the first start, where nothing is hidden.
        QVERIFY(!m_store->contains(QStringLiteral("B_hide_default")));
        QVERIFY(c.categories().empty() && c.workFolders().empty() && c.toyBox().empty() && c.chimeraHistory().empty());
        QCOMPARE(c.selectedCategoryIndex(), std::optional<int>(0));
        QCOMPARE(c.selectedFolderIndex(), std::optional<int>(0));
        QVERIFY(c.selectedMaterialIndices().empty());

        // Cartridge A comes back seeded.
        put(QStringLiteral("current_cartridge_id"), QStringLiteral("A"));
        put(QStringLiteral("A_material_data"), QStringLiteral(R"([{"name":"mine","items":[]}])"));
        // init() on the same controller switches it to A and reads the one stored category.
        c.init();
        QCOMPARE(c.categories().size(), size_t(1));
        c.resetCurrentCartridge();
        // Resetting A reseeds the 14 library categories and the 3 folders instead of leaving it
        // empty.
        QCOMPARE(c.categories().size(), size_t(14));
        QCOMPARE(c.workFolders().size(), size_t(3));
    }

    // A move removes the row first, then inserts it. A new index above the old one counts the
    // removed row, so 0 to 3 lands a at index 2 and 0 to 5 at the end.
    void reorderList_data()
    {
        QTest::addColumn<int>("oldIndex");
        QTest::addColumn<int>("newIndex");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("0 to 3") << 0 << 3 << QStringList({"b", "c", "a", "d", "P"});
        QTest::newRow("3 to 0") << 3 << 0 << QStringList({"d", "a", "b", "c", "P"});
        QTest::newRow("0 to end") << 0 << 5 << QStringList({"b", "c", "d", "P", "a"});
        // P is flagged isDefault and stays put, though other rows may be moved past it, as "0 to
        // end" shows.
        QTest::newRow("protected") << 4 << 0 << QStringList({"a", "b", "c", "d", "P"});
        // An old index past the end changes nothing.
        QTest::newRow("outside") << 5 << 0 << QStringList({"a", "b", "c", "d", "P"});
    }
    void reorderList()
    {
        QFETCH(int, oldIndex);
        QFETCH(int, newIndex);
        QFETCH(QStringList, expected);
        useCartridgeB(QStringLiteral(R"([{"name":"a"},{"name":"b"},{"name":"c"},{"name":"d"},)"
                                     R"({"name":"P","isDefault":true}])"));
        AtelierController c(*m_store);
        c.init();
        c.reorderList(oldIndex, newIndex);
        QCOMPARE(namesOf(c.categories()), expected);
        // The stored record has the new order too, so a reorder is saved at once.
        QCOMPARE(namesOf(*json::parse(stored(QStringLiteral("B_material_data")))), expected);
    }

    void containers()
    {
        AtelierController c(*m_store);
        c.init();
        QSignalSpy spy(&c, &AtelierController::changed);
        // The seeded category at 0 refuses update and delete, and 14 is past the end, so none of
        // the three calls emits changed.
        c.updateCategory(0, record(QStringLiteral(R"({"name":"x"})")));
        c.deleteCategory(0);
        c.deleteCategory(14);
        QCOMPARE(spy.count(), 0);

        // A new category gets a fallback color, an empty items list and isDefault false.
        // isWhiteText false is not stored, and the new category becomes the selection.
        c.addCategoryData(record(QStringLiteral(R"({"name":"新","isWhiteText":false})")));
        QCOMPARE(json::dumpQ(c.categories()[14]),
                 QStringLiteral(R"({"name":"新","color":4288585374,"items":[],"isDefault":false})"));
        QCOMPARE(c.selectedCategoryIndex(), std::optional<int>(14));
        // An update keeps the items and the isDefault flag, takes the new name and color, and
        // stores isWhiteText true after them.
        c.updateCategory(14, record(QStringLiteral(R"({"color":1,"isWhiteText":true,"name":"改"})")));
        QCOMPARE(json::dumpQ(c.categories()[14]),
                 QStringLiteral(R"({"name":"改","color":1,"items":[],"isDefault":false,"isWhiteText":true})"));
        // Deleting the selected category moves the selection back to 0.
        c.deleteCategory(14);
        QCOMPARE(c.categories().size(), size_t(14));
        QCOMPARE(c.selectedCategoryIndex(), std::optional<int>(0));

        // In works mode a new folder is sorted into place by name and selected. Alpha goes first;
        // Mid lands at index 2, after Alpha and LoRA.
        c.setMode(AtelierMode::works);
        c.addCategoryData(record(QStringLiteral(R"({"name":"Alpha"})")));
        QCOMPARE(namesOf(c.workFolders()).first(), QStringLiteral("Alpha"));
        QCOMPARE(c.selectedFolderIndex(), std::optional<int>(0));
        // A new folder gets the slotId and sortOrder shown here, before its items.
        QCOMPARE(json::dumpQ(c.workFolders()[0]),
                 QStringLiteral(R"({"name":"Alpha","slotId":"G","sortOrder":1,"items":[],"isDefault":false})"));
        c.addCategoryData(record(QStringLiteral(R"({"name":"Mid"})")));
        QCOMPARE(c.selectedFolderIndex(), std::optional<int>(2));
        QCOMPARE(c.currentCategoryName(), QStringLiteral("Mid"));
    }

    // Deleting the only category leaves no selection, and an item then has nowhere to go, so
    // addItemData fails.
    void deleteOnlyCategoryLeavesNoSelection()
    {
        useCartridgeB(QStringLiteral(R"([{"name":"only","items":[]}])"));
        AtelierController c(*m_store);
        c.init();
        c.deleteCategory(0);
        QVERIFY(c.categories().empty());
        QCOMPARE(c.selectedCategoryIndex(), std::nullopt);
        QVERIFY(!c.addItemData(record(QStringLiteral(R"({"l":"x"})"))));
    }

    // Sixteen additions keep the newest 15, oldest first. Entry 1 is dropped, the list runs from 2
    // to 16, and the store holds the same 15.
    void chimeraHistoryKeepsFifteen()
    {
        AtelierController c(*m_store);
        c.init();
        for (int i = 1; i <= 16; ++i)
            c.addChimera(Json{{"l", std::to_string(i)}});
        QCOMPARE(c.chimeraHistory().size(), size_t(15));
        QCOMPARE(json::toText(c.chimeraHistory().front()["l"]), QStringLiteral("2"));
        QCOMPARE(json::toText(c.chimeraHistory().back()["l"]), QStringLiteral("16"));
        QCOMPARE(json::parse(stored(QStringLiteral("A_chimera_history_data")))->size(), size_t(15));
    }

    // Slider s gives A the weight 1 − s and B the weight s. A weight keeps at least one decimal,
    // so 0 prints as 0.0, and at most two.
    void fuseMaterials_data()
    {
        QTest::addColumn<double>("slider");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("memo");
        QTest::newRow("0.5") << 0.5 << R"({"v":"a"})"
                             << R"({"v":"b"})"
                             << "(a : 0.5), (b : 0.5)"
                             << "Weight: A=0.5 / B=0.5";
        QTest::newRow("1.0") << 1.0 << R"({"v":"a"})"
                             << R"({"v":"b"})"
                             << "(a : 0.0), (b : 1.0)"
                             << "Weight: A=0.0 / B=1.0";
        QTest::newRow("0.3") << 0.3 << R"({"v":"red"})"
                             << R"({"v":"blue"})"
                             << "(red : 0.7), (blue : 0.3)"
                             << "Weight: A=0.7 / B=0.3";
        // 0.125 and 0.875 are exact halves as doubles and round away from zero to 0.13 and 0.88.
        QTest::newRow("0.125 rounds half away") << 0.125 << R"({"v":"a"})"
                                                << R"({"v":"b"})"
                                                << "(a : 0.88), (b : 0.13)"
                                                << "Weight: A=0.88 / B=0.13";
        // As doubles, 0.015 and 1 − 0.015 lie just below their halves, so they round down to 0.01
        // and 0.98.
        QTest::newRow("0.015 judged exactly") << 0.015 << R"({"v":"a"})"
                                              << R"({"v":"b"})"
                                              << "(a : 0.98), (b : 0.01)"
                                              << "Weight: A=0.98 / B=0.01";
        // A has no spell, so its part is empty; B's spell is read from the spell member.
        QTest::newRow("empty spell, spell member") << 0.5 << R"({"l":"x"})"
                                                   << R"({"spell":"b"})"
                                                   << "( : 0.5), (b : 0.5)"
                                                   << "Weight: A=0.5 / B=0.5";
    }
    void fuseMaterials()
    {
        QFETCH(double, slider);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, text);
        QFETCH(QString, memo);
        // fuse builds the weighted text and the memo. chimeraRecord then wraps them with an id
        // from the clock, the given name untrimmed and a fixed color.
        const fusion::Result r = fusion::fuse(record(a), record(b), slider);
        QCOMPARE(r.text, text);
        QCOMPARE(r.memo, memo);

        // A fixed clock makes the id chimera_77.
        Clock::setSource([] { return qint64(77); });
        Json expected = Json::object();
        expected["id"] = "chimera_77";
        expected["l"] = " 名 ";
        expected["v"] = text.toStdString();
        expected["color"] = 4288423856u;
        expected["memo"] = memo.toStdString();
        QCOMPARE(json::dumpQ(fusion::chimeraRecord(r, QStringLiteral(" 名 "))), json::dumpQ(expected));
    }

    void fullPrompt()
    {
        AtelierController c(*m_store);
        // Without init() and with no slot filled, the prompt is empty.
        QCOMPARE(c.fullPrompt(), QString());
        c.updateStudioSlot(0, record(QStringLiteral(R"({"v":"a"})")));
        c.updateStudioSlot(3, record(QStringLiteral(R"({"v":"x","spell":"b"})")));
        c.updateStudioSlot(7, record(QStringLiteral(R"({"v":"ignored"})")));
        // Only indices 0 to 6 are slots, seven in all as the history snapshots show; 7 and -1
        // change nothing.
        c.updateStudioSlot(-1, record(QStringLiteral(R"({"v":"ignored"})")));
        // Slot 3's spell wins over its v, and unset slots are skipped.
        QCOMPARE(c.fullPrompt(), QStringLiteral("a, b"));
        c.updateStudioSlot(1, record(QStringLiteral(R"({"l":"no spell"})")));
        // A filled slot without a spell still adds an empty part, unlike an unset slot.
        QCOMPARE(c.combinedPositive(), QStringLiteral("a, , b"));
        QCOMPARE(c.combinedNegative(), QString());
        // Passing nullopt clears the slot, so it drops out of the prompt again.
        c.updateStudioSlot(1, std::nullopt);
        QCOMPARE(c.fullPrompt(), QStringLiteral("a, b"));
    }

    // A snapshot of all seven slots is added only when some slot is filled and it differs from the
    // newest entry. The list keeps at most 20, newest first.
    void historySuppressesRepeatsAndKeepsTwenty()
    {
        AtelierController c(*m_store);
        c.init();
        c.addToHistory(); // all slots empty
        QVERIFY(c.studioHistory().isEmpty());

        c.updateStudioSlot(0, record(QStringLiteral(R"({"l":"猫","v":"cat"})")));
        // A snapshot is a JSON array of the seven slots, with null where a slot is unset.
        const QString a = QStringLiteral(R"([{"l":"猫","v":"cat"},null,null,null,null,null,null])");
        c.addToHistory();
        c.addToHistory();
        QCOMPARE(c.studioHistory(), QStringList({a}));
        c.updateStudioSlot(6, record(QStringLiteral(R"({"v":"b"})")));
        c.addToHistory();
        c.updateStudioSlot(6, std::nullopt);
        // Only the newest entry counts as a repeat, so coming back to a state seen two steps
        // earlier adds it again.
        c.addToHistory();
        QCOMPARE(c.studioHistory().size(), 3);
        QCOMPARE(c.studioHistory().first(), a);
        QCOMPARE(c.studioHistory().last(), a);

        for (int i = 0; i < 25; ++i) {
            c.updateStudioSlot(2, Json{{"v", std::to_string(i)}});
            c.addToHistory();
        }
        // After 25 more distinct snapshots the oldest are dropped at 20, and the one with v 24 is
        // first.
        QCOMPARE(c.studioHistory().size(), 20);
        QVERIFY(c.studioHistory().first().contains(QLatin1String(R"("v":"24")")));
        // Each addition is saved, so the store holds the same list.
        QCOMPARE(m_store->getStringList(QStringLiteral("studio_history")),
                 std::optional<QStringList>(c.studioHistory()));
    }

    // Favorites refuse an empty studio, a duplicate and a 21st entry. New favorites go in front,
    // so the first one saved ends up last.
    void favorites()
    {
        AtelierController c(*m_store);
        c.init();
        QVERIFY(!c.saveToFavorites()); // nothing to save
        c.updateStudioSlot(0, record(QStringLiteral(R"({"v":"x"})")));
        QVERIFY(c.saveToFavorites());
        QVERIFY(!c.saveToFavorites()); // duplicate
        for (int i = 0; i < 19; ++i) {
            c.updateStudioSlot(1, Json{{"v", std::to_string(i)}});
            QVERIFY(c.saveToFavorites());
        }
        QCOMPARE(c.studioFavorites().size(), 20);
        c.updateStudioSlot(1, record(QStringLiteral(R"({"v":"new"})")));
        QSignalSpy spy(&c, &AtelierController::changed);
        // The refusal at 20 leaves the list and the store as they were and emits no changed.
        QVERIFY(!c.saveToFavorites()); // full
        QCOMPARE(spy.count(), 0);
        QCOMPARE(c.studioFavorites().last(), QStringLiteral(R"([{"v":"x"},null,null,null,null,null,null])"));
        QCOMPARE(m_store->getStringList(QStringLiteral("studio_favorites")),
                 std::optional<QStringList>(c.studioFavorites()));

        // A fresh controller reads back the same favorites in the same order.
        AtelierController reloaded(*m_store);
        reloaded.init();
        QCOMPARE(reloaded.studioFavorites(), c.studioFavorites());
    }

    // The listener runs inside the first save's written announcement, while isSaving() is true,
    // and adds to the toy box. The controller then saves again once the first save ends, so both
    // the chimera and the late entry reach the store.
    void saveRequestedDuringSaveIsNotLost()
    {
        AtelierController c(*m_store);
        c.init();
        int announcements = 0;
        // A listener that changes the atelier while its save is still announcing.
        connect(m_store->events(), &StoreEvents::written, this, [&](const QStringList&, const QObject* writer) {
            // Only the first announcement from this controller triggers the late edit, so the
            // second save does not start a third.
            if (writer == &c && ++announcements == 1) {
                QVERIFY(c.isSaving());
                c.addToToyBox(record(QStringLiteral(R"({"v":"late"})")));
            }
        });
        c.addChimera(record(QStringLiteral(R"({"l":"c"})")));
        QVERIFY(!c.isSaving());
        // Two announcements: the chimera's save, then the one for the edit made meanwhile.
        QCOMPARE(announcements, 2);
        QCOMPARE(m_store->getStringList(QStringLiteral("A_toybox_data"))->size(), 1);
        QCOMPARE(stored(QStringLiteral("A_chimera_history_data")), QStringLiteral(R"([{"l":"c"}])"));
    }

    void rereadsWhatAnotherWriterAnnounces()
    {
        AtelierController c(*m_store);
        c.init();
        QObject other;
        QSignalSpy spy(&c, &AtelierController::changed);

        {
            // Its own writes and those of another cartridge are not read back.
            const StorageService::WriterScope writer(*m_store, &c);
            m_store->setStringList(QStringLiteral("B_toybox_data"), {QStringLiteral(R"({"id":"q"})")});
            m_store->setStringList(QStringLiteral("A_toybox_data"),
                                   {QStringLiteral(R"({"id":"p","name":"n","spell":"s"})")});
        }
        QCOMPARE(spy.count(), 0);
        QVERIFY(c.toyBox().empty());

        {
            const StorageService::WriterScope writer(*m_store, &other);
            // Both writes happen in one transaction and lead to a single changed.
            StorageService::Transaction transaction(*m_store);
            m_store->setStringList(QStringLiteral("A_toybox_data"),
                                   {QStringLiteral(R"({"id":"p","name":"n","spell":"s"})"), QString()});
            // The works list is written as a single string and sorted by name on reading: LoRA, a,
            // z.
            m_store->setString(QStringLiteral("A_atelier_works_data"),
                               QStringLiteral(R"([{"name":"z"},{"name":"LoRA","isDefault":true},{"name":"a"}])"));
        }
        QCOMPARE(spy.count(), 1);
        QCOMPARE(dumpList(c.toyBox()),
                 QStringLiteral(R"([{"id":"p","l":"n","v":"s","color":4286611584,"isDefault":false}])"));
        QCOMPARE(namesOf(c.workFolders()), QStringList({"LoRA", "a", "z"}));

        // Its next save keeps what the other writer stored.
        c.addChimera(record(QStringLiteral(R"({"l":"c"})")));
        // The save writes back the three folders and the one toy box entry read from the other
        // writer, not the state before the reread.
        QCOMPARE(json::parse(stored(QStringLiteral("A_atelier_works_data")))->size(), size_t(3));
        QCOMPARE(m_store->getStringList(QStringLiteral("A_toybox_data"))->size(), 1);
    }

    // Edits in both modes are saved as they happen, so a second controller's init() reproduces
    // every list exactly.
    void reloadGivesTheSavedState()
    {
        AtelierController c(*m_store);
        c.init();
        c.addCategoryData(record(QStringLiteral(R"({"name":"mine","color":5})")));
        QVERIFY(c.addItemData(record(QStringLiteral(R"({"l":"i","v":"v"})"))));
        c.addToToyBox(record(QStringLiteral(R"({"v":"t"})")));
        c.addChimera(record(QStringLiteral(R"({"l":"c"})")));
        c.setMode(AtelierMode::works);
        c.addCategoryData(record(QStringLiteral(R"({"name":"Zeta"})")));

        AtelierController reloaded(*m_store);
        reloaded.init();
        QCOMPARE(dumpList(reloaded.categories()), dumpList(c.categories()));
        QCOMPARE(dumpList(reloaded.workFolders()), dumpList(c.workFolders()));
        QCOMPARE(dumpList(reloaded.toyBox()), dumpList(c.toyBox()));
        QCOMPARE(dumpList(reloaded.chimeraHistory()), dumpList(c.chimeraHistory()));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which gives the event loop the
// signals and timers here need.
QTEST_GUILESS_MAIN(TestAtelierController)
#include "test_atelier_controller.moc"
