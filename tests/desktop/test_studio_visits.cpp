// The studio panels as the user meets them in the program: each visit of the works or the materials
// view starts its panel afresh, and leaving the works view while the window is the mini remote
// gives the window back.
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/main_window.h"
#include "desktop/app/my_app.h"
#include "desktop/studio/chimera_box_desktop.h"
#include "desktop/studio/external_sender_desktop.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/drag_payload.h"
#include "support/core/store_helpers.h"
#include "support/desktop/drawn_text.h"
#include "support/desktop/layout_faults.h"
#include "support/desktop/widget_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The ways out of the works view.
enum class Route { materialsSegment, materialsMode, backButton, canvasScreen, optionsScreen };
// Registering Route as a metatype lets QTest::addColumn<Route> and QFETCH carry it as a data
// column in the remote test.
Q_DECLARE_METATYPE(Route)

namespace {

// Texts below the floor, cut off by the edge of what shows them, or shortened with an ellipsis.
void findTextFaults(QWidget* root, QStringList& out)
{
    // Each recorded text is checked three ways, and one text can add up to three faults to out.
    for (const DrawnText& d : recordDrawnTexts(root)) {
        // Icon glyphs are skipped, so none of the three checks applies to them.
        if (d.icon)
            continue;
        // The 0.01 px tolerance keeps a size that lands a hair under the floor through
        // floating-point rounding from counting as a fault.
        if (d.pixelSize < kMinTextPx - 0.01)
            out << QStringLiteral("\"%1\" (%2) drawn at %3 px").arg(d.text, describeWidget(d.widget)).arg(d.pixelSize);
        // The widget's own font is rebuilt at the size and weight the text was actually drawn
        // with, so the measured width matches the drawn text rather than the widget's nominal
        // font.
        QFont font = d.widget->font();
        // Metrics need a whole pixel size, so a text drawn at 12.4 px is measured at 12 px.
        font.setPixelSize(qRound(d.pixelSize));
        font.setBold(d.bold);
        const QFontMetricsF metrics(font);
        // Bold and plain text differ in width, so the bold flag set just above affects this
        // advance.
        const double width = metrics.horizontalAdvance(d.text);
        // One pixel of slack each way: a 40 px wide rect holding text 40.6 px wide passes (41 ≥
        // 40.6), while a 39 px rect fails; the height must hold ascent plus descent.
        if (d.rect.width() + 1 < width || d.rect.height() + 1 < metrics.ascent() + metrics.descent())
            out << QStringLiteral("\"%1\" (%2) is cut to %3x%4 of %5x%6 px")
                       .arg(d.text, describeWidget(d.widget))
                       .arg(d.rect.width())
                       .arg(d.rect.height())
                       .arg(width)
                       .arg(metrics.ascent() + metrics.descent());
        // U+2026 is the horizontal ellipsis, which shows the text was elided to fit.
        if (d.text.contains(QChar(0x2026)))
            out << QStringLiteral("\"%1\" (%2) is shortened").arg(d.text, describeWidget(d.widget));
    }
}

} // namespace

// Each test builds its own Program on a fresh store file from m_files, so no state carries over
// between tests or data rows.
class TestStudioVisits : public QObject {
    Q_OBJECT

    StoreFiles m_files;

    // The whole program on a fresh store, in the program's window (its limits, the scale following
    // its width) at 1100 x 900.
    struct Program {
        // Members are destroyed in reverse order, so the window goes first, then the controllers,
        // and the store they were built on goes last.
        StorageService store;
        std::unique_ptr<PuzzleController> puzzle;
        std::unique_ptr<AtelierController> atelier;
        std::unique_ptr<MainWindow> window;
        // Null until start succeeds; it is set from the new MyApp built on the window.
        MyApp* app = nullptr;

        bool start(const QString& file)
        {
            // A store that fails to open makes start return false, so the caller's QVERIFY stops
            // the test before any controller exists.
            if (!store.init(file))
                return false;
            puzzle = std::make_unique<PuzzleController>(store);
            atelier = std::make_unique<AtelierController>(store);
            window = std::make_unique<MainWindow>();
            app = new MyApp(*puzzle, *atelier, store, window.get());
            // The limits are set after the root is in place; the remote test records them and
            // checks they come back unchanged.
            window->setRoot(app);
            window->setMinimumSize(MainWindow::kMinWidth, MainWindow::kMinHeight);
            window->setMaximumSize(MainWindow::kWidth, MainWindow::kHeight);
            window->resize(1100, 900);
            window->show();
            // The result tells whether the window was actually exposed, not only shown.
            return QTest::qWaitForWindowExposed(window.get());
        }
    };

