#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_undo.h"
#include "core/data/prompt_library.h"
#include "support/core/atelier_fixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using Edit = std::function<void(AtelierController&)>;

// What an undo must give back: the lists as the controller holds them and what the store holds.
struct Seen {
    AtelierController::JsonList categories;
    AtelierController::JsonList folders;
    AtelierController::JsonList toyBox;
    AtelierController::JsonList chimera;
    QStringList favorites;
    std::map<QString, std::optional<StoredValue>> stored;
};

const QStringList kKeys = {"B_material_data", "B_atelier_works_data", "B_toybox_data", "B_chimera_history_data",
                           "studio_favorites"};

Seen look(const AtelierController& c, const StorageService& store)
{
    Seen seen{c.categories(), c.workFolders(), c.toyBox(), c.chimeraHistory(), c.studioFavorites(), {}};
    for (const QString& key : kKeys)
        seen.stored[key] = store.get(key);
    return seen;
}

void expectSame(const Seen& actual, const Seen& expected)
{
    QCOMPARE(json::dumpQ(Json(actual.categories)), json::dumpQ(Json(expected.categories)));
    QCOMPARE(json::dumpQ(Json(actual.folders)), json::dumpQ(Json(expected.folders)));
    QCOMPARE(json::dumpQ(Json(actual.toyBox)), json::dumpQ(Json(expected.toyBox)));
    QCOMPARE(json::dumpQ(Json(actual.chimera)), json::dumpQ(Json(expected.chimera)));
    QCOMPARE(actual.favorites, expected.favorites);
    for (const QString& key : kKeys)
        QVERIFY2(actual.stored.at(key) == expected.stored.at(key), qPrintable(key));
}

enum Form { Dumped, Spaced, AllAscii, Escaped, NumberForms, RepeatedMember, ItemsFirst, OutOfOrder, Hidden };

// The text of `library` stored in the given form.
QString storedIn(Form form, Json library)
{
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
        return text;
    };
    std::string text;
    switch (form) {
    case Dumped:
        text = json::dump(library);
        break;
    case Spaced:
        text = library.dump(2);
        break;
    case AllAscii:
        text = library.dump(-1, ' ', true);
        break;
    case Escaped:
        library[0]["note"] = "é/";
        text = replaced(json::dump(library), "é/", R"(\u00e9\/)");
        break;
    case NumberForms:
        library[0]["items"][0]["w"] = 1;
        text = replaced(replaced(json::dump(library), R"("color":1,)", R"("color":1E0,)"), R"("w":1)", R"("w":-0)");
        break;
    case RepeatedMember:
        // Read as "a": the first place, the last value.
        text = replaced(json::dump(library), R"({"name":"a",)", R"({"name":"z","name":"a",)");
        break;
    case ItemsFirst:
        for (Json& container : library) {
            Json reordered = Json::object();
            reordered["items"] = container["items"];
            for (auto it = container.begin(); it != container.end(); ++it)
                if (it.key() != "items")
                    reordered[it.key()] = it.value();
            container = std::move(reordered);
        }
        text = json::dump(library);
        break;
    case OutOfOrder:
        std::swap(library[1], library[2]);
        text = json::dump(library);
        break;
    case Hidden:
        library.insert(library.begin() + 1,
                       Json{{"name", libraryData().front()["name"]}, {"items", Json::array({Json{{"l", "kept"}}})}});
        text = json::dump(library);
        break;
    }
    return QString::fromStdString(text);
}

} // namespace

Q_DECLARE_METATYPE(Edit)

// Undo and redo of the atelier's edits: the library, the toy box, the chimera history and the
// favorites come back as they were, in memory and in the store.
class TestAtelierUndo : public QObject, protected AtelierStoreFixture {
    Q_OBJECT

