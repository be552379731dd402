/*
 * Runs a PuzzleController (the canvas) and an AtelierController over one StorageService and checks
 * that each sees the other's toy-box and work changes, and that no save from one side drops what
 * the other wrote. Each test points the store at a fresh file in init() and builds both
 * controllers on it. It calls initApp() and init() before any edit, then interleaves edits and
 * saves. Results are read back from the store directly or through newly built controllers. The
 * saveWork refusals are covered as well, together with the rule that a refused save writes no
 * works data.
 */
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "support/core/store_helpers.h"

#include <QtTest>

namespace {

// Keeps the box order, so the QCOMPAREs below check order as well as content.
QStringList spellsOf(const QList<PiecePtr>& box)
{
    QStringList s;
    for (const PiecePtr& p : box)
        s << p->spell;
    return s;
}

// Reads each atelier entry's "v" member, which the canvas shows as the piece's spell: the entry
// added with "v" "from atelier" comes back as that spell on the canvas side.
QStringList spellsOf(const std::vector<Json>& box)
{
    QStringList s;
    for (const Json& e : box)
        s << json::qs(e["v"].get<std::string>());
    return s;
}

// Puts the given text in three of the piece's fields, so dragged("cat") gives "drag_cat", "cat",
// "cat"; every other field is the same for each call.
PiecePtr dragged(const QString& spell)
{
    return makePiece({"drag_" + spell, spell, spell, 0xFF123456u, false, 0, "A", Clock::LocalTime::now()});
}

// Collects the "l" member of each entry under the folder's "items", in stored order.
QStringList workTitles(const Json& folder)
{
    QStringList titles;
    for (const Json& w : folder["items"])
        titles << json::qs(w["l"].get<std::string>());
    return titles;
}

} // namespace

// The canvas controller and the atelier keep their own copies of the toy box and the works;
// neither may save an older copy over what the other has just written.
class TestControllerConsistency : public QObject {
    Q_OBJECT

    StoreFiles m_files;
    // Shared by every controller a test builds, so data written by one is what the others read
    // back.
    StorageService m_store;

private slots:
    // Qt Test runs this before each test slot, so no test sees entries left by another.
    void init() { QVERIFY(m_store.init(m_files.fresh())); }

    void toyBoxEntriesSurviveInterleavedSaves()
    {
        PuzzleController canvas(m_store);
        AtelierController atelier(m_store);
        canvas.initApp();
        atelier.init();

        canvas.addTag(dragged("from canvas 1"));
        // The atelier sees the canvas's addition without any explicit reload.
        QCOMPARE(spellsOf(atelier.toyBox()), QStringList({"from canvas 1"}));

        atelier.addToToyBox(Json{{"l", "箱"}, {"v", "from atelier"}});
        QCOMPARE(spellsOf(canvas.toyBox()), QStringList({"from canvas 1", "from atelier"}));

        canvas.addTag(dragged("from canvas 2"));
        // Followed by saveAll, this makes the atelier write its copy while "from canvas 2" is only
        // in the canvas's copy; the later comparisons fail if that write drops it.
        atelier.toggleItemSelection(0); // an atelier change that saves nothing new
        atelier.saveAll();
        const QStringList all = {"from canvas 1", "from atelier", "from canvas 2"};
        QCOMPARE(spellsOf(atelier.toyBox()), all);
        QCOMPARE(spellsOf(canvas.toyBox()), all);

        // Index 0 is "from canvas 1"; the count of 2 after the canvas saves shows the canvas copy
        // had already lost it.
        atelier.removeFromToyBox(0);
        canvas.rollGacha(); // saves the canvas's copy
        QCOMPARE(m_store.getStringList("A_toybox_data")->size(), 2);

        // New controllers read only what reached the store, so these checks prove the order was
        // persisted and not just kept in memory.
        PuzzleController canvas2(m_store);
        AtelierController atelier2(m_store);
        canvas2.initApp();
        atelier2.init();
        QCOMPARE(spellsOf(canvas2.toyBox()), QStringList({"from atelier", "from canvas 2"}));
        QCOMPARE(spellsOf(atelier2.toyBox()), QStringList({"from atelier", "from canvas 2"}));
    }