    // Several panels of one type can exist at once, for example one that has not yet been deleted,
    // so only a visible one counts; the first visible one in findChildren order is returned, or
    // null if none is visible.
    template <typename T> static T* shown(QWidget* root)
    {
        for (T* panel : root->findChildren<T*>())
            if (panel->isVisible())
                return panel;
        return nullptr;
    }

private slots:
    // Five routes start from a window that is not on top; the last row repeats the back button
    // with an on-top window to check that the flag is put back as it was, not cleared.
    void leavingTheWorksViewEndsTheRemote_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<bool>("onTopBefore");
        QTest::addRow("the materials segment") << Route::materialsSegment << false;
        QTest::addRow("the materials view set by the controller") << Route::materialsMode << false;
        QTest::addRow("the back button to the canvas") << Route::backButton << false;
        QTest::addRow("the canvas screen") << Route::canvasScreen << false;
        QTest::addRow("the options screen") << Route::optionsScreen << false;
        QTest::addRow("the canvas, a window that was on top") << Route::backButton << true;
    }
    void leavingTheWorksViewEndsTheRemote()
    {
        QFETCH(Route, route);
        QFETCH(bool, onTopBefore);
        Program program;
        QVERIFY(program.start(m_files.fresh()));
        MyApp& app = *program.app;
        MainWindow& window = *program.window;
        // Changing a window flag hides the window, so it is shown again and exposure awaited
        // before the test goes on.
        if (onTopBefore) {
            window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // Limits are taken before the remote starts so they can be compared once it ends.
        const QSize minimum = window.minimumSize();
        const QSize maximum = window.maximumSize();
        AtelierController& atelier = *program.atelier;
        DesktopAtelierRoot* root = app.gateway()->root();
        root->_switchMode(DesktopMode::atelier);
        atelier.setMode(AtelierMode::works);
        // A QPointer lets the check further down see whether the panel was deleted when the view
        // was left, instead of touching a dangling pointer.
        QPointer<ExternalSenderDesktop> sender = shown<ExternalSenderDesktop>(&app);
        QVERIFY(sender);
        // Setting the combine mode to all marks this panel, so a panel back in single mode later
        // must be a fresh one.
        sender->setCombineMode(ExternalSenderDesktop::CombineMode::all);
        auto* remote = sender->findChild<QToolButton*>(QStringLiteral("miniRemoteButton"));
        QVERIFY(remote);
        remote->click();
        // The resize may not happen at once, so the size is polled.
        QTRY_COMPARE(window.size(), QSize(550, 500));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // While the remote is shown, the maximum shrinks to the remote size as well.
        QCOMPARE(window.maximumSize(), QSize(550, 500));

        // Clicks the first visible tool button with that object name and returns false if none is
        // visible, so a route can report a missing control.
        auto clickNamed = [&app](const char* name) {
            for (auto* button : app.findChildren<QToolButton*>(QLatin1StringView(name)))
                if (button->isVisible()) {
                    button->click();
                    return true;
                }
            return false;
        };
        switch (route) {
        case Route::materialsSegment:
            QVERIFY2(clickNamed("segmentMaterials"), "the materials segment is not shown in the remote");
            break;
        case Route::materialsMode:
            atelier.setMode(AtelierMode::materials);
            break;
        case Route::backButton:
            QVERIFY2(clickNamed("backButton"), "the back button is not shown in the remote");
            break;
        case Route::canvasScreen:
            root->_switchMode(DesktopMode::puzzle);
            break;
        case Route::optionsScreen:
            root->_switchMode(DesktopMode::management);
            break;
        }
        // 1100 x 900 is the size start gave the window, so the remote must give back exactly that.
        QTRY_COMPARE(window.size(), QSize(1100, 900));
        QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTopBefore);
        QCOMPARE(window.minimumSize(), minimum);
        QCOMPARE(window.maximumSize(), maximum);
        QVERIFY(window.isVisible());
        // The panel may already have been deleted by leaving the view; it is checked only if it
        // still exists.
        if (sender)
            QVERIFY(!sender->isMiniRemote());

        // Back in the works view: a panel in its first state, the window as it was.
        if (atelier.mode() == AtelierMode::works)
            atelier.setMode(AtelierMode::materials);
        root->_switchMode(DesktopMode::atelier);
        atelier.setMode(AtelierMode::works);
        ExternalSenderDesktop* again = shown<ExternalSenderDesktop>(&app);
        QVERIFY(again);
        // Single rather than the all set earlier shows the panel was built afresh.
        QCOMPARE(again->combineMode(), ExternalSenderDesktop::CombineMode::single);
        QVERIFY(!again->isMiniRemote());
    }

    // Panel deletion may happen later in the event loop, so the QPointers are polled until they
    // become null.
    void eachVisitOfAViewStartsItsPanelAfresh()
    {
        Program program;
        QVERIFY(program.start(m_files.fresh()));
        MyApp& app = *program.app;
        AtelierController& atelier = *program.atelier;
        DesktopAtelierRoot* root = app.gateway()->root();
        root->_switchMode(DesktopMode::atelier);
        atelier.setMode(AtelierMode::materials);
        QPointer<ChimeraBoxDesktop> box = shown<ChimeraBoxDesktop>(&app);
        QVERIFY(box);
        atelier.setMode(AtelierMode::works);
        QPointer<ExternalSenderDesktop> sender = shown<ExternalSenderDesktop>(&app);
        QVERIFY(sender);
        // Leaving the materials view must remove its box, not merely hide it.
        QTRY_VERIFY(box.isNull());
        atelier.setMode(AtelierMode::materials);
        QTRY_VERIFY(sender.isNull());
        QVERIFY(shown<ChimeraBoxDesktop>(&app));
    }

    // The mini remote's 550 x 500 in every combine mode, with empty and with filled slots and kept
    // works: nothing overlaps or is cut off, every slot shows its label, no text below 11 px.
    void theMiniRemoteFitsItsWindow_data()
    {
        // Four combine modes times empty or filled give eight rows.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("filled");
        const char* names[] = {"single", "ab", "bc", "all"};
        // The mode index is cast to CombineMode at the setCombineMode call, so names[] must follow
        // the order of indices 0 to 3.
        for (int mode = 0; mode < 4; ++mode) {
            QTest::addRow("%s, empty", names[mode]) << mode << false;
            QTest::addRow("%s, filled", names[mode]) << mode << true;
        }
    }
    void theMiniRemoteFitsItsWindow()
    {
        QFETCH(int, mode);
        QFETCH(bool, filled);
        Program program;
        QVERIFY(program.start(m_files.fresh()));
        MyApp& app = *program.app;
        MainWindow& window = *program.window;
        AtelierController& atelier = *program.atelier;
        app.gateway()->root()->_switchMode(DesktopMode::atelier);
        atelier.setMode(AtelierMode::works);
        ExternalSenderDesktop* sender = shown<ExternalSenderDesktop>(&app);
        QVERIFY(sender);
        const QStringList titles{QStringLiteral("夕焼け"), QStringLiteral("猫耳"),   QStringLiteral("星空"),
                                 QStringLiteral("雨の街"), QStringLiteral("低品質"), QStringLiteral("透かし")};
        if (filled) {
            // Six slots, indices 0 to 5, each get one of the six titles, so titles[slot] is later
            // the label expected on that card.
            for (int slot = 0; slot < 6; ++slot)
                atelier.updateStudioSlot(slot, Json{{"l", titles[slot].toStdString()}, {"v", "x"}});
            auto* keep = visibleChild<QWidget>(sender, QStringLiteral("keepArea"));
            QVERIFY(keep);
            // The first two titles are dropped on the keep area as kept works.
            for (const QString& title : titles.mid(0, 2))
                QVERIFY(dropOn(keep, LumivoxMimeData::forRecord(Json{{"l", title.toStdString()}})));
        }
        sender->setCombineMode(static_cast<ExternalSenderDesktop::CombineMode>(mode));
        auto* remote = sender->findChild<QToolButton*>(QStringLiteral("miniRemoteButton"));
        QVERIFY(remote);
        remote->click();
        QTRY_COMPARE(window.size(), QSize(550, 500));
        // The window's new width sets the scale; the rebuilt deck shows on the next pass of the loop.
        QTRY_COMPARE(uiScale(), UiScale::forWidth(550));
        // slotCard5 is the last of the six cards, so its appearing means the deck has been
        // rebuilt.
        QTRY_VERIFY(visibleChild<QWidget>(sender, QStringLiteral("slotCard5")));
        // One more pass of the loop lets the rebuilt deck's layout settle before it is measured.
        QCoreApplication::processEvents();

        QStringList faults;
        // What the panel and the bar above it need must fit in what the small window gives them.
        for (QWidget* part : {static_cast<QWidget*>(sender), visibleChild<QWidget>(&app, QStringLiteral("appBar"))}) {
            QVERIFY(part);
            const QSize need = part->minimumSizeHint();
            if (need.width() > part->width() || need.height() > part->height())
                faults << QStringLiteral("%1 needs %2x%3 and has %4x%5")
                              .arg(describeWidget(part))
                              .arg(need.width())
                              .arg(need.height())
                              .arg(part->width())
                              .arg(part->height());
        }
        findLayoutFaults(&window, faults, true);
        findTextFaults(&window, faults);
        // Faults are joined one per line, so the failure message lists every fault at once.
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));

        // Every slot card shows its label: the sector's name when empty, the work's when filled.
        // (A text is drawn in runs of one script each: the runs of one widget are joined.)
        QHash<const QWidget*, QString> drawn;
        // Runs of one widget are joined in drawing order, so a title split across scripts is
        // compared as a whole.
        for (const DrawnText& d : recordDrawnTexts(sender))
            drawn[d.widget] += d.text;
        QStringList shownTexts = drawn.values();
        const auto& sectors = sender->sectorDefinitions();
        for (int slot = 0; slot < 6; ++slot) {
            // An empty slot shows its sector's name from sectorDefinitions, and a filled slot
            // shows the work's title.
            const QString label = filled ? titles[slot] : sectors[static_cast<size_t>(slot)].l;
            QVERIFY2(shownTexts.contains(label),
                     qPrintable(label + QLatin1Char(' ') + shownTexts.join(QLatin1Char('|'))));
        }
        // Each combine-mode chip and the keep label must be drawn in full somewhere in the panel.
        for (const QString& chip : {QStringLiteral("単体"), QStringLiteral("AB合体"), QStringLiteral("BC合体"),
                                    QStringLiteral("全合体"), QStringLiteral("📦KEEP WORKS")})
            QVERIFY2(shownTexts.contains(chip), qPrintable(chip));
    }

    // The works view's lower pane at the large window sizes: the pane is as tall as the sender needs,
    // nothing in it is cut off.
    void theSenderFitsTheWorksView_data()
    {
        QTest::addColumn<QSize>("size");
        // Three large window sizes, each its own row named by width and height.
        for (const QSize s : {QSize(1024, 700), QSize(1100, 900), QSize(1290, 1050)})
            QTest::addRow("%dx%d", s.width(), s.height()) << s;
    }
    void theSenderFitsTheWorksView()
    {
        QFETCH(QSize, size);
        Program program;
        QVERIFY(program.start(m_files.fresh()));
        MainWindow& window = *program.window;
        window.resize(size);
        QTRY_COMPARE(window.size(), size);
        // The scale must follow the resized width before the works view is opened.
        QTRY_COMPARE(uiScale(), UiScale::forWidth(size.width()));
        program.app->gateway()->root()->_switchMode(DesktopMode::atelier);
        program.atelier->setMode(AtelierMode::works);
        ExternalSenderDesktop* sender = shown<ExternalSenderDesktop>(program.app);
        QVERIFY(sender);
        QTRY_VERIFY(visibleChild<QWidget>(sender, QStringLiteral("slotCard5")));
        QCoreApplication::processEvents();

        QStringList faults;
        // The sender must be given at least its minimum size hint, or it counts as squeezed.
        const QSize need = sender->minimumSizeHint();
        if (need.width() > sender->width() || need.height() > sender->height())
            faults << QStringLiteral("the sender needs %1x%2 and has %3x%4")
                          .arg(need.width())
                          .arg(need.height())
                          .arg(sender->width())
                          .arg(sender->height());
        // The layout and text checks here cover only the sender, not the whole window.
        findLayoutFaults(sender, faults, true);
        findTextFaults(sender, faults);
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestStudioVisits)
#include "test_studio_visits.moc"
