/*
 * Checks that each canvas edit on PuzzleController records exactly one CanvasUndo step, and that
 * undoing and redoing it brings back the same piece objects, values, toy box and stored keys. look
 * captures a Seen snapshot of the controller and the store, and expectSame compares two snapshots
 * field by field. Each test builds a fresh controller on the in-memory store, seeds it through
 * start, and clears the stack so that only the edit under test is counted. Further cases cover
 * edits that record nothing, the step limit, nested steps, clearing when the canvas is replaced,
 * and toy-box writes from another owner.
 */
#include "core/controllers/canvas_undo.h"
#include "core/controllers/puzzle_controller.h"
#include "support/core/puzzle_helpers.h"
#include "support/core/store_helpers.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// Everything an undo must give back: the piece objects in order, each one's value, the same for
// the toy box, and what the store holds.
struct Seen {
    // Holds the pointers themselves, so the comparison in expectSame checks that the very same
    // objects come back, not just equal ones.
    QList<PiecePtr> pieces;
    // Copies taken when look runs, so an edit made afterwards to the shared objects cannot change
    // the snapshot.
    QList<PromptPiece> values;
    QList<PiecePtr> toyBox;
    QList<PromptPiece> toyValues;
    // Only cartridge A's keys are read, which are the same keys that start seeds.
    std::optional<StoredValue> storedCanvas;
    std::optional<StoredValue> storedToyBox;
};

// Copies the pointer lists and the stored values in one step, then dereferences each piece to copy
// its value, keeping the same order as the pointers.
Seen look(const PuzzleController& c, const StorageService& store)
{
    Seen seen{c.pieces(), {}, c.toyBox(), {}, store.get("A_current_canvas"), store.get("A_toybox_data")};
    for (const PiecePtr& p : c.pieces())
        seen.values << *p;
    for (const PiecePtr& p : c.toyBox())
        seen.toyValues << *p;
    return seen;
}

// Compares member by member, so that a failure names what differs.
void expectSame(const Seen& actual, const Seen& expected)
{
    // Sizes are compared first, so the index loops below never read past the end of the shorter
    // list.
    QCOMPARE(actual.pieces.size(), expected.pieces.size());
    for (qsizetype i = 0; i < actual.pieces.size(); ++i) {
        QVERIFY2(actual.pieces[i] == expected.pieces[i], qPrintable(QStringLiteral("another object at %1").arg(i)));
        // id, lock and creation time are compared on their own before the full equality, so that a
        // failure prints which of them differs.
        QCOMPARE(actual.values[i].id, expected.values[i].id);
        QCOMPARE(actual.values[i].isLocked, expected.values[i].isLocked);
        QCOMPARE(actual.values[i].createdAt.micros, expected.values[i].createdAt.micros);
        // Full equality catches any other member that the three checks above miss.
        QVERIFY(actual.values[i] == expected.values[i]);
    }
    QCOMPARE(actual.toyBox.size(), expected.toyBox.size());
    for (qsizetype i = 0; i < actual.toyBox.size(); ++i) {
        QVERIFY2(actual.toyBox[i] == expected.toyBox[i], qPrintable(QStringLiteral("another toy at %1").arg(i)));
        QVERIFY(actual.toyValues[i] == expected.toyValues[i]);
    }
    // Optional equality: passes when both values are absent, or when both are present and equal.
    QVERIFY(actual.storedCanvas == expected.storedCanvas);
    QVERIFY(actual.storedToyBox == expected.storedToyBox);
}

using Edit = std::function<void(PuzzleController&)>;

} // namespace

// Registers Edit with the meta-type system so that it can serve as a QTest data column and be read
// with QFETCH.
Q_DECLARE_METATYPE(Edit)

// Undo and redo of every canvas edit: the same objects, order, locks, creation times and toy box
// come back, and the store follows each time.
class TestCanvasUndo : public QObject, protected MemoryStoreFixture {
    Q_OBJECT

