// Every screen at window sizes from a phone-like 320 x 600 to a large desktop: the window takes the
// size asked for, no two parts laid out side by side overlap, and no text is drawn below 11 px.
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/main_window.h"
#include "desktop/app/my_app.h"
#include "desktop/atelier/atelier_tiles.h"
#include "desktop/options/manage_desktop.h"
#include "desktop/style/ui_scale.h"
#include "support/core/store_helpers.h"
#include "support/desktop/drawn_text.h"
#include "support/desktop/layout_faults.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

QString name(const QWidget* w)
{
    return describeWidget(w);
}

// Visible widgets that their parent's layout gave less room than they need: what they draw is cut off.
// Those inside the studio panels go to `studio`.
void findSqueezed(const QWidget* parent, QStringList& out, QStringList& studio, bool inStudio = false)
{
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        findSqueezed(w, out, studio, inStudio || w->objectName() == QLatin1String("studioArea"));
        if (!parent->layout() || !laidOutBy(parent->layout(), w))
            continue;
        // As the layouts see it: a minimum set on the widget stands for its hint.
        const QSize hint = w->minimumSizeHint();
        const QSize need(w->minimumWidth() > 0 ? w->minimumWidth() : hint.width(),
                         w->minimumHeight() > 0 ? w->minimumHeight() : hint.height());
        const QSizePolicy policy = w->sizePolicy();
        const bool narrow = policy.horizontalPolicy() != QSizePolicy::Ignored && w->width() < need.width();
        const bool low =
            policy.verticalPolicy() != QSizePolicy::Ignored && !w->hasHeightForWidth() && w->height() < need.height();
        if (narrow || low)
            (inStudio ? studio : out) << QStringLiteral("%1 is %2x%3, needs %4x%5")
                                             .arg(name(w))
                                             .arg(w->width())
                                             .arg(w->height())
                                             .arg(need.width())
                                             .arg(need.height());
    }
}

// The program on a fresh store, in its own window, which sets the scale for its width as the user
// resizes it.
struct ProgramWindow {
    StorageService store;
    std::unique_ptr<PuzzleController> puzzle;
    std::unique_ptr<AtelierController> atelier;
    std::unique_ptr<MainWindow> window;
    MyApp* app = nullptr;

    [[nodiscard]] bool open(const QString& path)
    {
        if (!store.init(path))
            return false;
        puzzle = std::make_unique<PuzzleController>(store);
        atelier = std::make_unique<AtelierController>(store);
        window = std::make_unique<MainWindow>();
        app = new MyApp(*puzzle, *atelier, store);
        window->setRoot(app);
        return true;
    }
};

struct Problems {
    QStringList size;   // the window could not take the size asked for
    QStringList layout; // overlapping parts, parts cut off, too small texts
    QStringList studio; // parts of the studio panels cut off
};

void check(Problems& found, const QString& screen, QWidget* window, QSize asked)
{
    // Layouts nested in layouts settle over a few rounds of posted layout requests.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QStringList& out = found.layout;
    if (window->size() != asked)
        found.size << QStringLiteral("%1: the window is %2x%3 instead of %4x%5")
                          .arg(screen)
                          .arg(window->width())
                          .arg(window->height())
                          .arg(asked.width())
                          .arg(asked.height());
    QStringList overlaps;
    findLayoutFaults(window, overlaps);
    QStringList studio;
    findSqueezed(window, overlaps, studio);
    for (const QString& o : std::as_const(studio))
        found.studio << screen + QStringLiteral(": ") + o;
    // A scroll area that does not scroll sideways cuts off whatever of its content is wider than it;
    // one that does hides part of a screen at the side, where nobody looks for it.
    for (const QScrollArea* scroll : window->findChildren<QScrollArea*>()) {
        if (scroll->isVisible() && scroll->horizontalScrollBar()->isVisible())
            overlaps << QStringLiteral("%1 scrolls sideways by %2 px")
                            .arg(name(scroll))
                            .arg(scroll->horizontalScrollBar()->maximum());
        if (scroll->isVisible() && scroll->widget() && scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
            scroll->widget()->width() > scroll->viewport()->width())
            overlaps << QStringLiteral("%1 cuts off %2 px of its content at the right")
                            .arg(name(scroll))
                            .arg(scroll->widget()->width() - scroll->viewport()->width());
    }
    // Tabs that do not fit show arrows and hide some of themselves.
    for (const QTabBar* tabs : window->findChildren<QTabBar*>()) {
        const auto* arrow = tabs->findChild<QToolButton*>(QStringLiteral("ScrollLeftButton"));
        if (tabs->isVisible() && arrow && arrow->isVisible())
            overlaps << QStringLiteral("%1 scrolls its tabs").arg(name(tabs));
    }
    for (const QString& o : std::as_const(overlaps))
        out << screen + QStringLiteral(": ") + o;
    for (const DrawnText& d : recordDrawnTexts(window)) {
        if (!d.icon && d.pixelSize < kMinTextPx - 0.01)
            out << QStringLiteral("%1: \"%2\" (%3) drawn at %4 px")
                       .arg(screen, d.text, describeWidget(d.widget))
                       .arg(d.pixelSize, 0, 'f', 1);
    }
}

} // namespace

