// Clicks outside the canvas's dialogs through the window system (xdotool on a real X display), where
// a window-modal dialog would keep the click from ever reaching the dimmed barrier.
#include "core/controllers/puzzle_controller.h"
#include "desktop/canvas/canvas_dialogs.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/style/ui_scale.h"
#include "support/core/puzzle_helpers.h"
#include "support/core/store_helpers.h"
#include "support/desktop/widget_helpers.h"

#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Each test opens a dialog from the canvas view, clicks through xdotool, and checks whether the
// dialog closed and what the click did to the canvas state.
class TestDialogDismissal : public QObject {
    Q_OBJECT

    StoreFiles m_files;
    // Members are declared in build order; cleanup resets them in reverse, view first, because the
    // controller is built on the store and the view on the controller.
    std::unique_ptr<StorageService> m_store;
    std::unique_ptr<PuzzleController> m_controller;
    std::unique_ptr<PuzzleViewDesktop> m_view;

    // A left click at a point of the view, made by the X server as a user's click would be.
    static void clickThroughWindowSystem(QWidget* widget, QPoint local)
    {
        const QPoint at = widget->mapToGlobal(local);
        // The pointer moves to the global point and button 1 is clicked. Status 0 is required so
        // that a missing tool or failed call fails the test.
        const int status = QProcess::execute(QStringLiteral("xdotool"),
                                             {QStringLiteral("mousemove"), QString::number(at.x()),
                                              QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        QCOMPARE(status, 0);
    }

private slots:
    void initTestCase()
    {
        // Without a real X display, xdotool's clicks would never reach this application, so the
        // whole test case is skipped.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X display");
    }
    void init()
    {
        // The scale is set for a width of 1000, the width the view is given below.
        UiScale::instance().updateForWidth(1000);
        m_store = std::make_unique<StorageService>();
        QVERIFY(m_store->init(m_files.fresh()));
        m_controller = std::make_unique<PuzzleController>(*m_store);
        m_controller->initApp();
        m_view = std::make_unique<PuzzleViewDesktop>(*m_controller);
        m_view->setGeometry(0, 0, 1000, 900);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // One piece gives the clear button something to remove, so an unwanted clear would show up
        // in the piece count.
        m_controller->addTag(piece("a"));
    }
    void cleanup()
    {
        m_view.reset();
        m_controller.reset();
        m_store.reset();
    }

    void clickOutsideClosesTheClearConfirmation()
    {
        QTest::mouseClick(m_view->findChild<QToolButton*>("allClearButton"), Qt::LeftButton);
        auto* dialog = waitForDialog<ClearConfirmDialog>(m_view.get());
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The point (8, 8) lies near the view's top-left corner, where the test expects the
        // barrier rather than the dialog.
        clickThroughWindowSystem(m_view.get(), QPoint(8, 8));
        QTRY_VERIFY(!m_view->findChild<ClearConfirmDialog*>());
        QTRY_VERIFY(!m_view->findChild<QWidget*>("dialogBarrier"));
        // The single piece remains, so dismissing the dialog did not confirm the clear.
        QCOMPARE(m_controller->pieces().size(), 1);
    }

    void clickOutsideClosesTheCartridgeSwitch()
    {
        m_view->_confirmCartridgeSwitch("B");
        auto* dialog = waitForDialog<CartridgeSwitchDialog>(m_view.get());
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        clickThroughWindowSystem(m_view.get(), QPoint(8, 8));
        QTRY_VERIFY(!m_view->findChild<CartridgeSwitchDialog*>());
        // The cartridge is still A, so dismissing the dialog refused the switch.
        QCOMPARE(m_controller->cartridgeId(), QStringLiteral("A"));
    }

    // The save dialog stays; the click lands on the barrier, not on the canvas's buttons beneath it.
    void clickOutsideKeepsTheSaveDialog()
    {
        QTest::mouseClick(m_view->findChild<QPushButton*>("saveAsWorkButton"), Qt::LeftButton);
        auto* dialog = waitForDialog<SaveWorkDialog>(m_view.get());
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QWidget* clear = m_view->findChild<QToolButton*>("allClearButton");
        clickThroughWindowSystem(clear, clear->rect().center());
        // There is no condition to poll for a dialog that stays, so the test waits a fixed 300 ms
        // for any effect of the click.
        QTest::qWait(300);
        QVERIFY(m_view->findChild<SaveWorkDialog*>());
        QVERIFY(!m_view->findChild<ClearConfirmDialog*>());
        // Rejecting closes the dialog before cleanup destroys the view.
        dialog->reject();
    }
};

QTEST_MAIN(TestDialogDismissal)
#include "dialog_dismissal.moc"