    // a, b (locked), c, d on the canvas, one toy in the box, a library to draw from; no steps yet.
    void start(PuzzleController& c)
    {
        // One category with five items gives rolls and captured spells a library to draw from.
        m_store.setString("A_material_data",
                          R"([{"name":"animals","color":4278190335,"items":[{"l":"猫","v":"cat"},{"l":"犬","v":"dog"},)"
                          R"({"l":"鳥","v":"bird"},{"l":"魚","v":"fish"},{"l":"蛙","v":"frog"}]}])");
        // One toy with the spell "boxed"; editsThatChangeNothingRecordNothing relies on that spell
        // already being in the box.
        m_store.setStringList("A_toybox_data", {R"({"id":"t1","name":"箱","spell":"boxed","colorValue":4279312947})"});
        // initApp loads the seeded keys, and the fixed seed makes rolls repeatable; the steps that
        // fill records are then cleared, so each test starts with an empty stack.
        c.initApp();
        c.setRandomSeed(7);
        fill(c, {piece("a"), piece("b", true), piece("c"), piece("d")});
        c.canvasUndo().clear();
    }

private slots:
    void init() { QVERIFY(openStore()); }
    void cleanup()
    {
        // Resets any clock a test fixed, so that it cannot leak into the next test.
        Clock::setSource(nullptr);
        closeStore();
    }