    // Cartridge B: materials s (three items) and t (one), works folder f (one work), one toy, two
    // favorites; no steps yet.
    void start(AtelierController& c)
    {
        useCartridgeB(QStringLiteral(R"([{"name":"s","color":4278190335,"items":[{"l":"i0","v":"v0"},)"
                                     R"({"l":"i1","v":"v1"},{"l":"i2","v":"v2"}]},)"
                                     R"({"name":"t","items":[{"l":"X","v":"x"}]},{"name":"e","items":[]}])"),
                      QStringLiteral(R"([{"name":"f","items":[{"l":"w1","v":"a, b"}]},{"name":"g","items":[]}])"));
        m_store->setStringList("B_toybox_data", {R"({"id":"t1","l":"箱","v":"boxed","color":4279312947})"});
        m_store->setStringList("studio_favorites", {R"([{"l":"one","v":"1"}])", R"([{"l":"two","v":"2"}])"});
        c.init();
        // Written once in the atelier's own form, so that the stored texts compare as they are.
        c.saveAll();
        c.atelierUndo().clear();
    }

private slots:
    void init() { QVERIFY(openStore()); }
    void cleanup() { closeStore(); }

    void everyStep_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("destructive");
        auto works = [](AtelierController& c) { c.setMode(AtelierMode::works); };
        QTest::newRow("add a category") << Edit([](AtelierController& c) {
            c.addCategoryData(Json{{"name", "new"}});
        }) << "カテゴリを追加" << false;
        QTest::newRow("add a folder") << Edit([works](AtelierController& c) {
            works(c);
            c.addCategoryData(Json{{"name", "aaa"}});
        }) << "フォルダを追加" << false;
        QTest::newRow("rename a category") << Edit([](AtelierController& c) {
            c.updateCategory(0, Json{{"name", "renamed"}});
        }) << "カテゴリを編集" << false;
        QTest::newRow("reorder categories")
            << Edit([](AtelierController& c) { c.reorderList(0, 3); }) << "並べ替え" << false;
        QTest::newRow("delete a category with items")
            << Edit([](AtelierController& c) { c.deleteCategory(0); }) << "カテゴリを消去" << true;
        QTest::newRow("delete an empty category")
            << Edit([](AtelierController& c) { c.deleteCategory(2); }) << "カテゴリを消去" << false;
        QTest::newRow("delete a folder with works") << Edit([works](AtelierController& c) {
            works(c);
            c.deleteCategory(0);
        }) << "フォルダを消去" << true;
        QTest::newRow("add an item") << Edit([](AtelierController& c) {
            c.addItemData(Json{{"l", "n"}, {"v", "nv"}});
        }) << "素材を追加" << false;
        QTest::newRow("edit an item") << Edit([](AtelierController& c) {
            c.updateItem(1, Json{{"v", "changed"}});
        }) << "素材を編集" << false;
        QTest::newRow("delete an item into the toy box")
            << Edit([](AtelierController& c) { c.deleteItem(1); }) << "素材を消去" << false;
        QTest::newRow("delete a selection") << Edit([](AtelierController& c) {
            c.toggleItemSelection(0);
            c.toggleItemSelection(2);
            c.deleteSelectedItems();
        }) << "一括消去" << false;
        QTest::newRow("move an item") << Edit([](AtelierController& c) { c.moveItemToCategory(0, 1); }) << "移動"
                                      << false;
        QTest::newRow("move a selection") << Edit([](AtelierController& c) {
            c.toggleItemSelection(1);
            c.toggleItemSelection(2);
            c.moveSelectedItemsToCategory(1);
        }) << "移動" << false;
        QTest::newRow("toy into a category")
            << Edit([](AtelierController& c) { c.onAcceptSource(0, 1); }) << "おもちゃ箱から移送" << false;
        QTest::newRow("chimera fusion") << Edit([](AtelierController& c) {
            c.addChimera(Json{{"id", "c1"}, {"l", "mix"}, {"v", "(a : 0.5), (b : 0.5)"}});
        }) << "キメラ錬成" << false;
        QTest::newRow("into the toy box") << Edit([](AtelierController& c) {
            c.addToToyBox(Json{{"l", "p"}, {"v", "parked"}});
        }) << "おもちゃ箱へ入れる" << false;
        QTest::newRow("delete from the toy box")
            << Edit([](AtelierController& c) { c.removeFromToyBox(0); }) << "おもちゃ箱から消去" << false;
        QTest::newRow("delete a favorite")
            << Edit([](AtelierController& c) { c.removeFromFavorites(c.studioFavorites().last()); })
            << "お気に入りを削除" << true;
        QTest::newRow("import from the lab") << Edit([](AtelierController& c) {
            c.importMaterials({{QStringLiteral("l1"), QStringLiteral("s1"), QString()}},
                              {-1, QStringLiteral("lab"), 0xFF9E9E9Eu});
        }) << "素材を取り込み" << false;
    }
    void everyStep()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, text);
        AtelierController c(*m_store);
        start(c);
        QSignalSpy destroyed(&c.atelierUndo(), &AtelierUndo::destructiveStepRecorded);
        const Seen before = look(c, *m_store);
        edit(c);
        const Seen after = look(c, *m_store);
        QCOMPARE(c.atelierUndo().count(), 1);
        QCOMPARE(c.atelierUndo().undoText(), text);
        QTEST(destroyed.size() == 1, "destructive");

        QVERIFY(c.atelierUndo().undo());
        expectSame(look(c, *m_store), before);
        QVERIFY(c.atelierUndo().redo());
        expectSame(look(c, *m_store), after);
        QVERIFY(c.atelierUndo().undo());
        expectSame(look(c, *m_store), before);
        // A restart reads back what was undone.
        AtelierController reread(*m_store);
        reread.init();
        expectSame(look(reread, *m_store), before);
    }

    // A run of edits of one category's items, of the list itself and of another category, each
    // undone and redone in turn: every state comes back exactly, in memory and in the store. A
    // number that changes only its type (1 to 1.0) is a change the store must show.
    void runOfEditsComesBackStepByStep()
    {
        AtelierController c(*m_store);
        start(c);
        const std::vector<Edit> edits{
            [](AtelierController& a) {
                a.addItemData(Json{{"l", "n"}, {"v", "nv"}});
            },
            [](AtelierController& a) {
                a.updateItem(0, Json{{"w", 1}});
            },
            [](AtelierController& a) {
                a.selectCategory(1);
                a.addItemData(Json{{"l", "m"}, {"v", "mv"}});
            },
            [](AtelierController& a) {
                a.updateCategory(0, Json{{"name", "renamed"}});
            },
            [](AtelierController& a) { a.moveItemToCategory(0, 0); },
            [](AtelierController& a) { a.reorderList(0, 2); },
            [](AtelierController& a) {
                a.selectCategory(0);
                a.deleteItem(0);
            },
        };
        std::vector<Seen> seen{look(c, *m_store)};
        for (const Edit& edit : edits) {
            edit(c);
            seen.push_back(look(c, *m_store));
        }
        QCOMPARE(c.atelierUndo().count(), int(edits.size()));
        for (size_t i = edits.size(); i-- > 0;) {
            QVERIFY(c.atelierUndo().undo());
            expectSame(look(c, *m_store), seen[i]);
        }
        QVERIFY(!m_store->getString("B_material_data")->contains(QStringLiteral(R"("w")")));
        for (size_t i = 1; i <= edits.size(); ++i) {
            QVERIFY(c.atelierUndo().redo());
            expectSame(look(c, *m_store), seen[i]);
        }
        // An edit after the redos is recorded against what the screen shows now.
        c.selectCategory(0);
        c.addItemData(Json{{"l", "late"}, {"v", "lv"}});
        const Seen late = look(c, *m_store);
        QVERIFY(c.atelierUndo().undo());
        expectSame(look(c, *m_store), seen.back());
        QVERIFY(c.atelierUndo().redo());
        expectSame(look(c, *m_store), late);

        // Equal to nlohmann's ==, written differently: the store follows what the screen holds.
        c.updateItem(0, Json{{"w", 1}});
        c.updateItem(0, Json{{"w", 1.0}});
        QVERIFY(m_store->getString("B_material_data")->contains(QStringLiteral(R"("w":1.0)")));
        c.addItemData(Json{{"l", "after"}, {"v", "av"}});
        QVERIFY(m_store->getString("B_material_data")->contains(QStringLiteral(R"("w":1.0)")));
    }

    // Item edits of every kind, in a small container and in one large enough that its records are
    // made from the records before them for many edits, with whole-container edits and edits of
    // other containers between them, for categories and for folders: after each, what is stored is
    // the dump of the library; each undo and redo gives back exactly the state it should, and a
    // fresh load reads the same.
    //
    // The edits start right after the load, from the stored text as another version or another
    // tool may have written it: the containers it holds in the atelier's own form are written from
    // their stored bytes, the others as the atelier writes them.
    void runOfItemEditsKeepsTheStoredText_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("works");
        QTest::addColumn<int>("form");
        QTest::newRow("5 items") << 5 << 3 << false << int(Dumped);
        QTest::newRow("2,000 items") << 2000 << 2 << false << int(Dumped);
        QTest::newRow("works, 5 items") << 5 << 3 << true << int(Dumped);
        QTest::newRow("works, 2,000 items") << 2000 << 2 << true << int(Dumped);
        QTest::newRow("stored with spaces") << 5 << 2 << false << int(Spaced);
        QTest::newRow("2,000 items stored with spaces") << 2000 << 2 << false << int(Spaced);
        QTest::newRow("stored with every non-ASCII character escaped") << 5 << 2 << false << int(AllAscii);
        QTest::newRow(R"(stored with \u00e9 and \/)") << 5 << 2 << false << int(Escaped);
        QTest::newRow("stored with numbers in other forms") << 5 << 2 << false << int(NumberForms);
        QTest::newRow("stored with a repeated member") << 5 << 2 << false << int(RepeatedMember);
        QTest::newRow("2,000 items, stored with a repeated member") << 2000 << 2 << false << int(RepeatedMember);
        QTest::newRow("stored with the items first") << 5 << 2 << false << int(ItemsFirst);
        QTest::newRow("stored in another order") << 5 << 2 << false << int(OutOfOrder);
        QTest::newRow("with a built-in category hidden") << 5 << 2 << false << int(Hidden);
        QTest::newRow("works stored with spaces") << 5 << 2 << true << int(Spaced);
        QTest::newRow("works stored in another order than sorted") << 5 << 2 << true << int(OutOfOrder);
        QTest::newRow("2,000 works stored with a repeated member") << 2000 << 2 << true << int(RepeatedMember);
    }
    void runOfItemEditsKeepsTheStoredText()
    {
        QFETCH(int, items);
        QFETCH(int, rounds);
        QFETCH(bool, works);
        QFETCH(int, form);
        Json big = Json::array();
        for (int i = 0; i < items; ++i)
            big.push_back(Json{{"l", "素材 " + std::to_string(i)}, {"v", "spell, " + std::to_string(i)}});
        // Named in the order folders are sorted in.
        const Json library = Json::array({Json{{"name", "a"}, {"color", 1}, {"items", big}},
                                          Json{{"name", "b"}, {"items", Json::array({Json{{"l", "X"}}})}},
                                          Json{{"name", "c"}, {"items", Json::array({Json{{"l", "E"}}})}}});
        const QString other = QStringLiteral(R"([{"name":"o","items":[]}])");
        const QString text = storedIn(Form(form), library);
        useCartridgeB(works ? other : text, works ? text : other);
        if (form == Hidden)
            m_store->setBool(QStringLiteral("B_hide_default"), true);
        // The other keys as the atelier writes them, so that what is stored compares as it is.
        m_store->setStringList(QStringLiteral("B_toybox_data"), {});
        m_store->setString(QStringLiteral("B_chimera_history_data"), QStringLiteral("[]"));
        AtelierController c(*m_store);
        c.init();
        if (works)
            c.setMode(AtelierMode::works);
        QCOMPARE(c.atelierUndo().count(), 0);
        // The hidden category is written back in its place.
        auto withHidden = [&](const AtelierController::JsonList& shown) {
            Json all(shown);
            if (form == Hidden && !works)
                all.insert(all.begin() + 1, json::parse(text)->at(1));
            return json::dumpQ(all);
        };
        auto storedIsTheLibrary = [&](const std::string& after) {
            QVERIFY2(stored(QStringLiteral("B_material_data")) == withHidden(c.categories()), after.c_str());
            QVERIFY2(stored(QStringLiteral("B_atelier_works_data")) == json::dumpQ(Json(c.workFolders())),
                     after.c_str());
        };
        int n = 0;
        auto add = [&n](AtelierController& a) {
            ++n;
            QVERIFY(a.addItemData(Json{{"l", "new " + std::to_string(n)}, {"v", "v" + std::to_string(n)}}));
        };
        auto last = [](const AtelierController& a) { return int(a.currentItems().size()) - 1; };
        const std::vector<std::pair<const char*, Edit>> edits{
            {"add at the end", add},
            {"add another", add},
            {"edit a label",
             [](AtelierController& a) {
                 a.updateItem(1, Json{{"l", "relabelled"}});
             }},
            {"edit the last spell",
             [&](AtelierController& a) {
                 a.updateItem(last(a), Json{{"v", "respelled"}});
             }},
            {"a number written otherwise",
             [](AtelierController& a) {
                 a.updateItem(0, Json{{"w", 1}});
             }},
            {"and back as 1.0",
             [](AtelierController& a) {
                 a.updateItem(0, Json{{"w", 1.0}});
             }},
            {"delete in the middle", [](AtelierController& a) { a.deleteItem(1); }},
            {"delete the last", [&](AtelierController& a) { a.deleteItem(last(a)); }},
            {"delete the first", [](AtelierController& a) { a.deleteItem(0); }},
            {"move one to another category", [](AtelierController& a) { a.moveItemToCategory(0, 1); }},
            {"move a selection",
             [](AtelierController& a) {
                 a.toggleItemSelection(0);
                 a.toggleItemSelection(1);
                 a.moveSelectedItemsToCategory(1);
             }},
            {"delete a selection",
             [&](AtelierController& a) {
                 a.toggleItemSelection(0);
                 a.toggleItemSelection(last(a));
                 a.deleteSelectedItems();
             }},
            {"rename the category",
             [&](AtelierController& a) {
                 a.updateCategory(0, Json{{"color", n}});
             }},
            {"add after the rename", add},
            {"from the toy box", [](AtelierController& a) { a.onAcceptSource(0, 0); }},
            {"delete the only item of another category",
             [](AtelierController& a) {
                 a.selectCategory(2);
                 a.deleteItem(0);
                 a.selectCategory(0);
             }},
            {"add to the empty category",
             [&](AtelierController& a) {
                 a.selectCategory(2);
                 add(a);
                 a.selectCategory(0);
             }},
            {"add once more", add},
        };
        // What each recorded step must give back: the state before it on undo, after it on redo.
        // The library as the atelier writes it: the text first stored may have had another form,
        // and an undo writes it in the atelier's (checked above after every edit, undo and redo).
        auto seen = [&] {
            Seen s = look(c, *m_store);
            s.stored[QStringLiteral("B_material_data")] = StoredValue(withHidden(c.categories()));
            s.stored[QStringLiteral("B_atelier_works_data")] = StoredValue(json::dumpQ(Json(c.workFolders())));
            return s;
        };
        std::vector<std::pair<Seen, Seen>> steps;
        for (int round = 0; round < rounds; ++round)
            for (const auto& [name, edit] : edits) {
                const Seen before = seen();
                const int count = c.atelierUndo().count();
                edit(c);
                storedIsTheLibrary(name);
                QVERIFY2(c.atelierUndo().count() - count <= 1, name);
                if (c.atelierUndo().count() > count)
                    steps.emplace_back(before, seen());
            }
        QVERIFY(steps.size() > edits.size());
        for (size_t i = steps.size(); i-- > 0;) {
            QVERIFY(c.atelierUndo().undo());
            storedIsTheLibrary("an undo");
            expectSame(seen(), steps[i].first);
        }
        for (size_t i = 0; i < steps.size(); ++i) {
            QVERIFY(c.atelierUndo().redo());
            storedIsTheLibrary("a redo");
            expectSame(seen(), steps[i].second);
        }
        AtelierController reread(*m_store);
        reread.init();
        QCOMPARE(json::dumpQ(Json(reread.categories())), json::dumpQ(Json(c.categories())));
        QCOMPARE(json::dumpQ(Json(reread.workFolders())), json::dumpQ(Json(c.workFolders())));
    }

    // A category record made from the one before by item edits: its value is built through any
    // number of them, it is known to differ only where the edits say so, and a long chain of such
    // records is let go without recursing through it.
    void recordsMadeFromItemEdits()
    {
        auto category = [](int items) {
            Json list = Json::array();
            for (int i = 0; i < items; ++i)
                list.push_back(i);
            return Json{{"name", "s"}, {"items", list}};
        };
        const auto base = std::make_shared<const CategoryRecord>(category(0));
        CategoryRecord::Ptr last = base;
        CategoryRecord::Ptr middle;
        const int edits = 100000;
        for (int i = 0; i < edits; ++i) {
            last = std::make_shared<const CategoryRecord>(last, ItemChange{ItemChange::Insert, size_t(i), Json(i)});
            if (i == edits / 2)
                middle = last;
        }
        QVERIFY(last->knownToDiffer(last->from()));
        QVERIFY(!last->knownToDiffer(middle));
        middle->settle(category(edits / 2 + 1));
        QCOMPARE(json::dump(last->value()), json::dump(category(edits)));
        QCOMPARE(json::dump(middle->value()), json::dump(category(edits / 2 + 1)));

        const auto one = std::make_shared<const CategoryRecord>(category(1));
        auto replacedIn = [&](const Json& item) {
            return std::make_shared<const CategoryRecord>(one, ItemChange{ItemChange::Replace, 0, item, item != 0});
        };
        QVERIFY(replacedIn(Json(7))->knownToDiffer(one));
        // 0 and 0.0 are equal values written differently: not known to differ.
        QVERIFY(!replacedIn(Json(0.0))->knownToDiffer(one));
        middle.reset();
        last.reset();
    }

    void editsThatChangeNothingRecordNothing()
    {
        AtelierController c(*m_store);
        start(c);
        c.moveSelectedItemsToCategory(1); // nothing selected
        c.removeFromFavorites(QStringLiteral("not there"));
        c.addToToyBox(Json{{"v", "boxed"}}); // that spell is in the box
        c.selectCategory(1);
        c.setMode(AtelierMode::works);
        QCOMPARE(c.atelierUndo().count(), 0);
    }

    // Undo brings the deleted container back with its items; selecting it again shows them.
    void deletedCategoryComesBackWithItsItems()
    {
        AtelierController c(*m_store);
        start(c);
        c.deleteCategory(0);
        QCOMPARE(c.categories().size(), size_t(2));
        c.atelierUndo().undo();
        c.selectCategory(0);
        QCOMPARE(c.currentItems().size(), size_t(3));
        QCOMPARE(QString::fromStdString(c.currentItems()[2]["l"].get<std::string>()), QStringLiteral("i2"));
    }

    void clearedOnReload_data()
    {
        QTest::addColumn<Edit>("reload");
        QTest::newRow("another cartridge or an import") << Edit([](AtelierController& c) { c.init(); });
        QTest::newRow("reset") << Edit([](AtelierController& c) { c.resetCurrentCartridge(); });
    }
    void clearedOnReload()
    {
        QFETCH(Edit, reload);
        AtelierController c(*m_store);
        start(c);
        c.deleteItem(0);
        reload(c);
        QCOMPARE(c.atelierUndo().count(), 0);
    }

    // The canvas deleted a category from under the atelier (another writer): undoing an earlier
    // step would write back a library that no longer exists, so the steps go.
    void staleWhenAnotherWriterChangesWhatAStepChanged()
    {
        AtelierController c(*m_store);
        start(c);
        c.addItemData(Json{{"l", "n"}, {"v", "nv"}});
        QObject other;
        {
            const StorageService::WriterScope writer(*m_store, &other);
            m_store->setStringList("studio_favorites", {}); // a part no step changed
        }
        QCOMPARE(c.atelierUndo().count(), 1);
        {
            const StorageService::WriterScope writer(*m_store, &other);
            m_store->setString("B_material_data", R"([{"name":"t","items":[]}])");
        }
        QCOMPARE(c.atelierUndo().count(), 0);
        QCOMPARE(c.categories().size(), size_t(1));
    }

    void atMostTheLimit()
    {
        AtelierController c(*m_store);
        start(c);
        for (int i = 0; i < AtelierUndo::kLimit + 20; ++i)
            c.updateItem(0, Json{{"v", "v" + std::to_string(i)}});
        QCOMPARE(c.atelierUndo().count(), AtelierUndo::kLimit);
        while (c.atelierUndo().canUndo())
            QVERIFY(c.atelierUndo().undo());
        QCOMPARE(QString::fromStdString(c.currentItems()[0]["v"].get<std::string>()), QStringLiteral("v19"));
    }
};

QTEST_GUILESS_MAIN(TestAtelierUndo)
#include "test_atelier_undo.moc"
