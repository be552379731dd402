// Pictures of every screen, in every theme and at a few window sizes, for a look by eye:
//   screenshots OUTPUT_DIR [THEME...]
// Each picture is OUTPUT_DIR/<width>x<height>/<theme index>_<screen>.png. Run on a display (the
// script scripts/screenshots.sh starts a virtual one).
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/models/theme_definitions.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/main_window.h"
#include "desktop/app/my_app.h"
#include "desktop/options/manage_desktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Renders each screen of the program for each chosen theme at four window sizes and saves a PNG of
// each. main makes one folder per size and calls shootTheme once per theme. shootTheme builds a
// fresh store in a temporary folder and sets the theme in it. It wraps the controllers in the real
// main window, then walks the puzzle, atelier, management and lab modes, saving a grab after each
// step. settle pumps the event loop for a fixed time between steps, so that layout, theme loading
// and animations can run before a grab.
void settle(int ms = 150)
{
    QElapsedTimer timer;
    timer.start();
    // Spins for the full time rather than until idle, processing events in slices of at most 20
    // ms, so the default call lets about 150 ms of posted work and timers run.
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool shootTheme(const QString& folder, int theme, QSize size)
{
    // Each call gets its own temporary store, so no theme, selection or toy box entry carries over
    // from the previous theme or size.
    QTemporaryDir data;
    StorageService store;
    if (!store.init(data.filePath(QStringLiteral("preferences.sqlite3"))))
        return false;
    // The theme index is written before the controllers are built over the store, so they start in
    // that theme.
    store.setInt("current_theme_index", theme);
    PuzzleController puzzle(store);
    AtelierController atelier(store);
    // The program's own window, so that the scale follows the width as it does for the user.
    MainWindow window;
    // MyApp is parented to the window, so it goes when the window is destroyed at the end of the
    // function; app is only a shorter name for the same object.
    auto* root = new MyApp(puzzle, atelier, store, &window);
    MyApp& app = *root;
    window.setRoot(root);
    window.setMinimumSize(MainWindow::kMinWidth, MainWindow::kMinHeight);
    window.setMaximumSize(MainWindow::kWidth, MainWindow::kHeight);
    window.resize(size);
    window.show();
    // This false return, when the window is never exposed, is what main counts as a failure.
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    // Waits at most 100 rounds of 20 ms, about two seconds, for the puzzle categories to appear,
    // then goes on whether or not they did.
    for (int i = 0; i < 100 && puzzle.categories().empty(); ++i)
        settle(20);
    app._loadTheme();
    // Pieces in category colours, one selected and one locked, and a toy box entry.
    puzzle.updateGachaCount(8);
    // Rolls with a count of 8; the selection, lock and toy box steps run only when at least three
    // pieces came out, so that indexes 0 to 2 exist.
    puzzle.rollGacha();
    if (puzzle.pieces().size() >= 3) {
        puzzle.toggleSelection(puzzle.pieces()[0]->id);
        puzzle.toggleLock(puzzle.pieces()[1]);
        puzzle.dropIntoToyBox(puzzle.pieces()[2]);
    }
    DesktopAtelierRoot* screens = app.gateway()->root();
    // Each file name starts with the theme index padded to two digits, e.g. theme 3 gives "03_"
    // and then "03_canvas.png", so the files sort by theme.
    const QString stem = QDir(folder).filePath(QStringLiteral("%1_").arg(theme, 2, 10, QLatin1Char('0')));
    // Every shot first settles for the default 150 ms, then grabs the whole window rather than
    // just the current screen.
    const auto shoot = [&](const QString& name) {
        settle();
        window.grab().save(stem + name + QStringLiteral(".png"));
    };
    screens->_switchMode(DesktopMode::puzzle);
    shoot(QStringLiteral("canvas"));
    // The drawer is opened only when its button exists and is visible, which adds a canvas_drawer
    // picture; the second click closes it so later screens start without it.
    if (auto* drawer = app.findChild<QAbstractButton*>(QStringLiteral("drawerButton")); drawer && drawer->isVisible()) {
        drawer->click();
        shoot(QStringLiteral("canvas_drawer"));
        drawer->click();
    }
    // Materials mode is set before switching to the atelier, so the first atelier shot shows
    // category 0 with its first item selected.
    atelier.setMode(AtelierMode::materials);
    screens->_switchMode(DesktopMode::atelier);
    atelier.selectCategory(0);
    atelier.toggleItemSelection(0);
    shoot(QStringLiteral("atelier_materials"));
    atelier.setMode(AtelierMode::works);
    // Studio slot 0 gets an entry so that the works picture has content.
    atelier.updateStudioSlot(0, Json{{"l", "夕焼け"}, {"v", "sunset"}});
    shoot(QStringLiteral("atelier_works"));
    // The mini remote is opened for its picture and closed again, with an extra settle so the
    // close finishes before the management screen.
    if (auto* remote = app.findChild<QAbstractButton*>(QStringLiteral("miniRemoteButton")); remote) {
        remote->click();
        shoot(QStringLiteral("mini_remote"));
        remote->click();
        settle();
    }
    atelier.setMode(AtelierMode::materials);
    screens->_switchMode(DesktopMode::management);
    // The cast gives null when the management screen is not a ManageDesktop, and then no options
    // pictures are taken.
    if (auto* manage = qobject_cast<ManageDesktop*>(screens->screen(DesktopMode::management))) {
        for (int section : {ManageDesktop::themeColours, ManageDesktop::cartridgeSelection,
                            ManageDesktop::backupAndReset, ManageDesktop::endpoint}) {
            manage->setSelectedSection(section);
            // The name uses the section's numeric value, e.g. options_0, not a section name.
            shoot(QStringLiteral("options_%1").arg(section));
        }
    }
    screens->_switchMode(DesktopMode::promptLab);
    shoot(QStringLiteral("lab"));
    return true;
}

} // namespace

// Exits with 2 without an output folder, with 1 when any theme's window failed to come up at any
// size, and with 0 otherwise.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Test mode points the standard locations at test folders, so the run leaves the user's own
    // settings alone.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_DIR [THEME...]\n");
        return 2;
    }
    QList<int> themes;
    // Theme arguments go through toInt, so an argument that is not a number becomes theme 0.
    for (const QString& a : args.mid(1))
        themes << a.toInt();
    // With no theme arguments, every theme of appThemes is shot by index.
    if (themes.isEmpty())
        for (int i = 0; i < int(appThemes().size()); ++i)
            themes << i;
    int failures = 0;
    // The sizes run from 1290x1050 down to 320x600; each size gets a folder of that name under the
    // output folder.
    for (const QSize size : {QSize(1290, 1050), QSize(1024, 700), QSize(420, 900), QSize(320, 600)}) {
        const QString folder =
            QDir(args.first()).filePath(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        QDir().mkpath(folder);
        for (int theme : std::as_const(themes)) {
            if (!shootTheme(folder, theme, size)) {
                std::fprintf(stderr, "theme %d at %dx%d: the window did not come up\n", theme, size.width(),
                             size.height());
                // A failure is counted for that theme and size, and the loops go on.
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
