#include "desktop/app/startup.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/controllers/story_controller.h"
#include "core/services/storage_service.h"
#include "desktop/app/main_window.h"
#include "desktop/app/translations.h"
#include "desktop/app/single_instance.h"
#include "desktop/style/app_style.h"
#include "desktop/style/icons.h"
#include "desktop/style/ui_scale.h"
#include "desktop/app/my_app.h"
#include "lumivox_version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStandardPaths>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <unistd.h>

namespace lumivox {
namespace {

bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Lumivox"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("lumivox.org"));
    // Lower case: it is also the window class the launcher matches (StartupWMClass) and the data folder's name.
    QCoreApplication::setApplicationName(QStringLiteral("lumivox"));
    QCoreApplication::setApplicationVersion(QLatin1StringView(kVersion));
}

// Where the store lives unless --data-dir says otherwise. Named here rather than taken from the
// application data location, which would move with the organisation name.
QString defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumivox");
}

struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption dataDir{QStringLiteral("data-dir"),
                               QStringLiteral("Keep the preferences store in DIR instead of %1 (created when missing; "
                                              "a second profile, or a scratch one).")
                                   .arg(QDir::toNativeSeparators(defaultDataDir())),
                               QStringLiteral("DIR")};

    CommandLine()
    {
        parser.setApplicationDescription(
            QStringLiteral("Lumivox: compose text prompts for generative AI from reusable pieces."));
        parser.addOption(dataDir);
    }
};

bool hasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

// --help and --version answer on a terminal without a window system, so they are looked for before the
// toolkit connects to the display.
bool asksForTextOnly(int argc, char** argv)
{
    for (const char* name : {"-h", "--help", "--help-all", "-v", "--version"}) {
        if (hasArgument(argc, argv, name))
            return true;
    }
    return false;
}

int answerOnTerminal(int argc, char** argv)
{
    if (hasArgument(argc, argv, "--help-all")) {
        // Only a GUI application knows the toolkit's options; the minimal platform needs no display.
        qputenv("QT_QPA_PLATFORM", "minimal");
        QGuiApplication app(argc, argv);
        setIdentity();
        CommandLine line;
        // Prints the help with the toolkit's options and ends the process.
        line.parser.process(app);
        return 0;
    }
    // A core application is enough, and quiet: no platform plugin, no warnings about the session.
    QCoreApplication app(argc, argv);
    setIdentity();
    CommandLine line;
    // Whatever else is on the line, the answer is the help or the version.
    line.parser.parse(QCoreApplication::arguments());
    if (line.parser.isSet(line.help))
        std::fputs(qPrintable(line.parser.helpText()), stdout);
    else
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
    return 0;
}

// Our options, once the toolkit has taken its own (-platform, -style...) out of the arguments. The
// folder of the store, or nothing after telling what is wrong.
std::optional<QString> storeFolder()
{
    CommandLine line;
    auto refuse = [](const QString& message) -> std::optional<QString> {
        std::fprintf(stderr, "lumivox: %s\nTry 'lumivox --help'.\n", qPrintable(message));
        return std::nullopt;
    };
    if (!line.parser.parse(QCoreApplication::arguments()))
        return refuse(line.parser.errorText());
    if (!line.parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument '%1'").arg(line.parser.positionalArguments().constFirst()));
    if (!line.parser.isSet(line.dataDir))
        return defaultDataDir();
    const QString dir = line.parser.value(line.dataDir);
    if (dir.isEmpty())
        return refuse(QStringLiteral("--data-dir needs a folder"));
    return QDir(dir).absolutePath();
}

// Every PNG size drawn at build time, given with its size so that each is read only when asked for.
QIcon applicationIcon()
{
    QIcon icon;
    const QString file = QStringLiteral("/%1.png").arg(QLatin1StringView(kApplicationId));
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString& size : icons.entryList(QDir::Dirs)) {
        const int side = size.section(QLatin1Char('x'), 0, 0).toInt();
        if (side > 0)
            icon.addFile(icons.filePath(size) + file, QSize(side, side));
    }
    return icon;
}

// Fresh memory costs a page fault per page the first time it is written, a good part of the
// interface thread's time to the first frame (the window's backing store, glyph caches, widgets).
// Writes one byte in each page of up to `limit` bytes of the heap until `done` is set, then waits
// for it.
// Freeing a large block first is the allocator's own signal to serve blocks up to that size from the
// heap and to keep twice that much at its top, as it does after the first large block of any run;
// so the pages written stay with the process for the blocks that come next.
void prefaultHeap(const std::atomic<bool>& done, std::size_t limit)
{
    // Through a volatile pointer: a block freed unused may otherwise never be asked for.
    void* volatile signal = std::malloc(limit + (std::size_t(1) << 20));
    std::free(signal);
    if (auto* block = static_cast<volatile char*>(std::malloc(limit))) {
        const auto page = std::size_t(sysconf(_SC_PAGESIZE));
        for (std::size_t at = 0; at < limit && !done.load(std::memory_order_acquire); at += page)
            block[at] = 0;
        std::free(const_cast<char*>(block));
    }
    done.wait(false, std::memory_order_acquire);
}

