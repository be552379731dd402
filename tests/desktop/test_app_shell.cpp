/*
 * Drives the desktop shell end to end: theme loading and switching, the notice and retry after a
 * refused save, screen state kept across modes, a cartridge change reloading both controllers, and
 * the single-instance socket and lock. Each store-backed test opens a StorageService on a fresh
 * file from m_files and builds real controllers over it. The helpers in the anonymous namespace
 * talk to a SingleInstance's Unix socket the way a second start would, forking a child to connect
 * as another user when asked. Rows that need root or a reachable temporary folder skip themselves.
 */
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/my_app.h"
#include "desktop/app/single_instance.h"
#include "desktop/app/translations.h"
#include "desktop/canvas/canvas_sidebar.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/dialogs/notice.h"
#include "desktop/style/theme_style.h"
#include "support/core/store_helpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

sockaddr_un socketAddress(const QString& folder)
{
    const QByteArray path = QFile::encodeName(SingleInstance::socketPath(folder));
    // Zero-initialising the address leaves every byte after the copied path NUL, which terminates
    // sun_path.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

// Connects to a running copy's socket as a second start would, writes `parts` a moment apart and
// waits until the copy closes the connection (or a second passes). With `asUser` the connection is
// made from a child process running as that user. False when no connection could be made.
bool sendToCopy(const QString& folder, const QList<QByteArray>& parts, uid_t asUser = ::getuid())
{
    const sockaddr_un address = socketAddress(folder);
    // One connection's whole exchange, run either in this process or inside a forked child.
    const auto exchange = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return false;
        }
        // The one-second receive timeout bounds the drain loop below when the copy keeps the
        // connection open.
        const timeval second = {1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof(second));
        for (const QByteArray& part : parts) {
            // The pause comes before every part but the first, so a request can be split across
            // time.
            if (&part != &parts.front())
                ::usleep(50 * 1000);
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; the
            // remaining parts are then dropped.
            if (::send(fd, part.constData(), size_t(part.size()), MSG_NOSIGNAL) < 0)
                break;
        }
        char ignored[16];
        // Reads until the copy closes the connection (0), an error, or the timeout (-1).
        while (::read(fd, ignored, sizeof(ignored)) > 0) {
        }
        ::close(fd);
        return true;
    };
    if (asUser == ::getuid())
        return exchange();
    // setuid runs in a child process so the test process keeps its own user.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setuid(asUser) == 0 && exchange() ? 0 : 1);
    int status = 0;
    // True only if the fork worked, the child exited normally and it reported a successful
    // exchange.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class TestAppShell : public QObject {
    Q_OBJECT

    StoreFiles m_files;

