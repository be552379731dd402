/*
 * Drives a PuzzleController over an in-memory store and checks how each canvas edit changes the
 * piece order, lock flags, selection, drag set and toy box, and what is written back under
 * A_current_canvas and A_toybox_data. Each test opens a fresh store in init, builds a controller
 * with initApp, fills the canvas with the fill helper, then calls one editing entry point;
 * data-driven tests feed their rows through QFETCH and QTEST. Clock::setSource and setRandomSeed
 * pin the time stamp in generated ids and the gacha draw, so ids such as gacha_777_0 and the drawn
 * spells repeat from run to run. The later tests check expansion labels against LibraryLookup
 * built a slice at a time, and against a fresh controller reading the same store.
 */
#include "core/controllers/library_lookup.h"
#include "core/controllers/puzzle_controller.h"
#include "support/core/puzzle_helpers.h"
#include "support/core/store_helpers.h"

#include <QSignalSpy>
#include <QtTest>

// Editing the canvas: reordering, locking, selecting, deleting and clearing pieces, the gacha
// roll, capturing unknown spells into the toy box and expanding works.
class TestPuzzleEditing : public QObject, protected MemoryStoreFixture {
    Q_OBJECT

private slots:
    // Each test works on a store it opened itself, so canvas and toy box data written by one test
    // do not carry into the next; cleanup closes it again.
    void init() { QVERIFY(openStore()); }
    void cleanup() { closeStore(); }

