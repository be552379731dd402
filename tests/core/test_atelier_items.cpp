/*
 * Tests the item operations of AtelierController and the text machinery its saves rely on. The
 * item operations covered are moving, adding, updating and deleting items, and the toy box that
 * deleted or loose entries go to. The text machinery is CategoryText, which applies an ItemChange
 * to a category's kept JSON text in place, and isDumpForm, which decides whether a stored text is
 * exactly what json::dump would write. Most tests seed the fixture's store with category JSON
 * through useCartridgeB and build a controller on it. They then compare the controller's
 * categories and toy box with what the store holds under the B (or A) keys. Undo and redo go
 * through atelierUndo().
 */
#include "core/controllers/atelier_category.h"
#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_undo.h"
#include "core/models/clock.h"
#include "support/core/atelier_fixtures.h"
#include "support/core/json_records.h"

#include <QSignalSpy>
#include <QTest>

// The item operations of the atelier and the toy box that deleted items go to.
class TestAtelierItems : public QObject, protected AtelierStoreFixture {
    Q_OBJECT

private slots:
    // Each run opens a fresh fixture store, and cleanup closes it again.
    void init() { QVERIFY(openStore()); }
    void cleanup() { closeStore(); }

    void moveSelectedItems()
    {
        useCartridgeB(QStringLiteral(R"([{"name":"s","items":[{"l":"A"},{"l":"B"},{"l":"C"}]},)"
                                     R"({"name":"t","items":[{"l":"X"}]}])"));
        AtelierController c(*m_store);
        c.init();
        // Items A and C are selected.
        c.toggleItemSelection(0);
        c.toggleItemSelection(2);
        QSignalSpy spy(&c, &AtelierController::changed);
        // Moving into the selected container itself is a no-op with no changed signal.
        c.moveSelectedItemsToCategory(0); // the selected container itself
        QCOMPARE(spy.count(), 0);
        c.moveSelectedItemsToCategory(1);
        QCOMPARE(valuesOf(c.categories()[0]["items"], "l"), QStringList({"B"}));
        // The moved items arrive after X with C ahead of A, so they are taken from the highest
        // selected index down. The selection is then cleared, and the store matches the dump.
        QCOMPARE(valuesOf(c.categories()[1]["items"], "l"), QStringList({"X", "C", "A"}));
        QVERIFY(c.selectedMaterialIndices().empty());
        QCOMPARE(stored(QStringLiteral("B_material_data")), json::dumpQ(Json(c.categories())));
    }

    // A save writes again only the categories that changed and takes the others' text from the
    // save before: after each kind of edit, undo and redo, what is stored is what is shown.
    void storedLibraryFollowsEveryEdit()
    {
        useCartridgeB(QStringLiteral(R"([{"name":"s","color":1,"items":[{"l":"A"},{"l":"B"}]},)"
                                     R"({"name":"t","color":2,"items":[{"l":"X"}]},{"name":"u","items":[]}])"));
        AtelierController c(*m_store);
        c.init();
        // After each step the stored material text must equal a full dump of the categories; the
        // step's name is the failure message.
        auto expectStored = [&](const char* after) {
            QVERIFY2(stored(QStringLiteral("B_material_data")) == json::dumpQ(Json(c.categories())), after);
        };
        QVERIFY(c.addItemData(record(QStringLiteral(R"({"l":"C","v":"c"})"))));
        expectStored("an added item");
        QVERIFY(c.addItemData(record(QStringLiteral(R"({"l":"D","v":"d"})"))));
        expectStored("a second one");
        c.updateItem(0, record(QStringLiteral(R"({"l":"A2"})")));
        expectStored("an edited item");
        // Equal as numbers but written differently: the text must follow the record.
        c.updateCategory(1, record(QStringLiteral(R"({"color":2.0})")));
        expectStored("a colour now written as 2.0");
        // Undo and redo must also keep the stored text in step with the categories shown.
        QVERIFY(c.atelierUndo().undo());
        expectStored("an undo");
        QVERIFY(c.atelierUndo().redo());
        expectStored("a redo");
        c.toggleItemSelection(1);
        c.moveSelectedItemsToCategory(2);
        expectStored("items moved to another category");
        c.deleteCategory(0);
        expectStored("a category deleted");
        c.addCategoryData(record(QStringLiteral(R"({"name":"v"})")));
        expectStored("a category added");
        // Two undos take back the added category and then the deletion.
        c.atelierUndo().undo();
        c.atelierUndo().undo();
        expectStored("two undos");
        // A second controller reading the same store must rebuild identical categories, so the
        // stored text is a complete record and not just a matching string.
        AtelierController reread(*m_store);
        reread.init();
        QCOMPARE(json::dumpQ(Json(reread.categories())), json::dumpQ(Json(c.categories())));
    }