    void resetEmptiesTheCanvasToyBoxToo()
    {
        PuzzleController canvas(m_store);
        AtelierController atelier(m_store);
        canvas.initApp();
        atelier.init();
        canvas.addTag(dragged("captured"));
        // The later addTag must not bring back the captured entry, and the box and the stored list
        // must both stay empty.
        atelier.resetCurrentCartridge();
        canvas.syncData();
        canvas.addTag(dragged("cat"));
        QVERIFY(canvas.toyBox().isEmpty());
        QVERIFY(m_store.getStringList("A_toybox_data")->isEmpty());
    }

    void worksSavedFromTheCanvasAndTheAtelierAreKept()
    {
        PuzzleController canvas(m_store);
        AtelierController atelier(m_store);
        canvas.initApp();
        atelier.init();
        canvas.addTag(dragged("cat"));

        // A folder made in the atelier after the canvas took its copy: the copy follows at once.
        atelier.setMode(AtelierMode::works);
        atelier.addCategoryData(Json{{"name", "Mine"}});
        // Three folders exist before "Mine" is added, so the canvas count of 4 shows it took the
        // new folder without reloading.
        QCOMPARE(canvas.workFolders().size(), size_t(4));

        // Position 0 only succeeds because a folder name is given; saveWorkGuards shows position 0
        // without a name is refused.
        const auto saved = canvas.saveWork("from canvas", 0, "Mine");
        QCOMPARE(saved.status, PuzzleController::WorkSaveResult::Saved);
        QCOMPARE(saved.folderName, QStringLiteral("Mine"));

        // The atelier took the work over; its next save keeps it.
        const auto mine = std::find_if(atelier.workFolders().begin(), atelier.workFolders().end(),
                                       [](const Json& f) { return f["name"] == "Mine"; });
        QVERIFY(mine != atelier.workFolders().end());
        QCOMPARE(workTitles(*mine), QStringList({"from canvas"}));
        // This atelier save must keep the work the canvas stored in "Mine".
        atelier.addCategoryData(Json{{"name", "Another"}});

        // And the canvas keeps what the atelier added when it saves again.
        QCOMPARE(canvas.saveWork("second", 1, "Mine").status, PuzzleController::WorkSaveResult::Saved);
        // A fresh controller reads only the store, so "Another" and both works must have been
        // written and none overwritten by an older copy.
        AtelierController reloaded(m_store);
        reloaded.init();
        QStringList names;
        for (const Json& f : reloaded.workFolders())
            names << json::qs(f["name"].get<std::string>());
        QVERIFY(names.contains("Another"));
        const auto again = std::find_if(reloaded.workFolders().begin(), reloaded.workFolders().end(),
                                        [](const Json& f) { return f["name"] == "Mine"; });
        QCOMPARE(workTitles(*again), QStringList({"from canvas", "second"}));
        // Works saved from the canvas carry this fixed memo text.
        QCOMPARE((*again)["items"][0]["memo"].get<std::string>(), std::string("メイン画面から保存"));
    }

    void saveWorkGuards_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("status");
        QTest::newRow("blank title") << "  " << 0 << int(PuzzleController::WorkSaveResult::NoTitle);
        QTest::newRow("initial folder") << "t" << 0 << int(PuzzleController::WorkSaveResult::NoFolder);
        QTest::newRow("out of range") << "t" << 9 << int(PuzzleController::WorkSaveResult::NoFolder);
        QTest::newRow("negative") << "t" << -1 << int(PuzzleController::WorkSaveResult::NoFolder);
    }
    void saveWorkGuards()
    {
        QFETCH(QString, title);
        QFETCH(int, position);
        PuzzleController canvas(m_store);
        canvas.initApp();
        canvas.addTag(dragged("cat"));
        QTEST(int(canvas.saveWork(title, position).status), "status");
        // A refused save must not create the works key at all.
        QVERIFY(!m_store.get("A_atelier_works_data"));
    }
};

QTEST_GUILESS_MAIN(TestControllerConsistency)
#include "test_controller_consistency.moc"
