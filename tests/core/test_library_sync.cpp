/*
 * Runs a PuzzleController (the canvas) and an AtelierController on one StorageService and checks
 * that a write by either side, or straight into the store, shows on the other side and survives a
 * restart. init gives each test a fresh store file and starts both controllers. restart releases
 * them, reopens the store on the same path and starts them again, so every check after it tests
 * what was stored. compareSides compares categories, work folders and toy box spells between the
 * two sides. Other tests cover background parsing of large stored texts, per-category revisions,
 * item-level following of stored writes, the default-data switch, folder order and item selection.
 */
#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_undo.h"
#include "core/controllers/library_rules.h"
#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_keys.h"
#include "support/core/json_records.h"
#include "support/core/store_helpers.h"

#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each value names one case of the switch in editsReachTheOtherSide, and the rows of its data
// function pair it with spells to check.
enum class Edit {
    // In the atelier.
    addCategoryWithItems,
    addItemToBuiltInCategory,
    editItemSpell,
    moveItem,
    deleteItemIntoToyBox,
    addFolder,
    renameFolder,
    reorderFolders,
    reorderCategories,
    addChimeraAndFileIt,
    toyBoxToCategory,
    deleteCategory,
    renameCategory,
    makeCategoryNegative,
    undoAtelierStep,
    importIntoCategory,
    switchCartridgeAndBack,
    editInOtherCartridge,
    // Another writer of the stored library (another copy of the program, a pack).
    storedTextEditedElsewhere,
    storedTextRewrittenElsewhere,
    // On the canvas.
    saveWork,
    createFolder,
    captureUnknownSpell,
    dropIntoToyBox,
};

// The spell fills two fields of the piece and the other fields are fixed, so only id and spell
// differ between calls.
PiecePtr piece(const QString& id, const QString& spell)
{
    return makePiece({id, spell, spell, 0xFF123456u, false, 0, QStringLiteral("A"), Clock::LocalTime::now()});
}

// The canvas toy box holds pieces, which are read by their spell.
QStringList toyBoxSpells(const PuzzleController& canvas)
{
    QStringList spells;
    for (const PiecePtr& p : canvas.toyBox())
        spells << p->spell;
    return spells;
}

// The atelier toy box holds JSON entries whose spell is under "v", so both overloads give lists
// that compareSides can set side by side.
QStringList toyBoxSpells(const AtelierController& atelier)
{
    QStringList spells;
    for (const Json& e : atelier.toyBox())
        spells << json::toText(e["v"]);
    return spells;
}

QString dumpArray(const Json& array)
{
    return json::dumpQ(array);
}

// A JSON text written with ' for ", to keep the rows of texts readable.
QString j(const char* text)
{
    // Every ' becomes ", so a row that needs a quote inside a JSON string writes \\' in the C++
    // source, which turns into the escaped \" in the text.
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

// Returns -1 when no record has that name, as QStringList::indexOf does.
int indexOfName(const std::vector<Json>& list, const QString& name)
{
    const QStringList names = namesOf(list);
    return int(names.indexOf(name));
}

int indexOfName(const Json& array, const QString& name)
{
    // get_ref throws unless the value is an array.
    return indexOfName(array.get_ref<const Json::array_t&>(), name);
}

// Eight categories of 1,000 items: a stored text well over the size parsed on the worker.
Json largeCategories()
{
    Json categories = Json::array();
    // The spells differ for each category and item: c = 7 and i = 999 give "spell 7 999 and some
    // words", which later tests use as a spell the library knows.
    for (int c = 0; c < 8; ++c) {
        Json items = Json::array();
        for (int i = 0; i < 1000; ++i)
            items.push_back(Json{{"l", "素材 " + std::to_string(i)},
                                 {"v", "spell " + std::to_string(c) + " " + std::to_string(i) + " and some words"}});
        categories.push_back(Json{{"name", "大 " + std::to_string(c)}, {"items", items}});
    }
    return categories;
}

} // namespace

// Lets Edit serve as a QTest data column.
Q_DECLARE_METATYPE(Edit)

// The canvas and the atelier show one library: whatever one of them writes, the other shows at
// once, and a restart shows the same again.
class TestLibrarySync : public QObject {
    Q_OBJECT

    StoreFiles m_files;
    // Kept so that restart can open the same store file again.
    QString m_path;
    // Held by pointer so that restart can swap in a new store object; both controllers are built
    // on *m_store.
    std::unique_ptr<StorageService> m_store;
    std::unique_ptr<PuzzleController> m_canvas;
    std::unique_ptr<AtelierController> m_atelier;

    PuzzleController& canvas() { return *m_canvas; }
    AtelierController& atelier() { return *m_atelier; }

    // Builds the two controllers on the current store and loads them; init and restart both call
    // it.
    void start()
    {
        m_canvas = std::make_unique<PuzzleController>(*m_store);
        m_atelier = std::make_unique<AtelierController>(*m_store);
        m_canvas->initApp();
        m_atelier->init();
    }

    void restart()
    {
        // The controllers go first, because each was built on the store object that is about to be
        // replaced.
        m_canvas.reset();
        m_atelier.reset();
        m_store = std::make_unique<StorageService>();
        QVERIFY(m_store->init(m_path));
        start();
    }

    // Both sides show the same categories, folders and toy box.
    void compareSides()
    {
        // The atelier's categories are copied into a Json array so that both sides dump through
        // the same dumpArray text and compare as text.
        Json categories = Json::array();
        for (const Json& c : atelier().categories())
            categories.push_back(c);
        QCOMPARE(dumpArray(canvas().categories()), dumpArray(categories));
        Json folders = Json::array();
        for (const Json& f : atelier().workFolders())
            folders.push_back(f);
        QCOMPARE(dumpArray(canvas().workFolders()), dumpArray(folders));
        // The toy boxes are compared by spell alone, in order.
        QCOMPARE(toyBoxSpells(canvas()), toyBoxSpells(atelier()));
    }

private slots:
    void init()
    {
        // Each test starts on a fresh store file.
        m_path = m_files.fresh();
        m_store = std::make_unique<StorageService>();
        QVERIFY(m_store->init(m_path));
        start();
    }
    void cleanup()
    {
        // Same order as in restart: the controllers go before the store they were built on.
        m_canvas.reset();
        m_atelier.reset();
        m_store.reset();
    }