    // Each row gives one edit, the undo text it must record, and whether the step must be reported
    // as destructive.
    void everyStep_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("destructive");
        // Toggles each id in turn; batch rows use it to select pieces before acting on them.
        auto select = [](PuzzleController& c, const QStringList& ids) {
            for (const QString& id : ids)
                c.toggleSelection(id);
        };
        // The spell is in neither the library nor the toy box, so the add also captures it into
        // the box (toyBoxWrittenElsewhere shows the box growing by one); the single step must
        // cover both changes.
        QTest::newRow("add, capturing an unknown spell")
            << Edit([](PuzzleController& c) { c.addTag(piece("n", false, "unheard of")); }) << "ピースを追加" << false;
        QTest::newRow("add at a position")
            << Edit([](PuzzleController& c) { c.addTag(piece("n", false, "cat"), 1); }) << "ピースを追加" << false;
        // Re-adding an object that is already on the canvas must still record one step that undoes
        // back to the same list.
        QTest::newRow("add a piece already on the canvas")
            << Edit([](PuzzleController& c) { c.addTag(c.pieces().first()); }) << "ピースを追加" << false;
        QTest::newRow("add pieces from the lab") << Edit([](PuzzleController& c) {
            c.addPieces({piece("x"), piece("y")});
        }) << "ピースを追加" << false;
        QTest::newRow("delete one") << Edit([](PuzzleController& c) { c.deleteTag(2); }) << "ピースを消去" << false;
        QTest::newRow("batch delete") << Edit([select](PuzzleController& c) {
            select(c, {"a", "b", "d"});
            c._handleBatchDelete();
        }) << "一括消去" << false;
        // Clearing everything removes pieces for good, so the step is reported as destructive.
        QTest::newRow("clear all") << Edit([](PuzzleController& c) { c._confirmAllClear(false); }) << "全消去" << true;
        QTest::newRow("move one to the end")
            << Edit([](PuzzleController& c) { c.moveToEnd("a"); }) << "並べ替え" << false;
        QTest::newRow("move a selection onto a piece") << Edit([select](PuzzleController& c) {
            select(c, {"a", "c"});
            c.handleMultiReorder("d", "a");
        }) << "並べ替え" << false;
        QTest::newRow("move to the start")
            << Edit([](PuzzleController& c) { c.handleMultiReorderAtZero("d"); }) << "並べ替え" << false;
        // Index 0 is a (unlocked) and index 1 is b (locked from start), so these two rows lock and
        // unlock and expect different texts.
        QTest::newRow("lock one") << Edit([](PuzzleController& c) { c.toggleLock(c.pieces()[0]); }) << "ロック"
                                  << false;
        QTest::newRow("unlock one") << Edit([](PuzzleController& c) { c.toggleLock(c.pieces()[1]); }) << "ロック解除"
                                    << false;
        QTest::newRow("lock a selection in place") << Edit([select](PuzzleController& c) {
            select(c, {"a", "c"});
            c._handleBatchLock();
        }) << "一括ロック" << false;
        // A mixed selection (b already locked) records a different text than the all-unlocked
        // selection in the row above.
        QTest::newRow("unlock a selection in place") << Edit([select](PuzzleController& c) {
            select(c, {"a", "b"});
            c._handleBatchLock();
        }) << "一括解除" << false;
        // The roll and the expansion replace canvas content, so both are marked destructive.
        QTest::newRow("gacha roll") << Edit([](PuzzleController& c) { c.rollGacha(); }) << "回す" << true;
        QTest::newRow("expand a work over pieces, capturing") << Edit([](PuzzleController& c) {
            c.expandWorkWithCapture(Json{{"v", "cat, never seen"}});
        }) << "作品を展開" << true;
        QTest::newRow("weight a selection") << Edit([](PuzzleController& c) {
            c.stepWeight({"a", "c"}, 0.1);
        }) << "重みを変更" << false;
        QTest::newRow("set one weight") << Edit([](PuzzleController& c) { c.setWeight("b", 1.5); }) << "重みを変更"
                                        << false;
        QTest::newRow("edit a piece") << Edit([](PuzzleController& c) { c.editPiece("d", "ねこ", "(black cat:1.2)"); })
                                      << "ピースを編集" << false;
        QTest::newRow("move into the negative lane")
            << Edit([](PuzzleController& c) { c.moveToLane("b", true, PuzzleController::LanePlace::end); })
            << "ネガティブへ移動" << false;
        // Only the toy box changes here, yet a step is still recorded and the store must follow
        // it.
        QTest::newRow("park in the toy box")
            << Edit([](PuzzleController& c) { c.dropIntoToyBox(piece("p", false, "parked")); }) << "おもちゃ箱へ入れる"
            << false;
        QTest::newRow("take out of the toy box")
            << Edit([](PuzzleController& c) { c.removeFromToyBox(c.toyBox().first()); }) << "おもちゃ箱から出す"
            << false;
    }
    // Applies the edit once, then runs undo, redo, undo, redo, comparing full snapshots after each
    // move.
    void everyStep()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, text);
        PuzzleController c(m_store);
        start(c);
        // The spy is created after start, so it counts only signals emitted by the edit under
        // test.
        QSignalSpy destroyed(&c.canvasUndo(), &CanvasUndo::destructiveStepRecorded);
        const Seen before = look(c, m_store);
        edit(c);
        const Seen after = look(c, m_store);
        QCOMPARE(c.canvasUndo().count(), 1);
        QCOMPARE(c.canvasUndo().undoText(), text);
        // QTEST compares the bool against the row's destructive column.
        QTEST(destroyed.size() == 1, "destructive");

        c.canvasUndo().undo();
        expectSame(look(c, m_store), before);
        // With the single step undone, nothing is left to undo, and the same text moves to redo.
        QVERIFY(!c.canvasUndo().canUndo());
        QCOMPARE(c.canvasUndo().redoText(), text);
        c.canvasUndo().redo();
        expectSame(look(c, m_store), after);
        // Twice over: a restored state records no step of its own and restores again.
        c.canvasUndo().undo();
        expectSame(look(c, m_store), before);
        c.canvasUndo().redo();
        expectSame(look(c, m_store), after);
        // Replaying added no steps: the count is still 1 after two rounds.
        QCOMPARE(c.canvasUndo().count(), 1);
        // What a restart reads back is what is shown.
        PuzzleController reread(m_store);
        reread.initApp();
        QCOMPARE(reread.generatedPrompt(), c.generatedPrompt());
        QCOMPARE(reread.negativePrompt(), c.negativePrompt());
        QCOMPARE(reread.toyBox().size(), c.toyBox().size());
    }

    void editsThatChangeNothingRecordNothing()
    {
        PuzzleController c(m_store);
        start(c);
        // Each call below changes no canvas content: moving a piece onto itself, selecting,
        // dragging and setting the roll count.
        c.handleMultiReorder("c", "c");
        c.toggleSelection("a");
        c.setDragging("a", true);
        c.updateGachaCount(9);
        // The spell "boxed" is already in the box from start, so the drop adds nothing.
        c.dropIntoToyBox(piece("dup", false, "boxed")); // that spell is in the box
        QCOMPARE(c.canvasUndo().count(), 0);
        // Everything locked and as many as asked for: the roll keeps the canvas as it is.
        c._confirmAllClear(false);
        fill(c, {piece("k1", true), piece("k2", true), piece("k3", true)});
        const int steps = c.canvasUndo().count();
        // With three pieces, all locked, and a roll count of 3, the roll has nothing to replace.
        c.updateGachaCount(3);
        c.rollGacha();
        QCOMPARE(c.canvasUndo().count(), steps);
    }

    // Expanding onto an empty canvas destroys nothing; the roll afterwards replaces the expanded
    // pieces and is reported, with the message as the signal's first argument.
    void expandingOntoAnEmptyCanvasLosesNothing()
    {
        PuzzleController c(m_store);
        start(c);
        c._confirmAllClear(false);
        QSignalSpy destroyed(&c.canvasUndo(), &CanvasUndo::destructiveStepRecorded);
        c.expandWorkWithCapture(Json{{"v", "cat, dog"}});
        QCOMPARE(destroyed.size(), 0);
        c.rollGacha();
        QCOMPARE(destroyed.size(), 1);
        QCOMPARE(destroyed.first().first().toString(), QStringLiteral("ガチャを回しました"));
    }

    // After a is deleted and c selected, undo brings a back and keeps c selected; a is then
    // selected, so redo removes a and its selection, leaving only c.
    void undoKeepsTheSelectionThatStillExists()
    {
        PuzzleController c(m_store);
        start(c);
        c.deleteTag(0);
        c.toggleSelection("c");
        c.canvasUndo().undo();
        QCOMPARE(c.selectedIds(), QSet<QString>{"c"});
        c.toggleSelection("a");
        c.canvasUndo().redo();
        QCOMPARE(c.selectedIds(), QSet<QString>{"c"});
    }

    // Trace: the deletes give b,c,d and then c,d; the undo gives b,c,d; moveToEnd gives b,d,c and
    // drops the redo; two undos reverse the move and then the first delete, giving a,b,c,d.
    void aNewEditDropsTheRedo()
    {
        PuzzleController c(m_store);
        start(c);
        c.deleteTag(0);
        c.deleteTag(0);
        c.canvasUndo().undo();
        c.moveToEnd("c");
        QVERIFY(!c.canvasUndo().canRedo());
        QCOMPARE(order(c), QStringLiteral("b,d,c"));
        c.canvasUndo().undo();
        c.canvasUndo().undo();
        QCOMPARE(order(c), QStringLiteral("a,b,c,d"));
    }

    // Both rows swap the whole canvas for other data, after which older steps cannot apply.
    void clearedWhenTheCanvasIsReplaced_data()
    {
        QTest::addColumn<Edit>("replace");
        QTest::newRow("another cartridge") << Edit([](PuzzleController& c) { c.switchCartridge("B"); });
        QTest::newRow("reload after an import") << Edit([](PuzzleController& c) { c._loadAllData(); });
    }
    void clearedWhenTheCanvasIsReplaced()
    {
        QFETCH(Edit, replace);
        PuzzleController c(m_store);
        start(c);
        // The roll guarantees that there is a step for the replacement to drop.
        c.rollGacha();
        QVERIFY(c.canvasUndo().canUndo());
        replace(c);
        QCOMPARE(c.canvasUndo().count(), 0);
        QVERIFY(!c.canvasUndo().canUndo());
    }

    // The first step after a load starts from the state the load recorded: undoing it brings back
    // the loaded pieces and toy box, values and objects, and what was stored.
    void firstStepAfterALoad_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::newRow("lock one in place") << Edit([](PuzzleController& c) { c.toggleLock(c.pieces()[0]); });
        QTest::newRow("edit one in place")
            << Edit([](PuzzleController& c) { c.editPiece(c.pieces()[3]->id, "ねこ", "(black cat:1.2)"); });
        QTest::newRow("lock a selection in place") << Edit([](PuzzleController& c) {
            c.toggleSelection(c.pieces()[0]->id);
            c.toggleSelection(c.pieces()[2]->id);
            c._handleBatchLock();
        });
        QTest::newRow("delete one") << Edit([](PuzzleController& c) { c.deleteTag(2); });
        QTest::newRow("gacha roll") << Edit([](PuzzleController& c) { c.rollGacha(); });
        QTest::newRow("expand a work, capturing") << Edit([](PuzzleController& c) {
            c.expandWorkWithCapture(Json{{"v", "cat, never seen"}});
        });
        QTest::newRow("take out of the toy box")
            << Edit([](PuzzleController& c) { c.removeFromToyBox(c.toyBox().first()); });
    }
    void firstStepAfterALoad()
    {
        QFETCH(Edit, edit);
        {
            PuzzleController before(m_store);
            start(before);
        }
        PuzzleController c(m_store);
        c.initApp();
        // Same seed as start, so the roll row behaves the same way it does in everyStep.
        c.setRandomSeed(7);
        c.saveAllData(); // the loaded pieces as this version writes them
        // A load records no step, so the first edit is the only one on the stack.
        QVERIFY(!c.canvasUndo().canUndo());
        const Seen loaded = look(c, m_store);
        edit(c);
        const Seen after = look(c, m_store);
        QCOMPARE(c.canvasUndo().count(), 1);
        c.canvasUndo().undo();
        // Undo must bring back the loaded state, the stored keys included.
        expectSame(look(c, m_store), loaded);
        c.canvasUndo().redo();
        expectSame(look(c, m_store), after);
    }

    // Another screen rewriting the toy box in its own form keeps the steps while the toys are the
    // same; once they differ, an undo would write back an older toy box, so the steps go.
    void toyBoxWrittenElsewhere()
    {
        // addTag captures an unknown spell, growing the box from toys to toys + 1 and recording
        // one step.
        PuzzleController c(m_store);
        start(c);
        const qsizetype toys = c.toyBox().size();
        c.addTag(piece("n", false, "unheard of"));
        QObject other;
        QStringList atelierForm;
        // Rewrites the same toys under the other screen's field names (l, v, color, isDefault), so
        // the text differs while the toys do not.
        for (const PiecePtr& p : c.toyBox())
            atelierForm << QString::fromStdString(Json{
                {"id", p->id.toStdString()},
                {"l", p->name.toStdString()},
                {"v", p->spell.toStdString()},
                {"color", p->colorValue},
                {"isDefault", false}}.dump());
        {
            // WriterScope marks the write as coming from other, so the controller treats it as a
            // write it did not make.
            const StorageService::WriterScope writer(m_store, &other);
            m_store.setStringList("A_toybox_data", atelierForm);
        }
        QCOMPARE(c.canvasUndo().count(), 1);
        // Undo and redo return true when they apply a step; the sizes show that the box follows
        // them.
        QVERIFY(c.canvasUndo().undo());
        QCOMPARE(c.toyBox().size(), toys);
        QVERIFY(c.canvasUndo().redo());
        QCOMPARE(c.toyBox().size(), toys + 1);
        // Dropping one toy makes the content really differ, so the stack is emptied and the box is
        // reloaded from the store with toys entries.
        atelierForm.removeFirst();
        {
            const StorageService::WriterScope writer(m_store, &other);
            m_store.setStringList("A_toybox_data", atelierForm);
        }
        QCOMPARE(c.canvasUndo().count(), 0);
        QCOMPARE(c.toyBox().size(), toys);
    }

    void atMostTheLimit()
    {
        PuzzleController c(m_store);
        start(c);
        // Fifty more edits than the limit allows, so the oldest steps must have been dropped.
        const int edits = CanvasUndo::kLimit + 50;
        QStringList orders;
        for (int i = 0; i < edits; ++i) {
            // orders[i] is the order seen just before edit i, and each edit rotates the first
            // piece to the end.
            orders << order(c);
            c.moveToEnd(c.pieces().first()->id);
        }
        QCOMPARE(c.canvasUndo().count(), CanvasUndo::kLimit);
        while (c.canvasUndo().canUndo())
            c.canvasUndo().undo();
        // Undoing every kept step reaches the state before edit number edits - kLimit, which is
        // orders[50] because the first fifty steps were discarded.
        QCOMPARE(order(c), orders[edits - CanvasUndo::kLimit]);
    }

    // An edit that recorded no step (the reset of a cartridge clears the canvas this way) leaves
    // the stack describing a canvas that is gone: undo drops the steps instead of going back.
    void undoAfterAnUnrecordedEditDropsTheSteps()
    {
        PuzzleController c(m_store);
        start(c);
        c.deleteTag(0);
        // This clear records no step, so the step left by deleteTag describes a canvas that no
        // longer exists.
        c.executeAllClear();
        // Undo reports failure, leaves the canvas empty and empties the stack rather than
        // restoring a.
        QVERIFY(!c.canvasUndo().undo());
        QVERIFY(c.pieces().isEmpty());
        QCOMPARE(c.canvasUndo().count(), 0);
    }

    // A step recorded inside another is part of it: one undo takes back both.
    void nestedStepsAreOne()
    {
        PuzzleController c(m_store);
        start(c);
        {
            // The outer CanvasStep stays open until the end of the scope, and the edits inside it
            // merge into its single step under its text.
            const CanvasStep outer(c, QStringLiteral("まとめて"));
            c.deleteTag(0);
            c.toggleLock(c.pieces().first());
        }
        QCOMPARE(c.canvasUndo().count(), 1);
        QCOMPARE(c.canvasUndo().undoText(), QStringLiteral("まとめて"));
        c.canvasUndo().undo();
        QCOMPARE(order(c), QStringLiteral("a,b,c,d"));
        // After a is deleted, the first piece is b, so toggleLock unlocked it; the single undo
        // restores a and b's lock together.
        QVERIFY(c.pieces()[1]->isLocked);
    }
};

// Runs the tests without a GUI application object; the moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCanvasUndo)
#include "test_canvas_undo.moc"
