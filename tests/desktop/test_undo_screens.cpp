/*
 * Drives undo and redo through the desktop canvas and atelier screens the way a user reaches them:
 * the tool buttons and their tooltips, keyboard shortcuts sent to the focused widget, and the
 * action button on the notice shown after a step. Each canvas test begins with startCanvas, which
 * opens the fixture's canvas, fills three pieces and empties the canvas undo history, so the only
 * steps are the ones the test records. cleanup closes the canvas after every test function. The
 * folder tests build their own atelier screen from a seeded store. The folder-with-works test also
 * reads that store again through a second controller.
 */
#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_undo.h"
#include "core/controllers/canvas_undo.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/atelier/delete_confirm_dialog.h"
#include "desktop/canvas/piece_canvas.h"
#include "desktop/dialogs/notice.h"
#include "support/core/atelier_fixtures.h"
#include "support/core/puzzle_helpers.h"
#include "support/desktop/atelier_screen.h"
#include "support/desktop/canvas_screen.h"
#include "support/desktop/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Undo and redo as the user reaches them: the buttons and their tooltips, the keys on the screen
// that is shown, and the "元に戻す" button of the notice after a step that took things away.
class TestUndoScreens : public QObject, protected CanvasScreenFixture {
    Q_OBJECT

    QToolButton* button(const char* name) const { return m_view->findChild<QToolButton*>(QLatin1String(name)); }

    // Pieces a, b (locked), c on the canvas with no steps yet, the window active, the canvas focused.
    bool startCanvas()
    {
        // The canvas opens at 1290 x 1000; any failure is returned so the caller's QVERIFY stops
        // the test before it works on a half-built screen.
        if (!openCanvas(1290, 1000))
            return false;
        fill(*m_controller, {piece("a"), piece("b", true), piece("c")});
        // Emptying the history after the fill leaves nothing to undo, so the undo and redo buttons
        // start disabled and the first step is the test's own.
        m_controller->canvasUndo().clear();
        m_view->activateWindow();
        // Key clicks go to the focused widget of the active window, so both must be set for Ctrl+Z
        // to reach the canvas.
        if (!QTest::qWaitForWindowActive(m_view.get()))
            return false;
        m_view->canvas()->setFocus();
        return true;
    }

private slots:
    // QtTest runs this after each test function, so every test starts from a fresh canvas.
    void cleanup() { closeCanvas(); }

    void rollIsUndoneFromTheNotice()
    {
        QVERIFY(startCanvas());
        QToolButton* undo = button("undoButton");
        QToolButton* redo = button("redoButton");
        QVERIFY(undo && redo);
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        // The piece list before the roll is the value that any undo must bring back exactly.
        const QList<PiecePtr> before = m_controller->pieces();
        QVERIFY(clickButton(m_view.get(), "rollButton"));
        QVERIFY(m_controller->pieces() != before);
        QVERIFY(undo->isEnabled());
        QCOMPARE(undo->toolTip(), QStringLiteral("元に戻す: 回す"));
        Notice* notice = shownNotice(m_view.get());
        QVERIFY(notice);
        QCOMPARE(notice->message(), QStringLiteral("ガチャを回しました"));
        QVERIFY(notice->actionButton());
        QCOMPARE(notice->actionButton()->text(), QStringLiteral("元に戻す"));
        notice->actionButton()->click();
        QCOMPARE(m_controller->pieces(), before);
        QVERIFY(!undo->isEnabled());
        QCOMPARE(redo->toolTip(), QStringLiteral("やり直す: 回す"));
        // The store's current canvas list holds three entries again, one for each of a, b and c.
        QCOMPARE(m_store->read<QStringList>("A_current_canvas")->size(), 3);
    }