    // Each row names one edit, one spell that must be known afterwards and one that must not; an
    // empty string skips that check.
    void editsReachTheOtherSide_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("known");   // a spell the canvas must know afterwards, or ""
        QTest::addColumn<QString>("unknown"); // a spell it must no longer know, or ""
        QTest::newRow("atelier: category with two items") << Edit::addCategoryWithItems << "mine two"
                                                          << "";
        QTest::newRow("atelier: item in a built-in category") << Edit::addItemToBuiltInCategory << "added"
                                                              << "";
        // Editing the only item's spell replaces it, so the old spell must be gone.
        QTest::newRow("atelier: spell edited") << Edit::editItemSpell << "mine one edited"
                                               << "mine one";
        QTest::newRow("atelier: item moved") << Edit::moveItem << "mine one"
                                             << "";
        // deleteItem puts the item into the toy box, and the row still expects "mine one" to be
        // known from there.
        QTest::newRow("atelier: item deleted into the toy box") << Edit::deleteItemIntoToyBox << "mine one"
                                                                << "";
        QTest::newRow("atelier: folder added") << Edit::addFolder << ""
                                               << "";
        QTest::newRow("atelier: folder renamed") << Edit::renameFolder << ""
                                                 << "";
        QTest::newRow("atelier: folders reordered") << Edit::reorderFolders << ""
                                                    << "";
        QTest::newRow("atelier: categories reordered") << Edit::reorderCategories << "mine one"
                                                       << "";
        QTest::newRow("atelier: chimera filed into a category") << Edit::addChimeraAndFileIt << "(a:1.2), (b:0.8)"
                                                                << "";
        QTest::newRow("atelier: toy box entry filed") << Edit::toyBoxToCategory << "parked"
                                                      << "";
        // Deleting the category drops its only spell.
        QTest::newRow("atelier: category deleted") << Edit::deleteCategory << ""
                                                   << "mine one";
        QTest::newRow("atelier: category renamed") << Edit::renameCategory << "mine one"
                                                   << "";
        QTest::newRow("atelier: category made negative") << Edit::makeCategoryNegative << "mine one"
                                                         << "";
        // After the undo the first spell is back and the edited one is gone.
        QTest::newRow("atelier: step undone") << Edit::undoAtelierStep << "mine one"
                                              << "mine one edited";
        QTest::newRow("atelier: materials imported") << Edit::importIntoCategory << "imported two"
                                                     << "";
        QTest::newRow("cartridge switched and back") << Edit::switchCartridgeAndBack << "mine one"
                                                     << "";
        // Ending in cartridge B, the canvas knows B's spell and not A's.
        QTest::newRow("atelier: edit in another cartridge") << Edit::editInOtherCartridge << "only in B"
                                                            << "mine one";
        QTest::newRow("elsewhere: one item of the stored text") << Edit::storedTextEditedElsewhere << "from elsewhere"
                                                                << "mine one";
        QTest::newRow("elsewhere: the text rewritten with spaces") << Edit::storedTextRewrittenElsewhere << "spaced out"
                                                                   << "mine one";
        QTest::newRow("canvas: work saved") << Edit::saveWork << "x, y"
                                            << "";
        QTest::newRow("canvas: folder made") << Edit::createFolder << ""
                                             << "";
        QTest::newRow("canvas: unknown spell captured") << Edit::captureUnknownSpell << "brand new"
                                                        << "";
        QTest::newRow("canvas: piece dropped into the toy box") << Edit::dropIntoToyBox << "boxed"
                                                                << "";
    }
    void editsReachTheOtherSide()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, known);
        QFETCH(QString, unknown);

        // A user category with one item and a user folder, made in the atelier.
        atelier().addCategoryData(Json{{"name", "自作"}, {"color", 4278190335u}});
        // The item goes into "自作", the category just added; the later cases reach it through mine.
        QVERIFY(atelier().addItemData(Json{{"l", "一"}, {"v", "mine one"}}));
        atelier().setMode(AtelierMode::works);
        // In works mode addCategoryData makes a work folder, here "Mine".
        atelier().addCategoryData(Json{{"name", "Mine"}});
        atelier().setMode(AtelierMode::materials);
        // Both sides must agree even before the edit under test.
        compareSides();
        // The index of "自作" among the atelier's categories, which the switch cases and the data
        // rows rely on.
        const int mine = indexOfName(atelier().categories(), QStringLiteral("自作"));

        switch (edit) {
        case Edit::addCategoryWithItems:
            atelier().addCategoryData(Json{{"name", "二つ"}});
            QVERIFY(atelier().addItemData(Json{{"l", "a"}, {"v", "mine two"}}));
            QVERIFY(atelier().addItemData(Json{{"l", "b"}, {"v", "mine three"}}));
            break;
        case Edit::addItemToBuiltInCategory:
            // Index 0 is a built-in category while the defaults are shown.
            atelier().selectCategory(0);
            QVERIFY(atelier().addItemData(Json{{"l", "足"}, {"v", "added"}}));
            break;
        case Edit::editItemSpell:
            atelier().selectCategory(mine);
            atelier().updateItem(0, Json{{"l", "一"}, {"v", "mine one edited"}});
            break;
        case Edit::moveItem:
            atelier().selectCategory(mine);
            // Moves item 0 of mine into category 0; the canvas shows it at once as that category's
            // last item.
            atelier().moveItemToCategory(0, 0);
            QCOMPARE(json::toText(canvas().categories()[0]["items"].back()["v"]), QStringLiteral("mine one"));
            break;
        case Edit::deleteItemIntoToyBox:
            atelier().selectCategory(mine);
            atelier().deleteItem(0);
            break;
        case Edit::addFolder:
            atelier().setMode(AtelierMode::works);
            atelier().addCategoryData(Json{{"name", "Another"}});
            // In works mode the new entry lands among the work folders.
            QVERIFY(indexOfName(atelier().workFolders(), QStringLiteral("Another")) >= 0);
            break;
        case Edit::renameFolder:
            atelier().setMode(AtelierMode::works);
            atelier().updateCategory(indexOfName(atelier().workFolders(), QStringLiteral("Mine")),
                                     Json{{"name", "Renamed"}});
            break;
        case Edit::reorderFolders:
            atelier().setMode(AtelierMode::works);
            // reorderList(from, to) moves the entry at from to to, so "Mine" comes first.
            atelier().reorderList(indexOfName(atelier().workFolders(), QStringLiteral("Mine")), 0);
            QCOMPARE(namesOf(atelier().workFolders()).first(), QStringLiteral("Mine"));
            break;
        case Edit::reorderCategories:
            atelier().reorderList(mine, 0);
            QCOMPARE(namesOf(atelier().categories()).first(), QStringLiteral("自作"));
            break;
        case Edit::addChimeraAndFileIt: {
            // The chimera is stored, put into the toy box, and then accepted from its toy box
            // index, the last one, into mine.
            const Json chimera{{"id", "chimera_1"}, {"l", "合成"}, {"v", "(a:1.2), (b:0.8)"}, {"color", 4288423856u}};
            atelier().addChimera(chimera);
            atelier().addToToyBox(chimera);
            atelier().onAcceptSource(int(atelier().toyBox().size()) - 1, mine);
            break;
        }
        case Edit::toyBoxToCategory:
            atelier().addToToyBox(Json{{"l", "箱"}, {"v", "parked"}});
            // Files toy box entry 0 into mine; the row expects "parked" to be known afterwards.
            atelier().onAcceptSource(0, mine);
            break;
        case Edit::deleteCategory:
            atelier().deleteCategory(mine);
            // The canvas drops the category with no further call.
            QCOMPARE(indexOfName(canvas().categories(), QStringLiteral("自作")), -1);
            break;
        case Edit::renameCategory:
            atelier().updateCategory(mine, Json{{"name", "改名"}});
            QCOMPARE(json::toText(canvas().categories()[size_t(mine)]["name"]), QStringLiteral("改名"));
            break;
        case Edit::makeCategoryNegative: {
            // negativeChange builds the change that marks this category negative, updateCategory
            // applies it, and the canvas copy shows the flag.
            const Json change =
                library::negativeChange(atelier().categories()[size_t(mine)], QStringLiteral("自作"), true);
            atelier().updateCategory(mine, change);
            QVERIFY(library::isNegativeCategory(canvas().categories()[size_t(mine)]));
            // The gacha draws no negative material: with only that category shown, it draws nothing.
            m_store->setBool(QStringLiteral("use_default_A"), false);
            canvas().updateGachaCount(3);
            canvas().rollGacha();
            QVERIFY(canvas().pieces().isEmpty());
            m_store->setBool(QStringLiteral("use_default_A"), true);
            break;
        }
        case Edit::undoAtelierStep:
            atelier().selectCategory(mine);
            atelier().updateItem(0, Json{{"l", "一"}, {"v", "mine one edited"}});
            // The edit has reached the canvas before it is undone.
            QVERIFY(canvas()._checkIsKnown(QStringLiteral("mine one edited")));
            QVERIFY(atelier().atelierUndo().undo());
            break;
        case Edit::importIntoCategory: {
            // Imports two materials into mine; with the one item mine already had, the canvas copy
            // holds 3.
            AtelierController::ImportTarget target;
            target.categoryIndex = mine;
            const auto outcome =
                atelier().importMaterials({{QStringLiteral("い"), QStringLiteral("imported one"), QString()},
                                           {QStringLiteral("ろ"), QStringLiteral("imported two"), QString()}},
                                          target);
            QCOMPARE(outcome.status, AtelierController::ImportOutcome::Imported);
            QCOMPARE(canvas().categories()[size_t(mine)]["items"].size(), size_t(3));
            break;
        }
        case Edit::switchCartridgeAndBack:
        case Edit::editInOtherCartridge:
            // Both cartridge cases switch through the canvas and reload the atelier with init.
            // Cartridge B has no "自作", and a category made in B must show on both sides.
            canvas().switchCartridge(QStringLiteral("B"));
            atelier().init();
            QCOMPARE(indexOfName(canvas().categories(), QStringLiteral("自作")), -1);
            compareSides();
            atelier().addCategoryData(Json{{"name", "B の"}});
            QVERIFY(atelier().addItemData(Json{{"l", "び"}, {"v", "only in B"}}));
            compareSides();
            // editInOtherCartridge stays in B, so its later checks and its restart run on B.
            if (edit == Edit::editInOtherCartridge)
                break;
            canvas().switchCartridge(QStringLiteral("A"));
            atelier().init();
            // Back in A, the spell made in B is not known.
            QVERIFY(!canvas()._checkIsKnown(QStringLiteral("only in B")));
            break;
        case Edit::storedTextEditedElsewhere:
        case Edit::storedTextRewrittenElsewhere: {
            // Reads the stored text directly, as another writer would; value() needs the key to be
            // present.
            std::optional<Json> stored = json::parse(m_store->read<QString>(QStringLiteral("A_material_data")).value());
            QVERIFY(stored && stored->is_array());
            Json& item = (*stored)[size_t(mine)]["items"][0];
            // Item 0 of mine gets a new spell. It is written back either compact or indented by
            // one space, so the second row rewrites nearly every byte of the text.
            item["v"] = edit == Edit::storedTextEditedElsewhere ? "from elsewhere" : "spaced out";
            m_store->setString(
                QStringLiteral("A_material_data"),
                QString::fromStdString(edit == Edit::storedTextEditedElsewhere ? stored->dump() : stored->dump(1)));
            break;
        }
        case Edit::saveWork: {
            canvas().addTag(piece("drag_1", "x"));
            canvas().addTag(piece("drag_2", "y"));
            // The work goes into folder "Mine" and is at once that folder's first item in the
            // atelier.
            const auto saved = canvas().saveWork(QStringLiteral("作品"), 0, QStringLiteral("Mine"));
            QCOMPARE(saved.status, PuzzleController::WorkSaveResult::Saved);
            const int folder = indexOfName(atelier().workFolders(), QStringLiteral("Mine"));
            QCOMPARE(json::toText(atelier().workFolders()[size_t(folder)]["items"][0]["l"]), QStringLiteral("作品"));
            break;
        }
        case Edit::createFolder: {
            // The spaces around the name are trimmed, and the new folder is a user folder, not a
            // default one.
            const auto made = canvas().createWorkFolder(QStringLiteral(" 新しい "));
            QCOMPARE(made.status, PuzzleController::WorkSaveResult::Saved);
            QCOMPARE(made.folderName, QStringLiteral("新しい"));
            const int folder = indexOfName(atelier().workFolders(), QStringLiteral("新しい"));
            QVERIFY(folder >= 0);
            QVERIFY(!atelier().workFolders()[size_t(folder)]["isDefault"].get<bool>());
            break;
        }
        case Edit::captureUnknownSpell:
            // A spell the library does not know is captured, and it reaches the atelier's toy box.
            canvas().addTag(piece("drag_1", "brand new"));
            QCOMPARE(toyBoxSpells(atelier()), QStringList({"brand new"}));
            break;
        case Edit::dropIntoToyBox:
            QVERIFY(canvas().dropIntoToyBox(piece("drag_1", "boxed")));
            break;
        }
        compareSides();
        // After any edit the canvas keeps one revision per category.
        QCOMPARE(canvas().categoryRevisions().size(), canvas().categories().size());
        if (!known.isEmpty())
            QVERIFY(canvas()._checkIsKnown(known));
        if (!unknown.isEmpty())
            QVERIFY(!canvas()._checkIsKnown(unknown));

        // The store after a restart shows what both sides showed.
        const QString categories = dumpList(atelier().categories());
        const QString folders = dumpList(atelier().workFolders());
        const QStringList toyBox = toyBoxSpells(atelier());
        restart();
        QCOMPARE(dumpList(atelier().categories()), categories);
        QCOMPARE(dumpList(atelier().workFolders()), folders);
        QCOMPARE(toyBoxSpells(atelier()), toyBox);
        compareSides();
    }

    // An edit of one material replaces only its category in the canvas's copy, so that the sidebar
    // and the gacha rebuild only that one; the works stay as they were.
    void oneEditReplacesOnlyItsCategory()
    {
        atelier().addCategoryData(Json{{"name", "自作"}});
        QVERIFY(atelier().addItemData(Json{{"l", "一"}, {"v", "mine one"}}));
        const int mine = indexOfName(atelier().categories(), QStringLiteral("自作"));
        // Revisions before the edit: one per category, plus one for the list and one for the
        // works.
        const std::vector<quint64> before = canvas().categoryRevisions();
        const quint64 list = canvas().categoryListRevision();
        const quint64 works = canvas().worksRevision();
        atelier().selectCategory(mine);
        atelier().updateItem(0, Json{{"l", "一"}, {"v", "mine one edited"}});
        compareSides();
        // An item edit leaves the list and works revisions as they were.
        QCOMPARE(canvas().categoryListRevision(), list);
        QCOMPARE(canvas().worksRevision(), works);
        QCOMPARE(canvas().categoryRevisions().size(), before.size());
        // Only mine's revision grows, and every other category keeps its value.
        for (size_t c = 0; c < before.size(); ++c) {
            if (int(c) == mine)
                QVERIFY(canvas().categoryRevisions()[c] > before[c]);
            else
                QCOMPARE(canvas().categoryRevisions()[c], before[c]);
        }
        // A category added changes the list.
        atelier().addCategoryData(Json{{"name", "次"}});
        // Compared with the list revision taken before the item edit.
        QVERIFY(canvas().categoryListRevision() > list);
        compareSides();
    }

    // A large stored library is parsed on a worker thread: the copy it brings is the one a direct
    // read gives, an edit that needs it waits for it, and a write during the parse wins over it.
    void largeLibraryParsedInBackground()
    {
        // 8 categories of 1,000 items dump to more than 256 KiB, which the check below confirms.
        Json categories = largeCategories();
        const QString materials = QStringLiteral("A_material_data");
        m_store->setString(materials, json::dumpQ(categories));
        QVERIFY(m_store->readUtf8(materials)->size() > 256 * 1024); // large enough to go to the worker

        // Three more controllers share m_store with m_canvas. m_canvas never had
        // setParseInBackground(true), so it serves as the copy a direct read gives.
        PuzzleController background(*m_store);
        background.setParseInBackground(true);
        // initApp returns while the parse is still running.
        background.initApp();
        QVERIFY(background.isParsingMaterials());
        // QTRY_VERIFY runs the event loop until the worker's result has been taken or the timeout
        // runs out.
        QTRY_VERIFY(!background.isParsingMaterials());
        QCOMPARE(dumpArray(background.categories()), dumpArray(canvas().categories()));
        QCOMPARE(background.categoryRevisions().size(), background.categories().size());

        PuzzleController waiting(*m_store);
        waiting.setParseInBackground(true);
        waiting.initApp();
        QVERIFY(waiting.isParsingMaterials());
        // addTag needs the library to tell whether the spell is known, so it waits for the parse.
        // Parsing is over when it returns, and the spell, which is in the large library, is not
        // captured.
        waiting.addTag(piece("drag_1", QStringLiteral("spell 7 999 and some words")));
        QVERIFY(!waiting.isParsingMaterials());
        QVERIFY(waiting.toyBox().isEmpty()); // a known spell, not captured

        PuzzleController racing(*m_store);
        racing.setParseInBackground(true);
        racing.initApp();
        QVERIFY(racing.isParsingMaterials());
        // This write lands while racing's worker still parses the older text, and racing must end
        // with the newer one.
        categories[5]["items"][0]["v"] = "the newest";
        m_store->setString(materials, json::dumpQ(categories));
        QTRY_VERIFY(!racing.isParsingMaterials());
        QCOMPARE(dumpArray(racing.categories()), dumpArray(canvas().categories()));
        QVERIFY(racing._checkIsKnown(QStringLiteral("the newest")));
        // And the next write is followed as usual.
        categories[6]["items"][1]["v"] = "after that";
        m_store->setString(materials, json::dumpQ(categories));
        // There is no QTRY here: once the parse is done, a write is followed before setString
        // returns.
        QCOMPARE(dumpArray(racing.categories()), dumpArray(canvas().categories()));
    }

    // A load of the canvas whose stored library is large shows the canvas at once and takes the
    // library in the passes after: what arrives is what a direct read gives then, whatever happened
    // meanwhile, and an edit that needs the library takes it at once.
    void largeLibraryTakenAfterTheCanvas_data()
    {
        // Each row names what happens between initApp and the end of the parse.
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("works written") << "works written";
        QTest::newRow("materials written") << "materials written";
        QTest::newRow("cartridge switched") << "cartridge switched";
        QTest::newRow("cartridge switched while parsing") << "cartridge switched while parsing";
        QTest::newRow("known spell dropped") << "known spell dropped";
        QTest::newRow("work saved") << "work saved";
    }
    void largeLibraryTakenAfterTheCanvas()
    {
        QFETCH(QString, meanwhile);
        Json categories = largeCategories();
        const QString materials = QStringLiteral("A_material_data");
        const QString works = QStringLiteral("A_atelier_works_data");
        // One work folder, "保存先", holding one work, in A's works text.
        Json folders =
            Json::array({Json{{"name", "保存先"}, {"items", Json::array({Json{{"l", "w"}, {"v", "a work"}}})}}});
        m_store->setString(materials, json::dumpQ(categories));
        m_store->setString(works, json::dumpQ(folders));
        // A piece put on the canvas now is stored and comes back with the next load.
        canvas().addTag(piece("on_canvas", QStringLiteral("on the canvas")));
        // Opened again, the store leaves the large library in the file.
        m_canvas.reset();
        m_atelier.reset();
        m_store = std::make_unique<StorageService>();
        QVERIFY(m_store->init(m_path));
        QVERIFY(m_store->isLeftInFile(materials));

        PuzzleController loading(*m_store);
        loading.setParseInBackground(true);
        loading.initApp();
        // The canvas's piece is there at once, while categories and folders are still empty.
        QCOMPARE(loading.pieces().size(), 1);
        QVERIFY(loading.isParsingMaterials());
        QVERIFY(loading.categories().empty());
        QVERIFY(loading.workFolders().empty());
        QVERIFY(m_store->isLeftInFile(materials)); // not even read in the canvas's pass

        if (meanwhile == "works written") {
            // Each branch changes the store or the controller while the library is still being
            // taken.
            folders[0]["items"].push_back(Json{{"l", "new"}, {"v", "the newest work"}});
            m_store->setString(works, json::dumpQ(folders));
        } else if (meanwhile == "materials written") {
            categories[3]["items"][0]["v"] = "the newest";
            m_store->setString(materials, json::dumpQ(categories));
        } else if (meanwhile == "cartridge switched") {
            loading.switchCartridge(QStringLiteral("B"));
        } else if (meanwhile == "cartridge switched while parsing") {
            // Waits until the store has read the text out of the file, so that the switch falls
            // while the parse is under way.
            QTRY_VERIFY(!m_store->isLeftInFile(materials));
            loading.switchCartridge(QStringLiteral("B"));
        } else if (meanwhile == "known spell dropped") {
            loading.addTag(piece("dropped", QStringLiteral("spell 7 999 and some words")));
            // A drop needs the library, so it takes the library at once: the spell is known and
            // the works come with it.
            QVERIFY(!loading.isParsingMaterials());
            QVERIFY(!toyBoxSpells(loading).contains(u"spell 7 999 and some words"_s)); // known: not captured
            QVERIFY(!loading.workFolders().empty());
        } else if (meanwhile == "work saved") {
            // Saving into "保存先", a folder known only from the stored works, also needs the
            // library.
            QCOMPARE(loading.saveWork(QStringLiteral("題"), -1, QStringLiteral("保存先")).status,
                     PuzzleController::WorkSaveResult::Saved);
        }
        QTRY_VERIFY(!loading.isParsingMaterials());

        // A controller loaded directly afterwards is the reference for what loading must show.
        PuzzleController direct(*m_store);
        direct.initApp();
        QCOMPARE(loading.cartridgeId(), direct.cartridgeId());
        QCOMPARE(dumpArray(loading.categories()), dumpArray(direct.categories()));
        QCOMPARE(dumpArray(loading.workFolders()), dumpArray(direct.workFolders()));
        QCOMPARE(loading.categoryRevisions().size(), loading.categories().size());
        if (meanwhile == "works written")
            QVERIFY(loading._checkIsKnown(QStringLiteral("the newest work")));
        if (meanwhile == "materials written")
            QVERIFY(loading._checkIsKnown(QStringLiteral("the newest")));
        // In these rows cartridge B has no stored library, so nothing shows; otherwise the 8 large
        // categories do.
        if (meanwhile.startsWith(QLatin1String("cartridge")))
            QVERIFY(loading.categories().empty());
        else
            QCOMPARE(loading.categories().size(), size_t(8));
    }

    // Stored texts written one after another by any writer: the canvas follows each, item by item
    // where only items of one category changed, and its copy equals a fresh read every time.
    void itemEditsFollowedByTheirBytes_data()
    {
        // Each row is a series of stored texts: the first is loaded through a restart and each
        // later one is written over it.
        QTest::addColumn<QStringList>("texts");
        // Per write after the first: the category whose items alone were followed, or -1 when it
        // had to be read whole.
        QTest::addColumn<QList<int>>("itemsOf");
        // a and b are the two categories most rows start from.
        const QString a = j("{'name':'一','items':[{'l':'a','v':'alpha'},{'l':'b','v':'beta'},{'l':'c','v':'gamma'}]}");
        const QString b = j("{'name':'二','color':4278190335,'items':[{'l':'x','v':'x ray'}],'isNegative':false}");
        // Joins category texts into the text of an array.
        auto list = [](const QStringList& categories) { return u"["_s + categories.join(u',') + u"]"_s; };
        // The writes add an item to category 1, insert one into category 0, edit it, remove the
        // first item, then reverse the three; each one touches the items of a single category.
        QTest::newRow("added, inserted, edited, removed, moved")
            << QStringList{list({a, b}),
                           list({a, j("{'name':'二','color':4278190335,'items':[{'l':'x','v':'x "
                                      "ray'},{'l':'y','v':'yank'}],'isNegative':false}")}),
                           list({j("{'name':'一','items':[{'l':'a','v':'alpha'},{'l':'n','v':'new'},{'l':'b','v':'beta'"
                                   "},{'l':'c','v':'gamma'}]}"),
                                 j("{'name':'二','color':4278190335,'items':[{'l':'x','v':'x "
                                   "ray'},{'l':'y','v':'yank'}],'isNegative':false}")}),
                           list({j("{'name':'一','items':[{'l':'a','v':'alpha'},{'l':'n','v':'newer'},{'l':'b','v':'"
                                   "beta'},{'l':'c','v':'gamma'}]}"),
                                 j("{'name':'二','color':4278190335,'items':[{'l':'x','v':'x "
                                   "ray'},{'l':'y','v':'yank'}],'isNegative':false}")}),
                           list({j("{'name':'一','items':[{'l':'n','v':'newer'},{'l':'b','v':'beta'},{'l':'c','v':'"
                                   "gamma'}]}"),
                                 j("{'name':'二','color':4278190335,'items':[{'l':'x','v':'x "
                                   "ray'},{'l':'y','v':'yank'}],'isNegative':false}")}),
                           list({j("{'name':'一','items':[{'l':'c','v':'gamma'},{'l':'b','v':'beta'},{'l':'n','v':'"
                                   "newer'}]}"),
                                 j("{'name':'二','color':4278190335,'items':[{'l':'x','v':'x "
                                   "ray'},{'l':'y','v':'yank'}],'isNegative':false}")})}
            << QList<int>{1, 0, 0, 0, 0};
        // Category 0 is emptied and then given a new item, and both writes are followed by items.
        QTest::newRow("emptied and filled again")
            << QStringList{list({a, b}), list({j("{'name':'一','items':[]}"), b}),
                           list({j("{'name':'一','items':[{'l':'z','v':'zed'}]}"), b})}
            << QList<int>{0, 0};
        // The first write changes the name as well as an item, so the whole text is read; the
        // second changes an item only.
        QTest::newRow("the name changes with an item: read whole")
            << QStringList{list({a, b}),
                           list({j("{'name':'壱','items':[{'l':'a','v':'alpha'},{'l':'b','v':'beta "
                                   "2'},{'l':'c','v':'gamma'}]}"),
                                 b}),
                           list({j("{'name':'壱','items':[{'l':'a','v':'alpha'},{'l':'b','v':'beta "
                                   "3'},{'l':'c','v':'gamma'}]}"),
                                 b})}
            << QList<int>{-1, 0};
        // Brackets, braces, escaped quotes and backslashes inside strings must not be taken for
        // the text's structure.
        QTest::newRow("brackets, quotes and escapes inside texts")
            << QStringList{list(
                               {j("{'name':'一','items':[{'l':']},{\\'','v':'a [b] {c}'},{'l':'\\\\','v':'\\u3042'}]}"),
                                b}),
                           list({j("{'name':'一','items':[{'l':']},{\\'','v':'a [b] "
                                   "{c}'},{'l':'\\\\\\']','v':'}{'},{'l':'\\\\','v':'\\u3042'}]}"),
                                 b})}
            << QList<int>{0};
        // Spaces and line breaks around members do not stop item-level following.
        QTest::newRow("written with spaces and line breaks")
            << QStringList{u"[\n {\n  \"name\": \"一\",\n  \"items\": [\n   {\"l\": \"a\", \"v\": \"alpha\"},\n   {\"l\": \"b\", \"v\": \"beta\"}\n  ]\n }\n]"_s,
                           u"[\n {\n  \"name\": \"一\",\n  \"items\": [\n   {\"l\": \"a\", \"v\": \"alpha\"},\n   {\"l\": \"b2\", \"v\": \"beta\"} ,  {\"l\":\"c\",\"v\":\"gamma\"}\n  ]\n }\n]"_s}
            << QList<int>{0};
        // A category with two members named "items" is read whole.
        QTest::newRow("two members named items: read whole")
            << QStringList{list({j("{'name':'一','items':[{'l':'a','v':'alpha'}],'items':[{'l':'b','v':'beta'}]}"), b}),
                           list({j("{'name':'一','items':[{'l':'a','v':'alpha'}],'items':[{'l':'b','v':'beta 2'}]}"),
                                 b})}
            << QList<int>{-1};
        // A category with a member name written as an escape is read whole.
        QTest::newRow("an escaped member name: read whole")
            << QStringList{list(
                               {j("{'name':'一','items':[{'l':'a','v':'alpha'}],'\\u0069tems':[{'l':'b','v':'beta'}]}"),
                                b}),
                           list({j("{'name':'一','items':[{'l':'a','v':'alpha "
                                   "2'}],'\\u0069tems':[{'l':'b','v':'beta'}]}"),
                                 b})}
            << QList<int>{-1};
        // A text with an item that is not valid JSON is read whole, and so is the write after it,
        // the mended one.
        QTest::newRow("an item broken, then mended")
            << QStringList{list({a, b}),
                           list(
                               {j("{'name':'一','items':[{'l':'a','v':'alpha'},{'l':'b','v':},{'l':'c','v':'gamma'}]}"),
                                b}),
                           list({j("{'name':'一','items':[{'l':'a','v':'alpha'},{'l':'b','v':'mended'},{'l':'c','v':'"
                                   "gamma'}]}"),
                                 b})}
            << QList<int>{-1, -1};
        // Items that are strings rather than records make the category be read whole.
        QTest::newRow("items that are not records: read whole")
            << QStringList{list({j("{'name':'一','items':['alpha','beta']}"), b}),
                           list({j("{'name':'一','items':['alpha','beta','gamma']}"), b})}
            << QList<int>{-1};
    }
    void itemEditsFollowedByTheirBytes()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, itemsOf);
        const QString materials = QStringLiteral("A_material_data");
        // The first text is in place before the restart, so the canvas loads it whole.
        m_store->setString(materials, texts.first());
        restart();
        for (qsizetype step = 1; step < texts.size(); ++step) {
            const quint64 before = canvas().libraryRevision();
            m_store->setString(materials, texts[step]);
            // Every write must move the library revision on.
            QVERIFY2(canvas().libraryRevision() > before, qPrintable(u"write %1"_s.arg(step)));
            // A controller loaded from the same store now gives the copy the canvas must equal.
            PuzzleController fresh(*m_store);
            fresh.initApp();
            QCOMPARE(dumpArray(canvas().categories()), dumpArray(fresh.categories()));
            const PuzzleController::ItemChange& change = canvas().lastItemChange();
            const int expected = itemsOf[step - 1];
            // For a write followed by items, the last item change names that category and carries
            // its revision.
            if (expected >= 0) {
                QCOMPARE(change.category, qsizetype(expected));
                QCOMPARE(change.to, canvas().categoryRevisions()[size_t(expected)]);
            } else {
                // For a write read whole, the last item change must not carry the current library
                // revision.
                QVERIFY2(change.to != canvas().libraryRevision(),
                         qPrintable(u"write %1 followed by items"_s.arg(step)));
            }
            // Every string spell in the fresh copy must also be known to the canvas, beyond the
            // two copies dumping the same.
            for (const Json& category : fresh.categories())
                for (const Json& item : category.value("items", Json::array()))
                    if (item.is_object() && item.contains("v") && item["v"].is_string())
                        QVERIFY(canvas()._checkIsKnown(json::qs(item["v"].get<std::string>())));
        }
    }

    // A spell known only in the atelier is not captured into the toy box again on the canvas.
    void atelierSpellIsKnownOnTheCanvas()
    {
        // "自作" gets a spell that exists only in the atelier's library.
        atelier().addCategoryData(Json{{"name", "自作"}});
        QVERIFY(atelier().addItemData(Json{{"l", "新"}, {"v", "just added"}}));
        canvas().addTag(piece("drag_1", "just added"));
        // The spell is known, so neither toy box takes it.
        QVERIFY(canvas().toyBox().isEmpty());
        QVERIFY(atelier().toyBox().empty());
        // And the gacha draws from it: with only that category shown, every piece is from it.
        m_store->setBool(QStringLiteral("use_default_A"), false);
        // With use_default_A off, only "自作" is shown.
        QCOMPARE(canvas().categories().size(), size_t(1));
        canvas().updateGachaCount(3);
        canvas().rollGacha();
        // Asking for 3 gives 1 piece, from the only item of the only category shown.
        QCOMPARE(canvas().pieces().size(), 1);
        QCOMPARE(canvas().pieces().first()->spell, QStringLiteral("just added"));
    }

    // The switch hides and shows; nothing inside the built-ins or beside them is lost.
    void defaultDataOffEditOn()
    {
        // An item goes into built-in category 0 and a user category gets one of its own; full is
        // the text with the defaults shown.
        atelier().selectCategory(0);
        QVERIFY(atelier().addItemData(Json{{"l", "私の"}, {"v", "inside a built-in"}}));
        atelier().addCategoryData(Json{{"name", "自作"}});
        QVERIFY(atelier().addItemData(Json{{"l", "一"}, {"v", "mine"}}));
        const QString full = dumpList(atelier().categories());

        // With the switch off, only "自作" is shown and no work folder, since every folder so far is
        // built-in.
        m_store->setBool(QStringLiteral("use_default_A"), false);
        QCOMPARE(namesOf(atelier().categories()), QStringList({"自作"}));
        QVERIFY(atelier().workFolders().empty());
        compareSides();
        // The item inside the hidden built-in is no longer known.
        QVERIFY(!canvas()._checkIsKnown(QStringLiteral("inside a built-in")));

        // An edit while off saves the hidden records with it.
        atelier().selectCategory(0);
        QVERIFY(atelier().addItemData(Json{{"l", "二"}, {"v", "mine too"}}));
        atelier().setMode(AtelierMode::works);
        atelier().addCategoryData(Json{{"name", "Mine"}});
        compareSides();
        // After the restart the switch is still off and the edits made while off are kept.
        restart();
        QCOMPARE(namesOf(atelier().categories()), QStringList({"自作"}));
        QCOMPARE(namesOf(atelier().workFolders()), QStringList({"Mine"}));

        m_store->setBool(QStringLiteral("use_default_A"), true);
        // On again, 14 built-ins plus "自作" make 15 categories, and 3 built-in folders plus "Mine"
        // make 4.
        QCOMPARE(atelier().categories().size(), size_t(15));
        QCOMPARE(atelier().workFolders().size(), size_t(4));
        const Json& first = atelier().categories().front();
        // The item added inside the first built-in survived being hidden.
        QCOMPARE(json::toText(first["items"].back()["v"]), QStringLiteral("inside a built-in"));
        // "自作" is last and holds both of its items.
        QCOMPARE(atelier().categories().back()["items"].size(), size_t(2));
        QVERIFY(full != dumpList(atelier().categories())); // the item added while off is there too
        compareSides();
        QVERIFY(canvas()._checkIsKnown(QStringLiteral("inside a built-in")));
    }

    // Turning the defaults on brings the built-ins back into a library that lost them.
    void turningOnRestoresMissingBuiltIns()
    {
        // Both stored texts are written directly and hold only user records.
        m_store->setString(QStringLiteral("A_material_data"), QStringLiteral(R"([{"name":"自作","items":[]}])"));
        m_store->setString(QStringLiteral("A_atelier_works_data"), QStringLiteral(R"([{"name":"Mine","items":[]}])"));
        QCOMPARE(atelier().categories().size(), size_t(1));
        // restoreBuiltIns brings back the 14 built-in categories and 3 built-in folders, and a
        // second call adds nothing.
        atelier().restoreBuiltIns();
        QCOMPARE(atelier().categories().size(), size_t(15));
        QCOMPARE(namesOf(atelier().workFolders()),
                 QStringList({"LoRA", "Mine", "Negative (Protect)", "Positive (Style/Quality)"}));
        compareSides();
        atelier().restoreBuiltIns();
        QCOMPARE(atelier().categories().size(), size_t(15));
    }

    // A pack that hid the built-ins does not outlive a reset.
    void resetReturnsToTheFirstStart()
    {
        // The hide flag hides the built-ins, and the folder reorder stores the user's folder
        // order.
        m_store->setBool(QStringLiteral("A_hide_default"), true);
        atelier().setMode(AtelierMode::works);
        atelier().addCategoryData(Json{{"name", "B"}});
        atelier().addCategoryData(Json{{"name", "A"}});
        atelier().reorderList(1, 0);
        // Under the hide flag the atelier shows no categories.
        QVERIFY(atelier().categories().empty());
        // After executeAllClear and the reset both keys are gone, and the cartridge is back to the
        // 14 built-in categories and 3 built-in folders, with the user folders gone.
        canvas().executeAllClear();
        atelier().resetCurrentCartridge();
        QVERIFY(!m_store->contains(QStringLiteral("A_hide_default")));
        QVERIFY(!m_store->contains(QStringLiteral("A_user_folder_order")));
        QCOMPARE(atelier().categories().size(), size_t(14));
        QCOMPARE(atelier().workFolders().size(), size_t(3));
        compareSides();
    }

    // The user's folder order survives loads and saves from the canvas.
    void folderOrderSurvives()
    {
        // New folders come after the 3 built-ins, sorted by name: b, c and a are shown as a, b, c.
        atelier().setMode(AtelierMode::works);
        for (const char* name : {"b", "c", "a"})
            atelier().addCategoryData(Json{{"name", name}});
        QCOMPARE(namesOf(atelier().workFolders()),
                 QStringList({"LoRA", "Negative (Protect)", "Positive (Style/Quality)", "a", "b", "c"}));
        // Index 5 is "c", the last of six.
        atelier().reorderList(5, 0); // "c" first
        const QStringList order = namesOf(atelier().workFolders());
        QCOMPARE(order.first(), QStringLiteral("c"));
        atelier().addCategoryData(Json{{"name", "0"}}); // the user's order is not sorted away
        // "0" is appended after the user's order rather than sorted in, even though it would sort
        // first.
        QCOMPARE(namesOf(atelier().workFolders()), QStringList(order) << "0");
        compareSides();

        canvas().addTag(piece("drag_1", "x"));
        // Saving a work and making a folder from the canvas keep the order, and the new folder
        // goes at the end.
        QCOMPARE(canvas().saveWork(QStringLiteral("w"), 0, QStringLiteral("c")).status,
                 PuzzleController::WorkSaveResult::Saved);
        QCOMPARE(canvas().createWorkFolder(QStringLiteral("from canvas")).status,
                 PuzzleController::WorkSaveResult::Saved);
        QCOMPARE(namesOf(atelier().workFolders()), QStringList(order) << "0"
                                                                      << "from canvas");
        restart();
        QCOMPARE(namesOf(atelier().workFolders()), QStringList(order) << "0"
                                                                      << "from canvas");
        compareSides();
    }

    // Reordering never changes which container the selection belongs to.
    void selectionFollowsItsContainer_data()
    {
        // x, y and z are appended after the 14 built-ins at 14, 15 and 16; 17 is one past the last
        // index.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("the selected one to the front") << 15 << 0;
        QTest::newRow("another one across it") << 16 << 0;
        QTest::newRow("the selected one to the end") << 15 << 17;
        QTest::newRow("one before it to the end") << 14 << 17;
    }
    void selectionFollowsItsContainer()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        for (const char* name : {"x", "y", "z"}) {
            atelier().addCategoryData(Json{{"name", name}});
            for (const char* spell : {"1", "2", "3"})
                QVERIFY(atelier().addItemData(Json{{"l", spell}, {"v", std::string(name) + spell}}));
        }
        // Index 15 is "y"; its items 0 and 2, "y1" and "y3", are selected.
        atelier().selectCategory(15); // "y"
        atelier().toggleItemSelection(0);
        atelier().toggleItemSelection(2);
        atelier().reorderList(from, to);
        // Whatever moved, the selection still belongs to "y" and its indices stay 0 and 2.
        QCOMPARE(atelier().currentCategoryName(), QStringLiteral("y"));
        QCOMPARE(atelier().selectedMaterialIndices(), (std::set<int>{0, 2}));
        // Deleting the selection leaves "y2" in y and removes nothing from x or z.
        atelier().deleteSelectedItems();
        QCOMPARE(valuesOf(atelier().currentItems(), "v"), QStringList({"y2"}));
        for (const char* other : {"x", "z"}) {
            const int at = indexOfName(atelier().categories(), QString::fromLatin1(other));
            QCOMPARE(atelier().categories()[size_t(at)]["items"].size(), size_t(3));
        }
    }

    // Another writer changing the selected container drops the item selection instead of pointing
    // it at other items.
    void selectionDropsWhenItsItemsChangeElsewhere()
    {
        atelier().setMode(AtelierMode::works);
        atelier().addCategoryData(Json{{"name", "Mine"}});
        atelier().addItemData(Json{{"l", "a"}, {"v", "a"}});
        // Item 0 of the work folder "Mine" is selected.
        atelier().toggleItemSelection(0);
        canvas().addTag(piece("drag_1", "x"));
        // The canvas saves a work into the same folder, which changes its items from elsewhere.
        QCOMPARE(canvas().saveWork(QStringLiteral("w"), 0, QStringLiteral("Mine")).status,
                 PuzzleController::WorkSaveResult::Saved);
        // The folder stays current, but the selection is emptied.
        QCOMPARE(atelier().currentCategoryName(), QStringLiteral("Mine"));
        QVERIFY(atelier().selectedWorkIndices().empty());
    }

    // Editing a work saved from the canvas reaches every reader.
    void editedWorkReadsTheSameEverywhere()
    {
        atelier().setMode(AtelierMode::works);
        atelier().addCategoryData(Json{{"name", "Mine"}});
        canvas().addTag(piece("drag_1", "old spell"));
        // The saved work carries name and spell besides l and v, like the canvas work in the rules
        // test.
        QCOMPARE(canvas().saveWork(QStringLiteral("旧"), 0, QStringLiteral("Mine")).status,
                 PuzzleController::WorkSaveResult::Saved);
        // When the work is edited through l and v, its name and spell follow.
        atelier().updateItem(0, Json{{"l", "新"}, {"v", "new spell"}, {"memo", ""}});
        const Json work = atelier().currentItems()[0];
        QCOMPARE(json::toText(work["name"]), QStringLiteral("新"));
        QCOMPARE(json::toText(work["spell"]), QStringLiteral("new spell"));
        // The sender reads "spell" first, the toy box "name" first.
        atelier().updateStudioSlot(0, work);
        QCOMPARE(atelier().fullPrompt(), QStringLiteral("new spell"));
        // Once deleted, the work goes into the toy box with the new title and spell under l and v.
        atelier().deleteItem(0);
        QCOMPARE(json::toText(atelier().toyBox().back()["l"]), QStringLiteral("新"));
        QCOMPARE(json::toText(atelier().toyBox().back()["v"]), QStringLiteral("new spell"));
        QVERIFY(canvas()._checkIsKnown(QStringLiteral("new spell")));
    }

    // A toy box chip dropped twice makes two pieces, each with an identifier of its own.
    void twiceDroppedChipGetsItsOwnIdentifier()
    {
        // The first toy box entry is the chip, and it is added to the canvas twice.
        QVERIFY(canvas().dropIntoToyBox(piece("drag_1", "boxed")));
        const PiecePtr chip = canvas().toyBox().first();
        canvas().addTag(chip);
        canvas().addTag(chip);
        QCOMPARE(canvas().pieces().size(), 2);
        const PiecePtr first = canvas().pieces()[0];
        const PiecePtr second = canvas().pieces()[1];
        // Each added piece gets a new identifier, different from the other piece's and from the
        // chip's.
        QVERIFY(first->id != second->id);
        QVERIFY(first->id != chip->id && second->id != chip->id);
        QCOMPARE(second->spell, chip->spell);
        // Selection and lock act on one piece only; the chip in the toy box stays unlocked, and
        // the toy box keeps its 1 entry.
        canvas().toggleSelection(second->id);
        QCOMPARE(canvas().selectedIds(), QSet<QString>({second->id}));
        canvas().toggleLock(canvas().pieces()[1]);
        QVERIFY(!canvas().pieces()[0]->isLocked);
        QVERIFY(canvas().pieces()[1]->isLocked);
        QVERIFY(!chip->isLocked);
        QCOMPARE(canvas().toyBox().size(), 1);
        // A piece whose identifier is new keeps it.
        canvas().addTag(piece("drag_9", "fresh"));
        // "drag_9" is not in use yet, so the piece keeps it.
        QCOMPARE(canvas().pieces().last()->id, QStringLiteral("drag_9"));
    }
};

QTEST_GUILESS_MAIN(TestLibrarySync)
#include "test_library_sync.moc"
