// The canvas taken from the keyboard: the focus ring, selection, deletion, moving, locking, copying.
#include "core/controllers/puzzle_controller.h"
#include "desktop/canvas/piece_canvas.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/dialogs/notice.h"
#include "desktop/style/ui_scale.h"
#include "support/core/puzzle_helpers.h"
#include "support/core/store_helpers.h"
#include "support/desktop/widget_helpers.h"
#include "support/desktop/canvas_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

#include <algorithm>
#include <memory>

// Test class for keyboard control of the canvas; the fixture supplies m_controller and m_view, and
// the helpers below read their state back as comma-joined strings so each data row can state its
// expectations as text.
class TestCanvasKeys : public QObject, public CanvasScreenFixture {
    Q_OBJECT

    PuzzleController& c() { return *m_controller; }
    // Every key press in this class is sent to this widget, so the canvas itself must handle the
    // keys rather than the surrounding view.
    PieceCanvas* canvas() { return m_view->canvas(); }
    // A QSet has no stable order, so the ids are sorted before joining; expected selections are
    // therefore written alphabetically, e.g. {c, a} gives "a,c", and an empty set gives "".
    QString ids(const QSet<QString>& set)
    {
        QStringList list(set.begin(), set.end());
        std::sort(list.begin(), list.end());
        return list.join(u',');
    }
    // Locked ids in the controller's piece order, joined by commas; with no locked piece the
    // result is "".
    QString locked()
    {
        QStringList list;
        for (const PiecePtr& p : c().pieces())
            if (p->isLocked)
                list << p->id;
        return list.join(u',');
    }
    // Splits on spaces, skipping empty parts, and sends one click per token; each token goes
    // through QKeySequence::fromString and only its first combination is used, so "Shift+Right"
    // becomes Key_Right with the Shift modifier, and "Del" and "Esc" use Qt's portable key names.
    void press(const QString& keys)
    {
        for (const QString& key : keys.split(u' ', Qt::SkipEmptyParts)) {
            const QKeyCombination combo = QKeySequence::fromString(key)[0];
            QTest::keyClick(canvas(), combo.key(), combo.keyboardModifiers());
        }
    }

private slots:
    // Runs before every test function and before every data row, so each row starts from the same
    // four pieces a, b, c, d with the focus on a and nothing selected or locked.
    void init()
    {
        QVERIFY(openCanvas(1290, 1100));
        fill(c(), {piece("a"), piece("b"), piece("c"), piece("d")});
        canvas()->setFocusedId(QStringLiteral("a"));
    }
    void cleanup() { closeCanvas(); }