class TestWindowSizes : public QObject {
    Q_OBJECT

    StoreFiles m_files;

    struct RestoreScale {
        ~RestoreScale() { UiScale::instance().updateForWidth(MainWindow::kWidth); }
    };

private slots:
    void everyScreenFits_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize s : {QSize(320, 600), QSize(420, 900), QSize(500, 800), QSize(640, 700), QSize(699, 800),
                              QSize(700, 800), QSize(800, 700), QSize(1024, 700), QSize(1290, 1050), QSize(1600, 1000)})
            QTest::addRow("%dx%d", s.width(), s.height()) << s;
    }
    void everyScreenFits()
    {
        QFETCH(QSize, size);
        RestoreScale restore;
        ProgramWindow program;
        QVERIFY(program.open(m_files.fresh()));
        PuzzleController& puzzle = *program.puzzle;
        AtelierController& atelier = *program.atelier;
        MainWindow& window = *program.window;
        MyApp* app = program.app;
        // Opened at the start size and then resized, as the user does: every screen has been laid
        // out wide before it has to fit.
        window.resize(MainWindow::kWidth, 1050);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!puzzle.categories().empty());
        QCoreApplication::processEvents();
        window.resize(size);
        puzzle.updateGachaCount(8);
        puzzle.rollGacha();
        DesktopAtelierRoot* root = app->gateway()->root();

        Problems found;
        root->_switchMode(DesktopMode::puzzle);
        check(found, QStringLiteral("canvas"), &window, size);
        // Narrow windows keep the sidebar in a drawer, which opens over the canvas.
        auto* toggle = window.findChild<QAbstractButton*>(QStringLiteral("drawerButton"));
        QVERIFY(toggle);
        QCOMPARE(toggle->isVisible(), size.width() < 700);
        if (toggle->isVisible()) {
            toggle->click();
            check(found, QStringLiteral("canvas with the drawer open"), &window, size);
            toggle->click();
        }
        atelier.setMode(AtelierMode::materials);
        root->_switchMode(DesktopMode::atelier);
        atelier.selectCategory(0);
        // Side by side, a studio panel is shown whole; only its stacked form scrolls up and down.
        auto* studio = window.findChild<QScrollArea*>(QStringLiteral("studioScroll"));
        QVERIFY(studio);
        const auto studioScrolls = [&](const QString& screen) {
            if (size.width() >= 700 && studio->verticalScrollBar()->isVisible())
                found.layout << screen + QStringLiteral(": the studio panel scrolls by %1 px")
                                             .arg(studio->verticalScrollBar()->maximum());
        };
        check(found, QStringLiteral("atelier materials"), &window, size);
        studioScrolls(QStringLiteral("atelier materials"));
        atelier.setMode(AtelierMode::works);
        check(found, QStringLiteral("atelier works"), &window, size);
        studioScrolls(QStringLiteral("atelier works"));
        // The title is drawn whole, or shortened with an ellipsis and told whole in its tooltip.
        auto* title = window.findChild<QLabel*>(QStringLiteral("atelierTitle"));
        QVERIFY(title && title->isVisible());
        const QString fullTitle = QStringLiteral("アトリエ　スタジオ");
        QVERIFY2(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width(),
                 qPrintable(title->text()));
        if (title->text() != fullTitle) {
            QVERIFY2(title->text().endsWith(QChar(0x2026)), qPrintable(title->text()));
            QCOMPARE(title->toolTip(), fullTitle);
        }
        atelier.setMode(AtelierMode::materials);
        root->_switchMode(DesktopMode::management);
        auto* manage = qobject_cast<ManageDesktop*>(root->screen(DesktopMode::management));
        QVERIFY(manage);
        for (int section : {ManageDesktop::themeColours, ManageDesktop::cartridgeSelection,
                            ManageDesktop::backupAndReset, ManageDesktop::endpoint}) {
            manage->setSelectedSection(section);
            check(found, QStringLiteral("options %1").arg(section), &window, size);
        }
        root->_switchMode(DesktopMode::promptLab);
        check(found, QStringLiteral("lab"), &window, size);
        root->_switchMode(DesktopMode::puzzle);
        QVERIFY2(found.layout.isEmpty(), qPrintable(QLatin1Char('\n') + found.layout.join(QLatin1Char('\n'))));
        QVERIFY2(found.size.isEmpty(), qPrintable(QLatin1Char('\n') + found.size.join(QLatin1Char('\n'))));
        QVERIFY2(found.studio.isEmpty(), qPrintable(QLatin1Char('\n') + found.studio.join(QLatin1Char('\n'))));
    }

    // From 1024 x 700 up the canvas column needs no scrolling: the prompt boxes and the send button
    // are in view with the canvas, which takes the height the parts below it leave.
    void canvasColumnInView_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize s : {QSize(1024, 700), QSize(1290, 1050)})
            QTest::addRow("%dx%d", s.width(), s.height()) << s;
    }
    void canvasColumnInView()
    {
        QFETCH(QSize, size);
        RestoreScale restore;
        ProgramWindow program;
        QVERIFY(program.open(m_files.fresh()));
        MainWindow& window = *program.window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!program.puzzle->categories().empty());
        program.app->gateway()->root()->_switchMode(DesktopMode::puzzle);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        auto* column = window.findChild<QScrollArea*>(QStringLiteral("canvasColumnScroll"));
        QVERIFY(column && column->isVisible());
        QCOMPARE(column->verticalScrollBar()->maximum(), 0);
        for (const char* name : {"sendButton", "generatedPrompt", "negativePrompt", "canvasScroll"}) {
            auto* part = window.findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(part && part->isVisible(), name);
            const QRect shown(part->mapTo(column->viewport(), QPoint(0, 0)), part->size());
            QVERIFY2(column->viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("%1 at y %2 to %3, the column shows %4 px")
                                    .arg(QLatin1String(name))
                                    .arg(shown.top())
                                    .arg(shown.bottom())
                                    .arg(column->viewport()->height())));
        }
    }

    // The category item grid keeps three tiles to a row at every width, and no tile lets its texts
    // out: a tile is as high as its two lines need, and a text too long for it ends in an ellipsis
    // with the whole texts in the tooltip.
    void atelierGrid_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize s :
             {QSize(320, 600), QSize(420, 900), QSize(599, 800), QSize(600, 800), QSize(645, 700), QSize(700, 800),
              QSize(1024, 700), QSize(1280, 900), QSize(1290, 1050), QSize(1600, 1000)})
            QTest::addRow("%dx%d", s.width(), s.height()) << s;
    }
    void atelierGrid()
    {
        QFETCH(QSize, size);
        RestoreScale restore;
        ProgramWindow program;
        QVERIFY(program.open(m_files.fresh()));
        AtelierController& atelier = *program.atelier;
        MainWindow& window = *program.window;
        MyApp* app = program.app;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!atelier.categories().empty());
        atelier.setMode(AtelierMode::materials);
        atelier.addCategoryData(Json{{"name", "長い素材"}});
        atelier.selectCategory(int(atelier.categories().size()) - 1);
        const QString longLabel = QStringLiteral("とても長い名前の素材でタイルに収まらない");
        const QString longSpell =
            QStringLiteral("a very long spell, with many words, that no tile of the grid can hold");
        QVERIFY(atelier.addItemData(Json{{"l", longLabel.toStdString()}, {"v", longSpell.toStdString()}}));
        for (const char* label : {"赤", "青", "緑", "黄", "白"})
            QVERIFY(atelier.addItemData(Json{{"l", label}, {"v", "x"}}));
        app->gateway()->root()->_switchMode(DesktopMode::atelier);
        QCoreApplication::processEvents();

        auto* view = window.findChild<QListView*>(QStringLiteral("itemView"));
        QVERIFY(view && view->isVisible());
        QAbstractItemModel* model = view->model();
        QCOMPARE(model->rowCount(), 6);
        int perRow = 0;
        while (perRow < model->rowCount() &&
               view->visualRect(model->index(perRow, 0)).top() == view->visualRect(model->index(0, 0)).top())
            ++perRow;
        QCOMPARE(perRow, 3);

        // Every drawn text lies inside the tile it belongs to (the tile is the cell less its gap).
        const int gap = scaled(4);
        for (const DrawnText& d : recordDrawnTexts(view->viewport())) {
            const QModelIndex at = view->indexAt(d.rect.center().toPoint());
            QVERIFY2(at.isValid(), qPrintable(d.text));
            const QRectF tile = QRectF(view->visualRect(at)).adjusted(gap - 1, gap - 1, 1 - gap, 1 - gap);
            QVERIFY2(tile.contains(d.rect), qPrintable(QStringLiteral("\"%1\" at %2,%3 %4x%5 outside its tile")
                                                           .arg(d.text)
                                                           .arg(d.rect.x())
                                                           .arg(d.rect.y())
                                                           .arg(d.rect.width())
                                                           .arg(d.rect.height())));
        }

        // The long texts are cut, and told whole when the pointer rests on the tile.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(model->index(0, 0));
        auto* delegate = qobject_cast<ItemTileDelegate*>(view->itemDelegate());
        QVERIFY(delegate);
        QCOMPARE(delegate->cutTexts(option, model->index(0, 0)), longLabel + QLatin1Char('\n') + longSpell);
        option.rect = view->visualRect(model->index(1, 0));
        QCOMPARE(delegate->cutTexts(option, model->index(1, 0)), QString());
        const QPoint inside = view->visualRect(model->index(0, 0)).center();
        QHelpEvent help(QEvent::ToolTip, inside, view->viewport()->mapToGlobal(inside));
        QCoreApplication::sendEvent(view->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), longLabel + QLatin1Char('\n') + longSpell);
        QToolTip::hideText();
    }
};

QTEST_MAIN(TestWindowSizes)
#include "test_window_sizes.moc"