private slots:
    void themeIsLoadedAndChanged_data()
    {
        QTest::addColumn<int>("stored"); // -1: absent
        QTest::addColumn<int>("shown");
        // -1 leaves the setting unwritten so the default applies.
        QTest::newRow("absent") << -1 << 0;
        QTest::newRow("10") << 10 << 10;
        QTest::newRow("11 falls back") << 11 << 0;
    }
    void themeIsLoadedAndChanged()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        StorageService store;
        QVERIFY(store.init(m_files.fresh()));
        if (stored >= 0)
            store.setInt("current_theme_index", stored);
        PuzzleController puzzle(store);
        AtelierController atelier(store);
        MyApp app(puzzle, atelier, store);
        app._loadTheme();
        QCOMPARE(app.currentThemeIndex(), shown);
        QCOMPARE(currentTheme().name, appThemes()[size_t(shown)].name);
        // The application palette follows the chosen theme's background colour.
        QCOMPARE(QApplication::palette().color(QPalette::Window), argb(appThemes()[size_t(shown)].background));
        // The stored value is kept until the user picks a theme.
        QCOMPARE(store.getInt("current_theme_index").value_or(-1), qint64(stored));

        // Picking a theme stores it at once; theme 5 is dark, so its highlight is its background.
        app._handleThemeChange(5);
        QCOMPARE(*store.getInt("current_theme_index"), 5);
        QCOMPARE(app.currentThemeIndex(), 5);
        QCOMPARE(currentTheme().highlight(), appThemes()[5].background);
    }

    // Whatever screen saved, a write the file refuses is told in the window with a retry, the edit
    // stays on the canvas, and the retry writes it and says so.
    void failedSaveIsToldWithRetry()
    {
        StorageService store;
        const QString path = m_files.fresh();
        QVERIFY(store.init(path));
        PuzzleController puzzle(store);
        AtelierController atelier(store);
        MyApp app(puzzle, atelier, store);
        app.resize(1290, 1400);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // The libraries load after the first frame, so the test waits for their 14 categories
        // before editing.
        QTRY_COMPARE(puzzle.categories().size(), size_t(14));

        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        // This second connection holds the write lock, so the canvas's save is refused while it
        // stays open.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto* canvas = qobject_cast<PuzzleViewDesktop*>(app.gateway()->root()->screen(DesktopMode::puzzle));
        canvas->findChild<QLineEdit*>("displayNameField")->setText(QStringLiteral("猫"));
        canvas->findChild<QLineEdit*>("spellField")->setText(QStringLiteral("cat"));
        QTest::keyClick(canvas->findChild<QLineEdit*>("spellField"), Qt::Key_Return);
        // The piece stays on the canvas although its write failed.
        QCOMPARE(puzzle.pieces().size(), qsizetype(1));
        Notice* notice = Notice::current(&app);
        QVERIFY(notice && notice->isVisible());
        QVERIFY2(notice->message().startsWith(QStringLiteral("⚠️ 保存できませんでした: ")),
                 qPrintable(notice->message()));
        QVERIFY(notice->actionButton());
        QCOMPARE(notice->actionButton()->text(), QStringLiteral("再試行"));

        // The lock is released before the click, so the retry's write can succeed.
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
        QVERIFY(store.isSaved());
        QCOMPARE(Notice::current(&app)->message(), QStringLiteral("✅ 保存できました"));
        // After the retry the file matches the in-memory store and holds the current canvas
        // exactly once.
        QVERIFY(snapshotOnDisk(path) == snapshot(store));
        QVERIFY(snapshotOnDisk(path).count(QStringLiteral("A_current_canvas")) == 1);
    }

    void screensKeepTheirStateAcrossModes()
    {
        StorageService store;
        QVERIFY(store.init(m_files.fresh()));
        PuzzleController puzzle(store);
        AtelierController atelier(store);
        MyApp app(puzzle, atelier, store);
        app.resize(1290, 1400);
        // Neither library is loaded to build the window: both start after the first frame.
        QVERIFY(puzzle.categories().empty());
        QVERIFY(atelier.categories().empty());
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_COMPARE(puzzle.categories().size(), size_t(14));
        QTRY_COMPARE(atelier.categories().size(), size_t(14));
        DesktopAtelierRoot* root = app.gateway()->root();
        QCOMPARE(root->mode(), DesktopMode::puzzle);
        auto* canvas = qobject_cast<PuzzleViewDesktop*>(root->screen(DesktopMode::puzzle));
        // Half-typed text and a sidebar tab, both expected to survive a trip through other
        // screens.
        canvas->findChild<QLineEdit*>("spellField")->setText("half typed");
        canvas->findChild<CanvasSidebar*>()->setCurrentTab(1);

        emit canvas->openAtelierRequested();
        QCOMPARE(root->currentWidget(), root->screen(DesktopMode::atelier));
        auto* works = root->findChild<QToolButton*>("segmentWorks");
        // Switching the atelier's segment clears its selection.
        atelier.toggleItemSelection(0);
        works->click();
        QCOMPARE(atelier.mode(), AtelierMode::works);
        QVERIFY(atelier.currentSelectedIndices().empty());
        // Back returns to the same canvas widget, so its text and tab are untouched.
        root->findChild<QToolButton*>("backButton")->click();
        QCOMPARE(root->mode(), DesktopMode::puzzle);
        QCOMPARE(canvas->findChild<QLineEdit*>("spellField")->text(), QStringLiteral("half typed"));
        QCOMPARE(canvas->findChild<CanvasSidebar*>()->currentTab(), 1);

        emit canvas->openOptionsRequested();
        QCOMPARE(root->mode(), DesktopMode::management);
        // _switchMode is called directly to reach the prompt lab.
        root->_switchMode(DesktopMode::promptLab);
        QCOMPARE(root->currentWidget(), root->screen(DesktopMode::promptLab));
    }

    void cartridgeChangeReloadsBothControllers()
    {
        StorageService store;
        QVERIFY(store.init(m_files.fresh()));
        // Cartridge B gets exactly one category so the switch is visible in both controllers.
        store.setString("B_material_data", R"([{"name":"B only","color":1,"items":[],"isDefault":false}])");
        PuzzleController puzzle(store);
        AtelierController atelier(store);
        puzzle.initApp();
        atelier.init();
        DesktopAtelierRoot root(puzzle, atelier, store);
        emit qobject_cast<PuzzleViewDesktop*>(root.screen(DesktopMode::puzzle))->cartridgeChangeRequested("B");
        QCOMPARE(puzzle.cartridgeId(), QStringLiteral("B"));
        QCOMPARE(atelier.currentCartridgeId(), QStringLiteral("B"));
        QCOMPARE(atelier.categories().size(), size_t(1));
        // The chosen cartridge is written to the store under current_cartridge_id.
        QCOMPARE(*store.getString("current_cartridge_id"), QStringLiteral("B"));

        store.setString("B_material_data", "[]");
        // onDataChanged reloads from the store: emptying B's data empties both controllers.
        root.onDataChanged();
        QVERIFY(atelier.categories().empty());
        QVERIFY(puzzle.categories().empty());
    }

    // What a running copy does with what reaches its socket: a second start of this user asking it
    // to come forward is heard once; anything else, and anyone else, is not.
    void runningCopyHearsOnlyItsOwnUser_data()
    {
        QTest::addColumn<QList<QByteArray>>("parts");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<bool>("raised");
        using Parts = QList<QByteArray>;
        QTest::newRow("raise") << Parts{"raise\n"} << false << true;
        QTest::newRow("raise in two writes") << Parts{"rai", "se\n"} << false << true;
        QTest::newRow("another request") << Parts{"quit\n"} << false << false;
        QTest::newRow("no line end") << Parts{"raise"} << false << false;
        // An over-long line is rejected, and the valid raise line after it is not heard either.
        QTest::newRow("too long") << Parts{QByteArray(100, 'x') + "\nraise\n"} << false << false;
        QTest::newRow("another user") << Parts{"raise\n"} << true << false;
    }
    void runningCopyHearsOnlyItsOwnUser()
    {
        QFETCH(QList<QByteArray>, parts);
        QFETCH(bool, otherUser);
        QFETCH(bool, raised);
        // Acting as another user needs root; the row is skipped otherwise.
        if (otherUser && ::getuid() != 0)
            QSKIP("connecting as another user needs root");
        QTemporaryDir folder;
        SingleInstance copy(folder.path());
        QCOMPARE(copy.claim(), SingleInstance::Claim::claimed);
        const QByteArray path = QFile::encodeName(SingleInstance::socketPath(folder.path()));
        struct stat info = {};
        QCOMPARE(::stat(path.constData(), &info), 0);
        // The socket is created readable and writable by its owner only.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        if (otherUser) {
            const QByteArray dir = QFile::encodeName(QFileInfo(QString::fromLocal8Bit(path)).absolutePath());
            struct stat folderInfo = {};
            // The child running as another user must be able to pass through the socket's folder.
            if (::stat(dir.constData(), &folderInfo) != 0 || !(folderInfo.st_mode & S_IXOTH))
                QSKIP("other users cannot reach the temporary folder here");
            // Past the file's own permission, the check of the peer's user must still hold.
            QCOMPARE(::chmod(path.constData(), 0666), 0);
        }
        QSignalSpy raises(&copy, &SingleInstance::raiseRequested);
        // From another thread, so that this one's event loop serves the copy meanwhile.
        bool connected = false;
        // Sending from another thread leaves this thread's event loop, spun by QTRY_VERIFY, free
        // to serve the copy.
        auto* sender =
            QThread::create([&] { connected = sendToCopy(folder.path(), parts, otherUser ? 65534 : ::getuid()); });
        sender->start();
        QTRY_VERIFY(sender->isFinished());
        delete sender;
        // A refused connection would let the zero-raise rows pass for the wrong reason.
        QVERIFY(connected);
        // Gives the copy time to emit any late signal before the count is taken.
        QTest::qWait(50);
        QCOMPARE(raises.size(), raised ? 1 : 0);
    }

    // A second start on the same folder hands over; a socket left by a copy that crashed is
    // replaced; the lock and the socket go with the copy.
    void secondStartHandsOver()
    {
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(SingleInstance::socketPath(folder.path()));
        {
            // What a crashed copy leaves: a bound socket nobody listens on.
            const sockaddr_un address = socketAddress(folder.path());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // Binding and then closing leaves the socket file on disk with nothing listening on
            // it.
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
            ::close(fd);
        }
        auto* first = new SingleInstance(folder.path());
        QCOMPARE(first->claim(), SingleInstance::Claim::claimed);
        QSignalSpy raises(first, &SingleInstance::raiseRequested);
        SingleInstance::Claim second = SingleInstance::Claim::refused;
        // The second claim runs in a thread so this thread's loop can answer it.
        auto* start = QThread::create([&] {
            SingleInstance copy(folder.path());
            second = copy.claim();
        });
        start->start();
        QTRY_VERIFY(start->isFinished());
        delete start;
        // The second start hands over instead of claiming, and the first copy is asked to come
        // forward once.
        QCOMPARE(second, SingleInstance::Claim::handedOver);
        QTRY_COMPARE(raises.size(), 1);

        // Destroying the first copy removes both the socket and the lock file, so a new claim
        // succeeds.
        delete first;
        QVERIFY(!QFileInfo::exists(QString::fromLocal8Bit(path)));
        QVERIFY(!QFileInfo::exists(SingleInstance::lockPath(folder.path())));
        SingleInstance next(folder.path());
        QCOMPARE(next.claim(), SingleInstance::Claim::claimed);
    }

    // The toolkit's own buttons, file dialogs and text-field menus speak the interface's language.
    void toolkitTextsAreJapanese_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::newRow("standard button") << "QPlatformTheme"
                                         << "Cancel";
        QTest::newRow("file dialog") << "QFileDialog"
                                     << "File &name:";
        QTest::newRow("text field menu") << "QLineEdit"
                                         << "&Copy";
    }
    void toolkitTextsAreJapanese()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        // The static local installs the translations once for all rows.
        static const bool installed = lumivox::installToolkitTranslations(*QCoreApplication::instance());
        QVERIFY2(installed, "the toolkit's Japanese translations are missing");
        const QString text = QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
        // Any change from the source text counts as translated; the exact wording is not checked.
        QVERIFY2(text != source, qPrintable(text));
    }
};

QTEST_MAIN(TestAppShell)
#include "test_app_shell.moc"