    // The notice's button undoes its own step only, not one recorded after it.
    void theNoticeUndoesOnlyItsOwnStep()
    {
        QVERIFY(startCanvas());
        QVERIFY(clickButton(m_view.get(), "rollButton"));
        Notice* notice = shownNotice(m_view.get());
        QVERIFY(notice && notice->actionButton());
        // The button is kept now because a newer step is recorded before it is clicked.
        QPushButton* action = notice->actionButton();
        // Deleting the first piece records a second step after the roll.
        m_controller->deleteTag(0);
        const QList<PiecePtr> afterDelete = m_controller->pieces();
        action->click();
        // The pieces still match the state after the deletion, so the click undid neither the roll
        // nor the deletion.
        QCOMPARE(m_controller->pieces(), afterDelete);
    }

    // Once its step is undone by any route, the offer to undo it goes; a notice that took its place stays.
    void theNoticeGoesWhenItsStepIsUndone_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("Ctrl+Z") << QStringLiteral("keys");
        QTest::newRow("the undo button") << QStringLiteral("button");
        QTest::newRow("another notice shown first") << QStringLiteral("other notice");
    }
    void theNoticeGoesWhenItsStepIsUndone()
    {
        QFETCH(QString, route);
        QVERIFY(startCanvas());
        const QList<PiecePtr> before = m_controller->pieces();
        QVERIFY(clickButton(m_view.get(), "rollButton"));
        // QPointer becomes null if the notice is deleted, so the final check accepts a notice that
        // is either deleted or only hidden.
        QPointer<Notice> notice = shownNotice(m_view.get());
        QVERIFY(notice && notice->actionButton());
        if (route == QStringLiteral("keys")) {
            QTest::keyClick(m_view->canvas(), Qt::Key_Z, Qt::ControlModifier);
        } else if (route == QStringLiteral("button")) {
            QVERIFY(clickWidget(button("undoButton")));
        } else {
            // A second notice replaces the roll's notice on screen before the undo happens.
            Notice::show(m_view.get(), QStringLiteral("別のお知らせ"));
            QVERIFY(clickWidget(button("undoButton")));
        }
        QCOMPARE(m_controller->pieces(), before);
        if (route == QStringLiteral("other notice")) {
            // Undoing the roll must not remove a notice that belongs to nothing undoable.
            QCOMPARE(shownNoticeText(m_view.get()), QStringLiteral("別のお知らせ"));
        } else {
            QVERIFY(!shownNotice(m_view.get()));
            QVERIFY(!notice || !notice->isVisible());
        }
    }

    void keysActOnTheCanvas_data()
    {
        // Keys and modifiers are stored as ints and cast back when they are sent.
        QTest::addColumn<int>("redoKey");
        QTest::addColumn<int>("redoModifiers");
        QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier);
    }
    void keysActOnTheCanvas()
    {
        QFETCH(int, redoKey);
        QFETCH(int, redoModifiers);
        QVERIFY(startCanvas());
        const QList<PiecePtr> before = m_controller->pieces();
        // Deleting the third piece, c, records one step, so one undo and one redo move between
        // exactly two states.
        m_controller->deleteTag(2);
        const QList<PiecePtr> after = m_controller->pieces();
        QTest::keyClick(m_view->canvas(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_controller->pieces(), before);
        // Redo is sent with the row's combination, either Ctrl+Shift+Z or Ctrl+Y.
        QTest::keyClick(m_view->canvas(), Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
        QCOMPARE(m_controller->pieces(), after);
    }

    // A text field with the focus keeps Ctrl+Z for its own text.
    void aFocusedFieldKeepsItsOwnUndo()
    {
        QVERIFY(startCanvas());
        // This leaves a canvas step that Ctrl+Z would undo if the shortcut reached the canvas.
        m_controller->deleteTag(0);
        auto* field = m_view->findChild<QLineEdit*>(QStringLiteral("spellField"));
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("abc"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        // The field's own undo changed its typed text.
        QVERIFY(field->text() != QStringLiteral("abc"));
        // The pieces are still b and c, so the canvas step was not undone.
        QCOMPARE(order(*m_controller), QStringLiteral("b,c"));
    }

    // Clearing after the question: one notice, the one with the undo button.
    void clearAllOffersUndo()
    {
        QVERIFY(startCanvas());
        // With this flag set, the clear button empties the canvas with no dialog to answer, as the
        // check straight after the click shows.
        m_store->setBool("skip_delete_confirm", true);
        const QList<PiecePtr> before = m_controller->pieces();
        QVERIFY(clickWidget(button("allClearButton")));
        QVERIFY(m_controller->pieces().isEmpty());
        Notice* notice = shownNotice(m_view.get());
        QVERIFY(notice && notice->actionButton());
        QCOMPARE(notice->message(), QStringLiteral("キャンバスを浄化しました"));
        QVERIFY(clickWidget(button("undoButton")));
        QCOMPARE(m_controller->pieces(), before);
    }

    // A folder with works asks first, naming the count; undo from the notice brings it back whole.
    void folderWithWorksAsksAndComesBack()
    {
        // The seed selects cartridge B with two folders: "mine", holding two works, and "other",
        // which has no items.
        AtelierFixture fixture([](StorageService& store) {
            store.setString("current_cartridge_id", "B");
            store.setString("B_atelier_works_data",
                            R"([{"name":"mine","items":[{"l":"w1","v":"a"},{"l":"w2","v":"b"}]},{"name":"other"}])");
        });
        AtelierController& c = *fixture.controller;
        c.setMode(AtelierMode::works);
        auto* view = new AtelierViewDesktop(c);
        AtelierPage page(c, view);
        page.resize(1290, 1000);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // Row 0 of the container list is "mine", the folder with works.
        const int index = 0;
        QCOMPARE(QString::fromStdString(c.workFolders()[index]["name"].get<std::string>()), QStringLiteral("mine"));
        const AtelierController::JsonList before = c.workFolders();
        auto* list = view->findChild<QListView*>(QStringLiteral("containerList"));
        QVERIFY(list);
        QMenu* menu = openMenu(list, index, view, "containerMenu");
        QVERIFY(menu);
        QVERIFY(trigger(menu, QStringLiteral("フォルダを消去")));
        auto* dialog = waitForDialog<DeleteConfirmDialog>(view);
        QVERIFY(dialog);
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("deleteConfirmText"));
        // The question names the count taken from the folder's two items.
        QVERIFY(text && text->text().contains(QStringLiteral("2件の作品")));
        QVERIFY(clickButton(dialog, QStringLiteral("confirmButton")));
        // Only "other" remains after confirming.
        QCOMPARE(c.workFolders().size(), size_t(1));
        Notice* notice = shownNotice(&page);
        QVERIFY(notice && notice->actionButton());
        QCOMPARE(notice->message(), QStringLiteral("「mine」を消去しました"));
        auto* undo = page.findChild<QToolButton*>(QStringLiteral("undoButton"));
        QVERIFY(undo && undo->isEnabled());
        QCOMPARE(undo->toolTip(), QStringLiteral("元に戻す: フォルダを消去"));
        // Ctrl+Z is sent to the focused list, which shows the shortcut works on the atelier screen
        // as well as on the canvas.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(c.workFolders() == before);
        // A second controller reads the same store, so this check shows the restored folders were
        // also written back.
        AtelierController reread(fixture.store);
        reread.init();
        QVERIFY(reread.workFolders() == before);
    }

    // An empty folder goes without a question.
    void emptyFolderGoesAtOnce()
    {
        AtelierScreen screen(
            [](StorageService& store) {
                store.setString("current_cartridge_id", "B");
                store.setString("B_atelier_works_data", R"([{"name":"empty","items":[]},{"name":"other"}])");
            },
            AtelierMode::works);
        // Row 0 is "empty", whose item list has no entries.
        QMenu* menu = openMenu(screen.containers(), 0, screen.view.get(), "containerMenu");
        QVERIFY(menu);
        QVERIFY(trigger(menu, QStringLiteral("フォルダを消去")));
        QCOMPARE(screen.c().workFolders().size(), size_t(1));
        // No confirmation dialog appeared, yet the folder was removed.
        QVERIFY(!visibleChild<DeleteConfirmDialog>(screen.view.get()));
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test.
QTEST_MAIN(TestUndoScreens)
#include "test_undo_screens.moc"