    // In every onto row the moving group lands right after the target: dragging selected b onto e
    // lifts b and d, leaves a,c,e, and puts them after e, giving a,c,e,b,d. An unselected dragged
    // piece moves alone, as c onto a shows. selectionKept is true in the rows where the call
    // leaves the order alone because the target is in the moving group, is the dragged piece
    // itself, or an id is unknown.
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
        // Target d is itself part of the moving group, so there is nowhere to move to: order and
        // selection both stay.
        QTest::newRow("b onto d (both selected)") << "onto"
                                                  << "b"
                                                  << "d"
                                                  << "a,b,c,d,e" << true;
        QTest::newRow("onto itself") << "onto"
                                     << "c"
                                     << "c"
                                     << "a,b,c,d,e" << true;
        // zz is not on the canvas, so the call is ignored and, as with an unknown dragged id, the
        // selection survives.
        QTest::newRow("onto vanished target") << "onto"
                                              << "c"
                                              << "zz"
                                              << "a,b,c,d,e" << true;
        QTest::newRow("unknown dragged") << "onto"
                                         << "zz"
                                         << "a"
                                         << "a,b,c,d,e" << true;
        // zero moves the group to the front in canvas order, so b brings d with it ahead of a.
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
        // e is already last, yet the row still expects the selection to be cleared: moveToEnd
        // drops the selection even when the order does not change.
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
        // The spy is attached after setup, so only signals from the reorder call itself are
        // counted.
        QSignalSpy spy(&c, &PuzzleController::changed);
        if (op == "onto")
            c.handleMultiReorder(target, dragged);
        else if (op == "zero")
            c.handleMultiReorderAtZero(dragged);
        else
            c.moveToEnd(dragged);
        QCOMPARE(order(c), expected);
        // The selection starts at two ids; any other size means the call cleared it.
        QTEST(c.selectedIds().size() == 2, "selectionKept");
        // The stored canvas is checked only when changed fired; rows that emit nothing are checked
        // on the in-memory order alone.
        if (spy.count() > 0)
            QCOMPARE(storedIds(m_store, "A_current_canvas").join(','), expected);
    }

    void lockSelectDragDelete()
    {
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("a"), piece("b"), piece("c")});
        // Keeps the pointer to b so the checks below can show that toggleLock swaps in a new
        // object instead of changing the old one.
        const PiecePtr b = c.pieces()[1];
        c.toggleSelection("b");
        c.toggleLock(b);
        QVERIFY(c.pieces()[1]->isLocked);
        QVERIFY(c.pieces()[1] != b); // replaced by a copy
        QVERIFY(!b->isLocked);
        QVERIFY(c.selectedIds().contains("b"));
        // The stale pointer still carries id b, yet nothing toggles, so toggleLock finds the piece
        // by object identity, not by id.
        c.toggleLock(b); // no longer on the canvas: nothing
        QVERIFY(c.pieces()[1]->isLocked);
        c.toggleSelection("c");
        // Dragging a selected piece drags the whole selection, b and c here; releasing it empties
        // the drag set.
        c.setDragging("b", true);
        QCOMPARE(c.draggingIds(), QSet<QString>({"b", "c"}));
        c.setDragging("b", false);
        QVERIFY(c.draggingIds().isEmpty());
        // a is not selected, so it drags alone.
        c.setDragging("a", true);
        QCOMPARE(c.draggingIds(), QSet<QString>({"a"}));
        c.deleteTag(1); // locked pieces can be deleted one by one
        // Indices past the end or below zero are ignored, leaving a and c.
        c.deleteTag(7);
        c.deleteTag(-1);
        QCOMPARE(order(c), QStringLiteral("a,c"));
        // deleteTag leaves the selected ids as they were, so the count is still two even though b
        // is gone.
        QCOMPARE(c.selectedIds().size(), 2);
    }

    // If any selected piece is locked the batch unlocks every selected piece; only when none is
    // locked does it lock them all. The unselected piece other is added to show it is left as it
    // was.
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
        // Pieces are named by their index so the selection loop below can reach them with the same
        // string.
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
        // Either outcome clears the selection, which is why the second call has nothing to act on
        // and returns an empty notice.
        QVERIFY(c.selectedIds().isEmpty());
        QCOMPARE(c._handleBatchLock(), QString()); // nothing selected
    }

    void batchDelete()
    {
        PuzzleController c(m_store);
        c.initApp();
        // b is locked: the first batch removes a and c, keeps b, and still returns the success
        // notice.
        fill(c, {piece("a"), piece("b", true), piece("c"), piece("d")});
        c.toggleSelection("a");
        c.toggleSelection("b");
        c.toggleSelection("c");
        QCOMPARE(c._handleBatchDelete(), QStringLiteral("選択アイテムを消去しました"));
        QCOMPARE(order(c), QStringLiteral("b,d"));
        QVERIFY(c.selectedIds().isEmpty());
        // With only the locked b selected nothing can be removed: the refusal notice comes back,
        // the order stays and, unlike the success case, the selection is kept.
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
        // Without the stored skip flag the call returns no value and clears nothing, leaving the
        // decision to _confirmAllClear.
        QVERIFY(!c._handleAllClear()); // asks first
        QCOMPARE(c.pieces().size(), 2);
        // Confirming clears locked pieces too; false means the choice is not remembered, so
        // skip_delete_confirm stays unset. The selected ids are left untouched.
        QCOMPARE(c._confirmAllClear(false), QStringLiteral("キャンバスを浄化しました"));
        QVERIFY(c.pieces().isEmpty());
        QVERIFY(c.selectedIds().contains("a"));
        QVERIFY(!m_store.get("skip_delete_confirm"));
        fill(c, {piece("x", true)});
        // Passing true stores the skip flag, after which _handleAllClear clears at once and
        // returns the notice instead of asking.
        c._confirmAllClear(true);
        QCOMPARE(*m_store.getBool("skip_delete_confirm"), true);
        fill(c, {piece("y")});
        QCOMPARE(c._handleAllClear().value_or(""), QStringLiteral("キャンバスを浄化しました"));
        QVERIFY(c.pieces().isEmpty());
        // The cleared canvas is also written through to the store as an empty list.
        QVERIFY(m_store.getStringList("A_current_canvas")->isEmpty());
    }

    void generatedPrompt()
    {
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("x"), makePiece({"e", "e", "", 0, false, 0, "A", {}}), piece("y")});
        // Spells are joined with a comma and a space in canvas order; the empty middle spell still
        // keeps its slot, giving two separators in a row.
        QCOMPARE(c.generatedPrompt(), QStringLiteral("x, , y"));
    }
    void gacha_data()
    {
        // An empty materials string leaves the store alone so the default library is drawn from;
        // otherwise the row's JSON replaces A_material_data.
        QTest::addColumn<QString>("materials");
        QTest::addColumn<double>("count");
        QTest::addColumn<int>("locked");
        QTest::addColumn<int>("expected");
        // Category c gives the numeric colour 4278190335, which is 0xFF0000FF; category d gives a
        // string, and the gacha test expects its spell to come out with 0xFF9E9E9E.
        const QString three = R"([{"name":"c","color":4278190335,"items":[{"l":"1","v":"one"},{"l":"2","v":"two"}]},)"
                              R"({"name":"d","color":"red","items":[{"l":"3","v":"three"}]}])";
        // count is the size of the whole canvas after the roll, locked pieces included: two locked
        // plus four drawn make six, and both free pieces are dropped.
        QTest::newRow("library, 6 with two locked") << "" << 6.0 << 2 << 6;
        // A fractional count is cut down, not rounded: 6.9 gives six.
        QTest::newRow("6.9 needs 6") << "" << 6.9 << 0 << 6;
        QTest::newRow("15") << "" << 15.0 << 0 << 15;
        // Four locked pieces already exceed a count of three, so they stay and nothing is drawn.
        QTest::newRow("more locked than count") << "" << 3.0 << 4 << 4;
        // The pool holds three spells, so one locked piece plus the whole pool gives four, short
        // of ten.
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
        // Fixing the clock at 777 makes every drawn id gacha_777_ followed by its draw index.
        Clock::setSource([] { return qint64(777); });
        PuzzleController c(m_store);
        c.initApp();
        // A fixed seed makes the draw for each row repeatable.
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
        // Locked pieces keep their places at the front in their old order; the drawn pieces follow
        // them.
        for (int i = 0; i < locked; ++i)
            QCOMPARE(c.pieces()[i]->id, "L" + QString::number(i));
        for (int i = locked; i < c.pieces().size(); ++i) {
            const PiecePtr& p = c.pieces()[i];
            // The draw index restarts at zero after the locked pieces: with two locked, the third
            // piece is gacha_777_0.
            QCOMPARE(p->id, QStringLiteral("gacha_777_%1").arg(i - locked));
            QVERIFY(!p->isLocked);
            QCOMPARE(p->sortOrder, 0);
            QVERIFY(!p->spell.isEmpty());
            if (!materials.isEmpty())
                QCOMPARE(p->colorValue, p->spell == "three" ? 0xFF9E9E9Eu : 0xFF0000FFu);
        }
        // free1 is gone from the canvas, yet its id stays selected: the roll does not touch the
        // selection.
        QVERIFY(c.selectedIds().contains("free1"));
    }

    void gachaIsShuffled()
    {
        PuzzleController c(m_store);
        c.initApp();
        // With no locked pieces each roll replaces the canvas with fifteen drawn pieces; over
        // eight seeds the first spell must differ at least once, so the order depends on the seed.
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
            // Fifteen distinct spells on fifteen pieces means no material was drawn twice in one
            // roll.
            QCOMPARE(spells.size(), 15);
            ++firsts[c.pieces().first()->spell];
            ++lasts[c.pieces().last()->spell];
        }
        // 100 expected each; the seeds are fixed, so this is not left to chance.
        QCOMPARE(firsts.size(), 20);
        QCOMPARE(lasts.size(), 20);
        // The bounds allow 40 either side of the mean of 2000 rolls over 20 spells, for the first
        // place and for the last.
        for (const int n : firsts)
            QVERIFY2(n > 60 && n < 140, qPrintable(QString::number(n)));
        for (const int n : lasts)
            QVERIFY2(n > 60 && n < 140, qPrintable(QString::number(n)));
    }

    void knownSpells_data()
    {
        // The rows are checked by _checkIsKnown against the default library and the works and toy
        // box stored in the test body.
        QTest::addColumn<QString>("spell");
        QTest::addColumn<bool>("known");
        QTest::newRow("library spell") << "masterpiece" << true;
        // The leading blanks and the trailing full-width space U+3000 are both trimmed before the
        // match.
        QTest::newRow("library spell with blanks") << "  masterpiece　" << true;
        // The match here is case sensitive, unlike the label lookup of expanded works.
        QTest::newRow("case counts") << "Masterpiece" << false;
        // A spell of blanks only counts as known, so it is never captured.
        QTest::newRow("all blanks") << "   " << true;
        // A work's v matches as one whole string, commas included.
        QTest::newRow("work v") << "lowres, bad anatomy" << true;
        QTest::newRow("work spell without v") << "from spell" << true;
        // The h item has both members; v is read first, so hidden is not seen.
        QTest::newRow("work spell hidden by v") << "hidden" << false;
        QTest::newRow("toy box") << "boxed" << true;
        // The toy box holds "padded " with a trailing blank and is compared untrimmed, so "padded"
        // does not match it.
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
        // The fixed clock gives the captured entry the id auto_555.
        Clock::setSource([] { return qint64(555); });
        m_store.setStringList("A_toybox_data", {R"({"id":"1","spell":"padded "})"});
        PuzzleController c(m_store);
        c.initApp();
        const PiecePtr fresh = piece("drag_1", false, "brand new");
        c.addTag(fresh);
        QCOMPARE(c.pieces().last(), fresh); // the same object
        // The toy box started with one stored entry; the unknown spell adds a second with a fixed
        // capture colour and sort order zero.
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
        // Of the four later adds only "padded" is captured: brand new now sits in the toy box, cat
        // is in the library, and the blank spell counts as known.
        QCOMPARE(c.toyBox().size(), 3);
        QCOMPARE(c.toyBox().last()->spell, QStringLiteral("padded"));
        // Captures are written straight through to A_toybox_data.
        QCOMPARE(storedIds(m_store, "A_toybox_data").size(), 3);
    }

    void addTagAtPosition_data()
    {
        // Positions are clamped to the canvas: below zero inserts at the front, past the end
        // appends.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("expected");
        QTest::newRow("front") << 0 << "n,a,b,c";
        QTest::newRow("before the second") << 1 << "a,n,b,c";
        QTest::newRow("end") << 3 << "a,b,c,n";
        QTest::newRow("beyond the end") << 9 << "a,b,c,n";
        QTest::newRow("negative") << -2 << "n,a,b,c";
    }
    void addTagAtPosition()
    {
        QFETCH(int, position);
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("a"), piece("b"), piece("c")});
        QSignalSpy changed(&c, &PuzzleController::changed);
        c.addTag(piece("n", false, "unheard of"), position);
        QTEST(order(c), "expected");
        // One insertion, wherever it lands, emits exactly one changed signal.
        QCOMPARE(changed.count(), 1);
        // Captured as an appended piece would be, and stored in canvas order.
        QCOMPARE(c.toyBox().last()->spell, QStringLiteral("unheard of"));
        QCOMPARE(storedIds(m_store, "A_current_canvas").join(u','), order(c));
    }

    void selectionHelpers()
    {
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("a"), piece("b"), piece("c")});
        QSignalSpy changed(&c, &PuzzleController::changed);
        c.selectAll();
        QCOMPARE(c.selectedIds(), QSet<QString>({"a", "b", "c"}));
        c.setSelection({"b", "gone"}); // a piece that is not on the canvas is not selected
        QCOMPARE(c.selectedIds(), QSet<QString>({"b"}));
        c.setSelection({"b"}); // unchanged: no notification
        // Two notifications so far, from selectAll and the first setSelection.
        QCOMPARE(changed.count(), 2);
        c.clearSelection();
        QVERIFY(c.selectedIds().isEmpty());
        c.clearSelection();
        // Clearing an already empty selection emits nothing, leaving the total at three.
        QCOMPARE(changed.count(), 3);
    }

    void expandWork_data()
    {
        // The work's v, or its spell when v is absent, is split at commas; each part is trimmed
        // and empty parts are dropped. captured counts new toy box entries: in the first row cat
        // and dog are library spells, so only new thing is captured.
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("captured");
        QTest::newRow("blanks and empty part") << R"({"v":"  cat , , new thing,dog ,,  "})"
                                               << "cat|new thing|dog" << 1;
        QTest::newRow("spell member") << R"({"spell":"x, y"})"
                                      << "x|y" << 2;
        QTest::newRow("v hides spell") << R"({"v":"cat","spell":"x"})"
                                       << "cat" << 0;
        // An empty v, or no spell at all, still replaces the canvas and leaves it empty.
        QTest::newRow("empty spell") << R"({"v":""})"
                                     << "" << 0;
        QTest::newRow("no spell") << R"({"l":"w"})"
                                  << "" << 0;
        // A repeated unknown part yields two pieces but only one capture.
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
        // The canvas starts with a locked piece, yet every resulting piece has a work id from
        // index zero, so expansion replaces locked pieces too.
        fill(c, {piece("locked", true, "cat")});
        const int before = int(c.toyBox().size());
        c.expandWorkWithCapture(*json::parse(work));
        QStringList spells;
        for (int i = 0; i < c.pieces().size(); ++i) {
            const PiecePtr& p = c.pieces()[i];
            spells << p->spell;
            // Pieces are numbered work_900_ plus their place on the canvas.
            QCOMPARE(p->id, QStringLiteral("work_900_%1").arg(i));
        }
        QCOMPARE(spells.join('|'), expected);
        QTEST(int(c.toyBox().size()) - before, "captured");
        // Captures from an expansion use the prefix auto_cap_900_, distinct from the auto_ ids
        // that addTag gives.
        for (int i = before; i < c.toyBox().size(); ++i)
            QVERIFY(c.toyBox()[i]->id.startsWith("auto_cap_900_"));
    }

    // Each part of an expanded work is labelled and coloured by the first source that knows its
    // spell: the materials, then the works, then the toy box; an unknown part shows its spell.
    void expandLabels_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("color");
        // The animals colour 4293467747 is 0xFFE91E63, the value these rows expect for its items.
        QTest::newRow("known material") << "cat"
                                        << "猫" << 0xFFE91E63u;
        QTest::newRow("case does not matter") << "Cat"
                                              << "猫" << 0xFFE91E63u;
        QTest::newRow("material before work and toy box") << "dog"
                                                          << "犬" << 0xFFE91E63u;
        // The plain category gives its colour as a string, and its parts get 0xFF9E9E9E instead.
        QTest::newRow("category without a colour") << "pebble"
                                                   << "小石" << 0xFF9E9E9Eu;
        QTest::newRow("known work") << "sunset"
                                    << "夕焼け" << 0xFF607D8Bu;
        QTest::newRow("work before toy box") << "moon"
                                             << "月の作品" << 0xFF607D8Bu;
        // The star item uses name and spell instead of l and v, and the lookup reads both.
        QTest::newRow("work read by name and spell") << "star"
                                                     << "星" << 0xFF607D8Bu;
        // The toy box colorValue 4279312947 is 0xFF112233.
        QTest::newRow("toy box only") << "boxed"
                                      << "箱入り" << 0xFF112233u;
        // An unknown part is named by its spell and gets the same colour as a work part.
        QTest::newRow("unknown") << "mystery"
                                 << "mystery" << 0xFF607D8Bu;
        // An empty material label falls back to the spell, but the category colour still applies.
        QTest::newRow("material with an empty label") << "blank"
                                                      << "blank" << 0xFFE91E63u;
        // silver_hair matches Silver  Hair: case is ignored and two blanks compare equal to one
        // underscore.
        QTest::newRow("blanks and underscores do not matter") << "Silver  Hair"
                                                              << "銀髪" << 0xFFE91E63u;
        // École_Bleue matches école bleue, so case folding covers accented letters as well.
        QTest::newRow("case does not matter beyond ASCII") << "école bleue"
                                                           << "学校" << 0xFFE91E63u;
    }
    void expandLabels()
    {
        QFETCH(QString, part);
        m_store.setString(
            "A_material_data",
            R"([{"name":"animals","color":4293467747,"items":[{"l":"猫","v":"cat"},{"l":"犬","v":"dog"},)"
            R"({"l":"","v":"blank"},{"l":"銀髪","v":"silver_hair"},{"l":"学校","v":"École_Bleue"}]},{"name":"plain","color":"red","items":[{"l":"小石","v":"pebble"}]}])");
        m_store.setString("A_atelier_works_data",
                          R"([{"name":"f","items":[{"l":"犬の作品","v":"dog"},{"l":"夕焼け","v":"sunset"},)"
                          R"({"l":"月の作品","v":"moon"},{"name":"星","spell":"star"}]}])");
        m_store.setStringList("A_toybox_data",
                              {R"({"id":"1","name":"犬箱","spell":"dog","colorValue":4279312947})",
                               R"({"id":"2","name":"月箱","spell":"moon","colorValue":4279312947})",
                               R"({"id":"3","name":"箱入り","spell":"boxed","colorValue":4279312947})"});
        PuzzleController c(m_store);
        c.initApp();
        // The part comes second after x; the piece keeps the spell as written while its name and
        // colour come from the lookup.
        c.expandWorkWithCapture(Json{{"l", "w"}, {"v", ("x, " + part).toStdString()}});
        QCOMPARE(c.pieces().size(), 2);
        const PiecePtr& p = c.pieces()[1];
        QCOMPARE(p->spell, part);
        QTEST(p->name, "name");
        QTEST(p->colorValue, "color");
    }

    // The labels an expansion lends are kept between expansions: each edit of the library, by
    // whichever writer, must reach the next one.
    // Idle time builds the lookup of a large category a slice at a time; whatever it has reached,
    // a lookup in between answers as a whole build does, the first item of a spell giving its label.
    void lookupBuiltInSlicesAnswersAsAWhole()
    {
        // 1000 items over 700 spells: items 700 to 999 reuse spells 0 to 299, so spell 10 appears
        // at items 10 and 710 and the label of item 10 must win.
        Json items = Json::array();
        for (int i = 0; i < 1000; ++i)
            items.push_back(Json{{"l", "素材 " + std::to_string(i)}, {"v", "spell " + std::to_string(i % 700)}});
        const Json categories =
            Json::array({Json{{"name", "big"}, {"color", 4293467747u}, {"items", items}},
                         Json{{"name", "small"}, {"items", Json::array({Json{{"l", "石"}, {"v", "stone"}}})}}});
        const Json folders = Json::array();
        // No works and an empty toy box, so every answer comes from the two categories.
        const MaterialImport::Library toyBox;
        auto label = [&](const LibraryLookup& lookup, const char* spell) {
            const auto known = lookup.find(QString::fromUtf8(spell), categories, folders, toyBox);
            return known ? known->label : QStringLiteral("(unknown)");
        };
        // Each slice count from zero to twelve leaves the lookup at a different stage of building,
        // and every stage must give the same answers.
        for (int slices = 0; slices <= 12; ++slices) {
            LibraryLookup lookup;
            // resetCategories is told how many categories there are before any slice is built.
            lookup.resetCategories(categories.size());
            bool done = false;
            for (int i = 0; i < slices && !done; ++i)
                done = lookup.buildSome(categories, folders, 0);
            // One pass takes a slice, not the whole category; a dozen take everything.
            if (slices == 1 || slices == 12)
                QCOMPARE(done, slices == 12);
            // spell 699 sits at item 699, near the end of the big category, so it must be found
            // even when few or no slices are built.
            QVERIFY(lookup.knows("spell 699", categories, folders));
            QVERIFY(lookup.knows("stone", categories, folders));
            QVERIFY(!lookup.knows("spell 700", categories, folders));
            QCOMPARE(label(lookup, "spell 650"), QStringLiteral("素材 650"));
            // The lookup normalises case and underscores, so SPELL_10 finds spell 10.
            QCOMPARE(label(lookup, "SPELL_10"), QStringLiteral("素材 10")); // not "素材 710"
            QCOMPARE(label(lookup, "stone"), QStringLiteral("石"));
            QCOMPARE(label(lookup, "spell 700"), QStringLiteral("(unknown)"));
        }
    }

    void expandLabelsFollowTheLibrary_data()
    {
        // Each row rewrites the store after a first expansion; the expected label and colour are
        // those a controller starting from the new data would give.
        QTest::addColumn<QString>("materials");
        QTest::addColumn<QString>("works");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("color");
        const QString works = R"([{"name":"f","items":[{"l":"犬の作品","v":"mossy dog"}]}])";
        QTest::newRow("unchanged") << kMaterials << works << "犬" << 0xFFE91E63u;
        QTest::newRow("label changed in place")
            << R"([{"name":"animals","color":4293467747,"items":[{"l":"わんこ","v":"mossy dog"}]},)"
               R"({"name":"plain","items":[{"l":"小石","v":"pebble"}]}])"
            << works << "わんこ" << 0xFFE91E63u;
        // Mossy_Dog matches mossy dog after normalising, and the new first category wins with its
        // colour 0xFF112233.
        QTest::newRow("category inserted before")
            << R"([{"name":"new","color":4279312947,"items":[{"l":"新しい犬","v":"Mossy_Dog"}]},)"
               R"({"name":"animals","color":4293467747,"items":[{"l":"犬","v":"mossy dog"}]},)"
               R"({"name":"plain","items":[{"l":"小石","v":"pebble"}]}])"
            << works << "新しい犬" << 0xFF112233u;
        // With the animals category gone the label falls through to the work, with the work
        // colour.
        QTest::newRow("category removed")
            << R"([{"name":"plain","items":[{"l":"小石","v":"pebble"}]}])" << works << "犬の作品" << 0xFF607D8Bu;
        // The dog moves to plain, which has no colour, so it takes the fallback 0xFF9E9E9E.
        QTest::newRow("item removed, later category keeps its place")
            << R"([{"name":"animals","color":4293467747,"items":[]},)"
               R"({"name":"plain","items":[{"l":"小石","v":"pebble"},{"l":"灰色の犬","v":"mossy dog"}]}])"
            << works << "灰色の犬" << 0xFF9E9E9Eu;
        QTest::newRow("work renamed") << R"([{"name":"plain","items":[]}])"
                                      << R"([{"name":"f","items":[{"l":"犬の絵","v":"mossy dog"}]}])"
                                      << "犬の絵" << 0xFF607D8Bu;
        // Materials that do not parse count as none, so the work label shows.
        QTest::newRow("unreadable materials") << "[not json" << works << "犬の作品" << 0xFF607D8Bu;
    }
    void expandLabelsFollowTheLibrary()
    {
        QFETCH(QString, materials);
        QFETCH(QString, works);
        // Once asked for before idle time could build anything, once with the lookup built in idle time.
        for (const bool idle : {false, true}) {
            // In the idle pass, twenty event loop rounds give idle-time building its chance to run
            // before each expansion.
            auto settle = [&] {
                if (idle)
                    for (int i = 0; i < 20; ++i)
                        QCoreApplication::processEvents();
            };
            // Each pass resets the store to the baseline, since the previous pass left the row's
            // data in it.
            m_store.setString("A_material_data", kMaterials);
            m_store.setString("A_atelier_works_data", R"([{"name":"f","items":[{"l":"犬の作品","v":"mossy dog"}]}])");
            PuzzleController c(m_store);
            c.initApp();
            settle();
            auto expanded = [&] {
                c.expandWorkWithCapture(Json{{"l", "w"}, {"v", "x, mossy dog"}});
                // A null pointer marks a canvas not holding exactly x and the dog part, so the
                // check below fails instead of reading the wrong piece.
                return c.pieces().size() == 2 ? c.pieces()[1] : PiecePtr();
            };
            // The baseline label, read before the store changes, so the controller has already
            // looked the dog up once.
            QCOMPARE(expanded()->name, QStringLiteral("犬"));
            m_store.setString("A_material_data", materials);
            m_store.setString("A_atelier_works_data", works);
            settle();
            const PiecePtr after = expanded();
            QVERIFY(after);
            QTEST(after->name, "name");
            QTEST(after->colorValue, "color");
            // And what a fresh start reads from the same store.
            PuzzleController fresh(m_store);
            fresh.initApp();
            fresh.expandWorkWithCapture(Json{{"l", "w"}, {"v", "x, mossy dog"}});
            QCOMPARE(fresh.pieces()[1]->name, after->name);
            QCOMPARE(fresh.pieces()[1]->colorValue, after->colorValue);
        }
    }

private:
    // Baseline library: animals with colour 4293467747, or 0xFFE91E63, holding mossy dog, and a
    // plain category with no colour.
    static constexpr const char* kMaterials =
        R"([{"name":"animals","color":4293467747,"items":[{"l":"犬","v":"mossy dog"}]},)"
        R"({"name":"plain","items":[{"l":"小石","v":"pebble"}]}])";
};

// Runs the tests without a GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestPuzzleEditing)
#include "test_puzzle_editing.moc"