    // Each key from the focus on "a", the first of a, b, c, d.
    void keys_data()
    {
        // Columns: keys to press, expected piece order, expected selection (sorted), expected
        // focus id, and expected locked ids in piece order.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("lockedIds");
        QTest::newRow("Right moves the focus") << "Right Right"
                                               << "a,b,c,d"
                                               << ""
                                               << "c"
                                               << "";
        QTest::newRow("Left stops at the first") << "Left"
                                                 << "a,b,c,d"
                                                 << ""
                                                 << "a"
                                                 << "";
        QTest::newRow("End") << "End"
                             << "a,b,c,d"
                             << ""
                             << "d"
                             << "";
        // Right moves the focus to b with no selection; the shifted presses then select from b
        // onward, so the range is b to d and the focus ends on d.
        QTest::newRow("Shift extends") << "Right Shift+Right Shift+Right"
                                       << "a,b,c,d"
                                       << "b,c,d"
                                       << "d"
                                       << "";
        // The range is anchored at a: two Shift+Right give a to c, and Shift+Left pulls the far
        // end back to b, leaving a,b.
        QTest::newRow("Shift back shrinks") << "Shift+Right Shift+Right Shift+Left"
                                            << "a,b,c,d"
                                            << "a,b"
                                            << "b"
                                            << "";
        QTest::newRow("Space toggles") << "Right Space Right Space"
                                       << "a,b,c,d"
                                       << "b,c"
                                       << "c"
                                       << "";
        QTest::newRow("Ctrl+A") << "Ctrl+A"
                                << "a,b,c,d"
                                << "a,b,c,d"
                                << "a"
                                << "";
        QTest::newRow("Escape clears") << "Ctrl+A Esc"
                                       << "a,b,c,d"
                                       << ""
                                       << "a"
                                       << "";
        // Shift+Right selects a and b, so Del removes both rather than just the focused piece; the
        // remaining pieces are c,d, the selection is empty and the focus is expected on d.
        QTest::newRow("Delete the selection") << "Shift+Right Del"
                                              << "c,d"
                                              << ""
                                              << "d"
                                              << "";
        // With nothing selected, Backspace removes the focused piece b and the focus passes to c,
        // the piece that took its place.
        QTest::newRow("Backspace the focused piece") << "Right Backspace"
                                                     << "a,c,d"
                                                     << ""
                                                     << "c"
                                                     << "";
        // Space selects b; Ctrl+Right swaps it with c, and the focus and selection stay with b.
        QTest::newRow("Ctrl+Right moves the selection") << "Right Space Ctrl+Right"
                                                        << "a,c,b,d"
                                                        << "b"
                                                        << "b"
                                                        << "";
        QTest::newRow("Ctrl+Left twice") << "Right Right Space Ctrl+Left Ctrl+Left"
                                         << "c,a,b,d"
                                         << "c"
                                         << "c"
                                         << "";
        // Ctrl+Left on a piece already at the front leaves the order unchanged.
        QTest::newRow("Ctrl+Left at the front") << "Space Ctrl+Left"
                                                << "a,b,c,d"
                                                << "a"
                                                << "a"
                                                << "";
        // With no selection, Ctrl+Right moves the focused piece itself; the focus stays on a after
        // the move.
        QTest::newRow("Ctrl+Right moves the focused piece") << "Ctrl+Right"
                                                            << "b,a,c,d"
                                                            << ""
                                                            << "a"
                                                            << "";
        // a and b move as one block past c, keeping their relative order.
        QTest::newRow("Ctrl+Right moves two together") << "Shift+Right Ctrl+Right"
                                                       << "c,a,b,d"
                                                       << "a,b"
                                                       << "b"
                                                       << "";
        QTest::newRow("Ctrl+End") << "Space Ctrl+End"
                                  << "b,c,d,a"
                                  << "a"
                                  << "a"
                                  << "";
        QTest::newRow("L locks the focused piece") << "Right L"
                                                   << "a,b,c,d"
                                                   << ""
                                                   << "b"
                                                   << "b";
        QTest::newRow("L twice unlocks") << "L L"
                                         << "a,b,c,d"
                                         << ""
                                         << "a"
                                         << "";
        // Locking applies to the whole selection a,b and leaves the selection empty afterwards.
        QTest::newRow("L locks the selection") << "Shift+Right L"
                                               << "a,b,c,d"
                                               << ""
                                               << "b"
                                               << "a,b";
        // Once a is locked, Ctrl+Right leaves it in place, and the next row shows Del leaves it in
        // the list.
        QTest::newRow("a locked piece stays put") << "L Ctrl+Right"
                                                  << "a,b,c,d"
                                                  << ""
                                                  << "a"
                                                  << "a";
        QTest::newRow("a locked piece is not deleted") << "L Del"
                                                       << "a,b,c,d"
                                                       << ""
                                                       << "a"
                                                       << "a";
    }
    void keys()
    {
        // init has already reset the state, so the row's keys are the only input; QTEST compares
        // each result with the column of the same name.
        QFETCH(QString, keys);
        press(keys);
        QTEST(order(c()), "order");
        QTEST(ids(c().selectedIds()), "selection");
        QTEST(canvas()->focusedId(), "focus");
        QTEST(locked(), "lockedIds");
    }

    void ctrlCCopiesThePromptOrTheSelection()
    {
        // Cleared first so the text read back can only come from this Ctrl+C.
        QGuiApplication::clipboard()->clear();
        press(QStringLiteral("Ctrl+C"));
        // With nothing selected, Ctrl+C copies the whole prompt with the pieces joined by ", ",
        // and a notice is shown for 1000 ms.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a, b, c, d"));
        QCOMPARE(shownNoticeText(m_view.get()), QStringLiteral("📋 コピーしました"));
        QCOMPARE(shownNotice(m_view.get())->durationMs(), 1000);
        // Only the selected pieces' spells, in canvas order.
        press(QStringLiteral("End Space Home Space Ctrl+C"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a, d"));
    }

    // The focus is on c at index 2; deleting index 2 removes c and the focus moves to d, which now
    // sits at index 2.
    void focusFollowsAPieceThatLeft()
    {
        press(QStringLiteral("Right Right"));
        c().deleteTag(2);
        QCOMPARE(canvas()->focusedId(), QStringLiteral("d"));
        // This removes d; nothing is left at index 2, so the focus falls back to b, now the last
        // piece.
        c().deleteTag(2);
        QCOMPARE(canvas()->focusedId(), QStringLiteral("b"));
        // Clearing all pieces leaves the focus empty.
        c().executeAllClear();
        QCOMPARE(canvas()->focusedId(), QString());
        // On an empty canvas these keys must change nothing and leave the list empty.
        press(QStringLiteral("Right Del Ctrl+Right L"));
        QVERIFY(c().pieces().isEmpty());
    }

    void clickPutsTheFocusOnThePiece()
    {
        // pieceRect(2) is the third piece, c; clicking its center moves the keyboard focus there,
        // and the next Right continues from c to d.
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, canvas()->pieceRect(2).center().toPoint());
        QCOMPARE(canvas()->focusedId(), QStringLiteral("c"));
        press(QStringLiteral("Right"));
        QCOMPARE(canvas()->focusedId(), QStringLiteral("d"));
    }
};

QTEST_MAIN(TestCanvasKeys)
#include "test_canvas_keys.moc"