    // An item edit written into a category's kept text gives what dumping the edited category
    // gives, and leaves the place of every item right for the next edit.
    void itemEditWrittenIntoTheText_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("fits");
        // Texts that hold the characters the item text is cut at: quotes, brackets and commas.
        const QString three = json::dumpQ(
            Json{{"name", "s"},
                 {"color", 1},
                 {"items", Json::array({Json{{"l", "a"}, {"v", "x, y"}}, Json{{"l", "]\"["}, {"v", "\n"}},
                                        Json{{"l", "色"}, {"n", Json::array({1, 2.5, Json{{"k", nullptr}}})}}})},
                 {"isDefault", false}});
        const QString empty = QStringLiteral(R"({"name":"e","items":[]})");
        const QString one = QStringLiteral(R"({"items":[{"l":"only"}],"name":"o"})");
        const QString item = json::dumpQ(Json{{"l", "新しい \"素材\""}, {"v", "a,]}b"}, {"w", 1.0}});
        // The kind column is an int that is cast back to ItemChange::Kind when the data is
        // fetched.
        const int insert = ItemChange::Insert, erase = ItemChange::Erase, replace = ItemChange::Replace;
        // Insert fits up to and including the item count, so index 3 of three items fits and 4
        // does not. Erase and replace need an index below the count, and no change fits when
        // "items" is not an array.
        QTest::newRow("add to no items") << empty << insert << 0 << item << true;
        QTest::newRow("add at the end") << three << insert << 3 << item << true;
        QTest::newRow("add at the start") << three << insert << 0 << item << true;
        QTest::newRow("add in the middle") << three << insert << 2 << item << true;
        QTest::newRow("add to items first in the record") << one << insert << 1 << item << true;
        QTest::newRow("delete the only item") << one << erase << 0 << QString() << true;
        QTest::newRow("delete the first") << three << erase << 0 << QString() << true;
        QTest::newRow("delete in the middle") << three << erase << 1 << QString() << true;
        QTest::newRow("delete the last") << three << erase << 2 << QString() << true;
        QTest::newRow("edit the first, longer") << three << replace << 0 << item << true;
        QTest::newRow("edit the last, shorter") << three << replace << 2 << QStringLiteral("{}") << true;
        QTest::newRow("edit the only one") << one << replace << 0 << item << true;
        QTest::newRow("add past the end") << three << insert << 4 << item << false;
        QTest::newRow("delete past the end") << three << erase << 3 << QString() << false;
        QTest::newRow("edit in no items") << empty << replace << 0 << item << false;
        QTest::newRow("items of another type")
            << QStringLiteral(R"({"name":"x","items":{"0":{"l":"a"}}})") << insert << 0 << item << false;
    }
    void itemEditWrittenIntoTheText()
    {
        QFETCH(QString, category);
        QFETCH(int, kind);
        QFETCH(int, at);
        QFETCH(QString, item);
        QFETCH(bool, fits);
        const Json before = record(category);
        CategoryText text = CategoryText::of(before);
        QCOMPARE(text.text, json::dump(before));
        // An empty item column gives an erase a null payload.
        const ItemChange change{ItemChange::Kind(kind), size_t(at), item.isEmpty() ? Json() : record(item)};
        Json after = before;
        // The change applied to the parsed record and the same change applied to the text must
        // agree on whether it fits.
        QCOMPARE(change.applyTo(after), fits);
        QCOMPARE(text.apply(change), fits);
        if (!fits)
            return;
        QCOMPARE(text.text, json::dump(after));
        // Every item is found where it is: editing each one gives the dump of that edit.
        for (size_t i = 0; i < after["items"].size(); ++i) {
            // Each replacement starts from a copy of the changed text. A misplaced item offset
            // would then show up as a dump mismatch for that item alone.
            CategoryText again = text;
            const ItemChange edit{ItemChange::Replace, i, Json{{"marked", i}}};
            Json edited = after;
            QVERIFY(edit.applyTo(edited));
            QVERIFY(again.apply(edit));
            QCOMPARE(again.text, json::dump(edited));
        }
        // A record made from the one before by the change has the changed value.
        const auto base = std::make_shared<const CategoryRecord>(before);
        // A CategoryRecord built from a shared base and a change must hold the same value as the
        // change applied directly.
        const CategoryRecord made(base, change);
        QCOMPARE(json::dump(made.value()), json::dump(after));
    }

    // Whether a stored text can be written again as it is: yes only for what json::dump writes for
    // the value the text parses to.
    void dumpForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dumped");
        QTest::newRow("a category") << QStringLiteral(R"({"name":"色","items":[{"l":"a","v":"x, y"},{}],"n":null})")
                                    << true;
        QTest::newRow("items of every type, nested")
            << QStringLiteral("{\"items\":[[1,{\"items\":[2]}],\"s\",3,{\"l\":\"]\"},null],\"x\":{\"items\":[]}}")
            << true;
        QTest::newRow("no items") << QStringLiteral(R"({"name":"n","list":[1]})") << true;
        QTest::newRow("empty items") << QStringLiteral(R"({"name":"n","items":[]})") << true;
        QTest::newRow("items of another type") << QStringLiteral(R"({"name":"n","items":{"a":[1]}})") << true;
        QTest::newRow("empty containers and literals")
            << QStringLiteral(R"({"a":[],"b":{},"c":[true,false,null]})") << true;
        QTest::newRow("escapes dump writes")
            << QStringLiteral("{\"s\":\"\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\",\"t\":\"/é😀\"}") << true;
        // The integer row covers the full unsigned 64-bit maximum and the signed 64-bit minimum;
        // one past the unsigned maximum is refused further down.
        QTest::newRow("integers") << QStringLiteral(R"([0,-1,18446744073709551615,-9223372036854775808])") << true;
        QTest::newRow("floats as dump writes them") << QStringLiteral(R"([1.0,-0.0,0.5,1e+100,1.5e-07])") << true;
        QTest::newRow("a space") << QStringLiteral(R"({"a": 1})") << false;
        QTest::newRow("a new line between members") << QStringLiteral("{\"a\":1,\n\"b\":2}") << false;
        QTest::newRow("an escaped slash") << QStringLiteral(R"({"a":"\/"})") << false;
        QTest::newRow("an escaped letter") << QStringLiteral(R"({"a":"\u00e9"})") << false;
        QTest::newRow("an escaped surrogate pair") << QStringLiteral(R"({"a":"\ud83d\ude00"})") << false;
        QTest::newRow("a short form written long") << QStringLiteral(R"({"a":"\u000a"})") << false;
        QTest::newRow("upper-case hex") << QStringLiteral(R"({"a":"\u001F"})") << false;
        QTest::newRow("minus zero") << QStringLiteral(R"({"a":-0})") << false;
        QTest::newRow("an exponent") << QStringLiteral(R"({"a":1E2})") << false;
        QTest::newRow("a trailing zero") << QStringLiteral(R"({"a":1.50})") << false;
        QTest::newRow("an integer beyond 64 bits") << QStringLiteral(R"({"a":18446744073709551616})") << false;
        QTest::newRow("a repeated member") << QStringLiteral(R"({"a":1,"b":2,"a":3})") << false;
        QTest::newRow("a repeated member, nested") << QStringLiteral(R"({"a":{"x":1,"x":1}})") << false;
        // Repeated names count only within one object; the same name in sibling or nested objects
        // is still dump form.
        QTest::newRow("the same name in two objects") << QStringLiteral(R"([{"a":1},{"a":1,"b":{"a":2}}])") << true;
        QTest::newRow("text after the value") << QStringLiteral(R"({"a":1}x)") << false;
        QTest::newRow("cut off") << QStringLiteral(R"({"a":[1,2)") << false;
        QTest::newRow("cut off in a string") << QStringLiteral("{\"a\":\"x") << false;
    }
    void dumpForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, dumped);
        // isDumpForm works on UTF-8 bytes. Besides its yes or no, it reports each item's offset
        // and where the items end.
        const QByteArray utf8 = text.toUtf8();
        const std::string_view bytes(utf8.constData(), size_t(utf8.size()));
        std::vector<size_t> items;
        size_t itemsEnd = 0;
        QCOMPARE(isDumpForm(bytes, &items, &itemsEnd), dumped);
        // Never yes where writing the value again gives other bytes.
        const auto value = json::parse(bytes);
        // For every text that parses, isDumpForm must say yes exactly when dumping the parsed
        // value gives back the same bytes. Texts that are cut off do not parse and are checked by
        // isDumpForm alone.
        if (value)
            QCOMPARE(json::dump(*value) == bytes, dumped);
        // The items are found where a text written afresh has them.
        if (dumped) {
            // Offsets found in a stored text must equal those CategoryText::of computes when it
            // writes the value afresh.
            const CategoryText written = CategoryText::of(*value);
            QCOMPARE(items, written.items);
            QCOMPARE(itemsEnd, written.itemsEnd);
        }
    }

    void deleteSelectedSparesProtected()
    {
        useCartridgeB(QStringLiteral(R"([{"name":"s","items":[{"l":"i0","v":"v0"},{"l":"i1","v":"v1"},)"
                                     R"({"l":"i2","v":"v2"},{"l":"i3","v":"v3","isDefault":true}]}])"));
        AtelierController c(*m_store);
        c.init();
        c.toggleItemSelection(1);
        // Item i3 is selected but marked isDefault, so it survives the delete and only i1's spell
        // reaches the toy box.
        c.toggleItemSelection(3);
        c.deleteSelectedItems();
        QCOMPARE(valuesOf(c.currentItems(), "l"), QStringList({"i0", "i2", "i3"}));
        QCOMPARE(valuesOf(Json(c.toyBox()), "v"), QStringList({"v1"}));
        QVERIFY(c.selectedMaterialIndices().empty());
    }

    void deleteSelectedRemovesEveryUnprotectedItem_data()
    {
        QTest::addColumn<AtelierMode>("mode");
        QTest::addColumn<QString>("key");
        QTest::newRow("materials") << AtelierMode::materials << QStringLiteral("B_material_data");
        QTest::newRow("works") << AtelierMode::works << QStringLiteral("B_atelier_works_data");
    }
    void deleteSelectedRemovesEveryUnprotectedItem()
    {
        QFETCH(AtelierMode, mode);
        QFETCH(QString, key);
        const QString containers =
            QStringLiteral(R"([{"name":"s","items":[{"l":"i0","v":"v0"},{"l":"i1","v":"v1"},{"l":"i2","v":"v2"},)"
                           R"({"l":"i3","v":"v3"}]},{"name":"t","items":[{"l":"X","v":"x"}]}])");
        // The same containers are stored for both materials and works, so either mode starts from
        // identical items.
        useCartridgeB(containers, containers);
        AtelierController c(*m_store);
        c.init();
        // setMode chooses which list the selection and the deletion act on, and which key is
        // saved.
        c.setMode(mode);
        c.toggleItemSelection(0);
        c.toggleItemSelection(2);
        c.deleteSelectedItems();
        QCOMPARE(valuesOf(c.currentItems(), "l"), QStringList({QStringLiteral("i1"), QStringLiteral("i3")}));
        // Taken from the last to the first, so the toy box receives them in that order.
        QCOMPARE(valuesOf(Json(c.toyBox()), "v"), QStringList({QStringLiteral("v2"), QStringLiteral("v0")}));
        QVERIFY(c.currentSelectedIndices().empty());
        const Json saved = record(stored(key));
        QCOMPARE(valuesOf(saved[0]["items"], "l"), QStringList({QStringLiteral("i1"), QStringLiteral("i3")}));
        QCOMPARE(valuesOf(saved[1]["items"], "l"), QStringList({QStringLiteral("X")}));
        // The toy box is stored as a string list with one entry per deleted item.
        QCOMPARE(m_store->getStringList(QStringLiteral("B_toybox_data"))->size(), 2);
    }

    void deleteItemGuardsAndToyBox()
    {
        useCartridgeB(
            QStringLiteral(R"([{"name":"s","items":[{"l":"a","v":"dup"},{"l":"b","v":"p","isDefault":true}]}])"));
        // The toy box already holds the spell " dup ". The deleted item's "dup" matches it once
        // trimmed.
        m_store->setStringList(QStringLiteral("B_toybox_data"), {QStringLiteral(R"({"l":"old","v":" dup "})")});
        AtelierController c(*m_store);
        c.init();
        QSignalSpy spy(&c, &AtelierController::changed);
        // A protected item, an index past the end and a negative index are all refused without a
        // changed signal.
        c.deleteItem(1); // protected
        c.deleteItem(2); // outside
        c.deleteItem(-1);
        QCOMPARE(spy.count(), 0);
        c.deleteItem(0);
        QCOMPARE(valuesOf(c.currentItems(), "l"), QStringList({"b"}));
        // The spell is already in the toy box, so it is not added twice.
        QCOMPARE(valuesOf(Json(c.toyBox()), "l"), QStringList({"old"}));
    }

    void addItemData_data()
    {
        QTest::addColumn<bool>("works");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        // In works mode a blank label becomes "新作品" while the memo and the untrimmed spell are
        // kept. In materials mode the label is trimmed, the memo dropped and the id kept. A
        // missing label is appended as "新素材" after isDefault is forced to false.
        QTest::newRow("works, blank label") << true << R"({"l":"  ","v":" x ","memo":"m"})"
                                            << R"({"l":"新作品","v":" x ","memo":"m","isDefault":false})";
        QTest::newRow("materials, memo dropped") << false << R"({"l":" 赤 ","v":"red","memo":"m","id":"p1"})"
                                                 << R"({"l":"赤","v":"red","id":"p1","isDefault":false})";
        QTest::newRow("materials, no label") << false << R"({"v":"x","isDefault":true})"
                                             << R"({"v":"x","isDefault":false,"l":"新素材"})";
    }
    void addItemData()
    {
        QFETCH(bool, works);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        // The first argument seeds the materials and the second the works, each with one empty
        // container.
        useCartridgeB(QStringLiteral(R"([{"name":"c","items":[]}])"), QStringLiteral(R"([{"name":"f"}])"));
        AtelierController c(*m_store);
        c.init();
        if (works)
            c.setMode(AtelierMode::works);
        QVERIFY(c.addItemData(record(data)));
        QCOMPARE(c.currentItems().size(), size_t(1));
        QCOMPARE(json::dumpQ(c.currentItems()[0]), expected);

        // No container has index 5, so the add that follows is refused and emits nothing.
        c.selectCategory(5);
        QSignalSpy spy(&c, &AtelierController::changed);
        QVERIFY(!c.addItemData(record(data)));
        QCOMPARE(spy.count(), 0);
    }

    void updateItem()
    {
        AtelierController c(*m_store);
        c.init();
        // Item 0 of the default store is seeded. Updating it, or updating an index past the end,
        // changes nothing and emits nothing.
        const Json seeded = c.currentItems()[0];
        QSignalSpy spy(&c, &AtelierController::changed);
        c.updateItem(0, record(QStringLiteral(R"({"l":"x"})")));
        c.updateItem(99, record(QStringLiteral(R"({"l":"x"})")));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(json::dumpQ(c.currentItems()[0]), json::dumpQ(seeded));

        QVERIFY(c.addItemData(record(QStringLiteral(R"({"l":"mine","v":"m"})"))));
        const int last = int(c.currentItems().size()) - 1;
        // The update is merged into the item: "v" is kept, the empty label stays empty, the memo
        // is dropped in materials mode, and the unknown key "extra" is kept.
        c.updateItem(last, record(QStringLiteral(R"({"l":"","memo":"no","extra":1})")));
        // No default label on update, and materials carry no memo.
        QCOMPARE(json::dumpQ(c.currentItems()[last]),
                 QStringLiteral(R"({"l":"","v":"m","isDefault":false,"extra":1})"));

        c.setMode(AtelierMode::works);
        QVERIFY(c.addItemData(record(QStringLiteral(R"({"l":"w","v":"v"})"))));
        // In works mode a memo passed to an update is kept and merged after the existing fields.
        c.updateItem(0, record(QStringLiteral(R"({"memo":"kept"})")));
        QCOMPARE(json::dumpQ(c.currentItems()[0]),
                 QStringLiteral(R"({"l":"w","v":"v","isDefault":false,"memo":"kept"})"));
    }

    void moveItemIntoAndOutOfProtected()
    {
        AtelierController c(*m_store);
        c.init();
        const int colours = 10; // "色"
        QCOMPARE(json::toText(c.categories()[colours]["name"]), QStringLiteral("色"));
        // The added category lands at index 14 and is selected, so the item added next goes into
        // it.
        c.addCategoryData(record(QStringLiteral(R"({"name":"mine"})")));
        QVERIFY(c.addItemData(record(QStringLiteral(R"({"l":"u","v":"u"})"))));

        QSignalSpy spy(&c, &AtelierController::changed);
        c.moveItemToCategory(0, 14); // onto the selected container
        QCOMPARE(spy.count(), 0);
        c.moveItemToCategory(0, colours);
        // The user item joins colours as its 24th item, one more than the 23 seeded there.
        QCOMPARE(c.categories()[colours]["items"].size(), size_t(24));

        c.selectCategory(colours);
        // Seeded items cannot be moved out, but the user item at the end of colours can.
        c.moveItemToCategory(0, 14); // seeded item
        QCOMPARE(c.categories()[colours]["items"].size(), size_t(24));
        c.moveItemToCategory(23, 14); // the user item
        QCOMPARE(c.categories()[colours]["items"].size(), size_t(23));
        QCOMPARE(valuesOf(c.categories()[14]["items"], "l"), QStringList({"u"}));
    }

    void onAcceptSource()
    {
        useCartridgeB(QStringLiteral(R"([{"name":"a","items":[]},{"name":"b"}])"));
        // The first toy box entry has a blank label and no colour, which the accepted item fills
        // in.
        m_store->setStringList(QStringLiteral("B_toybox_data"), {QStringLiteral(R"({"id":"1","l":"  ","v":"x"})"),
                                                                 QStringLiteral(R"({"l":"y","v":"y"})")});
        AtelierController c(*m_store);
        c.init();
        QSignalSpy spy(&c, &AtelierController::changed);
        // Source 2 is past the two toy box entries, -1 is negative, and target 2 is past the two
        // categories; none emits a change.
        c.onAcceptSource(2, 1);
        c.onAcceptSource(-1, 1);
        c.onAcceptSource(0, 2);
        QCOMPARE(spy.count(), 0);
        c.onAcceptSource(0, 1);
        // Category b had no "items" key and now holds the accepted entry. Its blank label became
        // "新素材", its colour was filled with 4286611584, and it was marked not default.
        QCOMPARE(json::dumpQ(c.categories()[1]["items"]),
                 QStringLiteral(R"([{"id":"1","l":"新素材","v":"x","color":4286611584,"isDefault":false}])"));
        QCOMPARE(valuesOf(Json(c.toyBox()), "l"), QStringList({"y"}));
        // The accepted entry leaves the toy box both in memory and in the store.
        QCOMPARE(m_store->getStringList(QStringLiteral("B_toybox_data"))->size(), 1);
    }

    // A toy box entry keeps only its id, label, spell and colour, so a memo that its source had
    // does not come along into the container it is accepted into, in either mode.
    void acceptedSourceCarriesNoMemo_data()
    {
        QTest::addColumn<AtelierMode>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("fromDeletedItem"); // else stored in the toy box with a memo
        QTest::newRow("materials, stored entry")
            << AtelierMode::materials << QStringLiteral("B_material_data") << false;
        QTest::newRow("works, stored entry") << AtelierMode::works << QStringLiteral("B_atelier_works_data") << false;
        QTest::newRow("works, a deleted work") << AtelierMode::works << QStringLiteral("B_atelier_works_data") << true;
    }
    void acceptedSourceCarriesNoMemo()
    {
        QFETCH(AtelierMode, mode);
        QFETCH(QString, key);
        QFETCH(bool, fromDeletedItem);
        const QString source = QStringLiteral(R"({"id":"7","l":" 猫 ","v":"cat","color":5,"memo":"覚え書き"})");
        // When the source comes from a deleted item, it starts as the only item of container b.
        // Otherwise b is empty and the source is stored directly in the toy box.
        const QString containers = QStringLiteral(R"([{"name":"a","items":[]},{"name":"b","items":[%1]}])")
                                       .arg(fromDeletedItem ? source : QString());
        useCartridgeB(containers, containers);
        if (!fromDeletedItem)
            m_store->setStringList(QStringLiteral("B_toybox_data"), {source});
        AtelierController c(*m_store);
        c.init();
        c.setMode(mode);
        if (fromDeletedItem) {
            c.selectCategory(1);
            c.deleteItem(0);
        }
        QCOMPARE(c.toyBox().size(), size_t(1));

        c.onAcceptSource(0, 0);
        // The accepted item keeps id, trimmed label, spell and colour, and gains isDefault false;
        // the memo is gone.
        const QString accepted = QStringLiteral(R"([{"id":"7","l":"猫","v":"cat","color":5,"isDefault":false}])");
        const Json saved = record(stored(key));
        QCOMPARE(json::dumpQ(saved[0]["items"]), accepted);
        QVERIFY(c.toyBox().empty());
        // The emptied toy box is stored as an empty list, not removed.
        QCOMPARE(m_store->getStringList(QStringLiteral("B_toybox_data")), std::optional<QStringList>(QStringList()));
    }

    void addToToyBox_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("expected"); // the new entry, or empty when refused
        // The stored entry's spell is " red ". Both refused rows match it once trimmed, and in the
        // second "content" is read in preference to "v".
        QTest::newRow("same trimmed spell, other label") << R"({"l":"other","v":"red  "})"
                                                         << "";
        QTest::newRow("content read first") << R"({"content":"red","v":"blue"})"
                                            << "";
        // A numeric id is kept as text, "name" wins over "l", "spell" is trimmed into "v", and
        // colorValue becomes "color".
        QTest::newRow("id kept as text") << R"({"id":42,"name":"n","l":"l","spell":" sky ","colorValue":7})"
                                         << R"({"id":"42","l":"n","v":"sky","color":7,"isDefault":false})";
        // Without an id, one is made from "tb_" and the clock value, the label defaults to "無題",
        // and the colour defaults to 4286611584.
        QTest::newRow("fresh id, grey")
            << R"({"v":"sea"})"
            << R"({"id":"tb_1234","l":"無題","v":"sea","color":4286611584,"isDefault":false})";
    }
    void addToToyBox()
    {
        QFETCH(QString, record);
        QFETCH(QString, expected);
        // The clock is pinned to 1234 so the generated id can be predicted.
        Clock::setSource([] { return qint64(1234); });
        m_store->setStringList(QStringLiteral("A_toybox_data"), {QStringLiteral(R"({"l":"r","v":" red "})")});
        AtelierController c(*m_store);
        c.init();
        QSignalSpy spy(&c, &AtelierController::changed);
        // The leading :: picks the global record helper, since the fetched QString named record
        // hides it inside this method.
        c.addToToyBox(::record(record));
        if (expected.isEmpty()) {
            QCOMPARE(c.toyBox().size(), size_t(1));
            QCOMPARE(spy.count(), 0);
        } else {
            QCOMPARE(c.toyBox().size(), size_t(2));
            QCOMPARE(json::dumpQ(c.toyBox()[1]), expected);
            QCOMPARE(m_store->getStringList(QStringLiteral("A_toybox_data"))->last(), expected);
        }
    }

    void toyBoxEmptySpellsCountAsSame()
    {
        AtelierController c(*m_store);
        c.init();
        c.addToToyBox(record(QStringLiteral(R"({"l":"a"})")));
        // A missing spell and a blank spell count as the same, so the second entry is refused.
        c.addToToyBox(record(QStringLiteral(R"({"l":"b","v":"  "})")));
        QCOMPARE(c.toyBox().size(), size_t(1));
        // Index 1 is past the single entry and is ignored.
        c.removeFromToyBox(1);
        QCOMPARE(c.toyBox().size(), size_t(1));
        c.removeFromToyBox(0);
        QVERIFY(c.toyBox().empty());
        // Removing the last entry stores an empty list rather than deleting the key.
        QCOMPARE(m_store->getStringList(QStringLiteral("A_toybox_data")), std::optional<QStringList>(QStringList()));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the test class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAtelierItems)
#include "test_atelier_items.moc"