// About what the window takes from the heap up to its first frame.
constexpr std::size_t kPrefaultLimit = std::size_t(12) << 20;

} // namespace

int run(int argc, char** argv)
{
    if (asksForTextOnly(argc, argv))
        return answerOnTerminal(argc, argv);

    // Reading the fonts is a fifth of the work before the first frame and needs no window. A second
    // thread reads fontconfig's configuration while the application object is made, then the
    // toolkit's font list and the icon font while the store opens; the first text measured waits
    // on the font database's lock for whatever is left.
    std::atomic<bool> toolkitMade = false;
    std::atomic<bool> configurationRead = false;
    std::jthread fonts([&toolkitMade, &configurationRead] {
        FcInit();
        configurationRead.store(true, std::memory_order_release);
        configurationRead.notify_all();
        // Rarely waits: the configuration takes longer than the application object.
        toolkitMade.wait(false, std::memory_order_acquire);
        QFontDatabase::families();
        Icons::family();
    });
    QApplication app(argc, argv);
    toolkitMade.store(true, std::memory_order_release);
    toolkitMade.notify_all();
    // Declared after the application object, so that the thread is done before the toolkit goes.
    const auto fontsJoined = qScopeGuard([&fonts] { fonts.join(); });
    setIdentity();
    QGuiApplication::setDesktopFileName(QLatin1StringView(kApplicationId));
    QApplication::setStyle(new AppStyle);
    installToolkitTranslations(app);
    const std::optional<QString> folder = storeFolder();
    if (!folder)
        return 2;

    // One copy per data folder: two copies would each save their own memory over the other's work.
    SingleInstance instance(*folder);
    switch (instance.claim()) {
    case SingleInstance::Claim::claimed:
        break;
    case SingleInstance::Claim::handedOver:
        std::fprintf(stderr, "lumivox: already running on %s; its window was brought to the front\n",
                     qPrintable(QDir::toNativeSeparators(*folder)));
        return 0;
    case SingleInstance::Claim::refused: {
        const QString message = QStringLiteral("Lumivox cannot start on this data folder.\n%1").arg(instance.error());
        std::fprintf(stderr, "%s\n", qPrintable(message));
        if (hasDisplay())
            QMessageBox::critical(nullptr, QStringLiteral("Lumivox"), message);
        return 3;
    }
    }

    // The store comes first: nothing reads or writes preferences before it is open.
    StorageService& storage = StorageService::instance();
    QString error;
    if (!storage.init(*folder + QStringLiteral("/preferences.sqlite3"), &error)) {
        const QString message = QStringLiteral("Lumivox cannot open its preferences store.\n%1").arg(error);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        if (hasDisplay())
            QMessageBox::critical(nullptr, QStringLiteral("Lumivox"), message);
        return 2;
    }

    // Lives as long as the application; its own timer drives it. A version stamp it has to add waits
    // for the first frame: the first write creates the store's log and syncs it and its folder.
    StoryController story(storage);
    story.setDeferSchemaVersion(true);

    // The shared controllers live for the whole run. Both load after the first frame (the canvas
    // from the gateway, the atelier from the root): the first frame shows neither's library, and a
    // library of 100,000 materials would hold it up.
    PuzzleController puzzle(storage);
    puzzle.setParseInBackground(true);
    AtelierController atelier(storage);
    // The window's first text must not come before fontconfig's configuration is read: the toolkit
    // would read it a second time on this thread. The wait goes into memory the window will use.
    prefaultHeap(configurationRead, kPrefaultLimit);
    MainWindow window;
    // Built at the scale of the size the window opens with, so that nothing is built twice.
    UiScale::instance().updateForWidth(MainWindow::startSize().width());
    // Built inside the window: a finished tree moved into it would be restyled widget by widget.
    auto* root = new MyApp(puzzle, atelier, storage, &window);
    window.setRoot(root);
    QObject::connect(root->gateway(), &PuzzleGateway::firstFrameShown, &window, [&story] {
        // Every size of the window icon is read from its file when the icon is set: after the first
        // frame, which the window manager draws without it anyway.
        QApplication::setWindowIcon(applicationIcon());
        story.writeSchemaVersion();
    });
    window.showAtStart();
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        std::fprintf(stderr, "lumivox: a second start asked for this window\n");
        window.bringToFront();
    });
    return app.exec();
}

} // namespace lumivox
