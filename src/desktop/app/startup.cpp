#include "desktop/app/startup.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/controllers/story_controller.h"
#include "core/services/storage_service.h"
#include "desktop/app/main_window.h"
#include "desktop/style/ui_scale.h"
#include "desktop/app/my_app.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace lumivox {
namespace {

bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

int run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumivox"));
    QApplication::setOrganizationName(QString());
    QApplication::setStyle(QStringLiteral("Fusion"));

    // The store comes first: nothing reads or writes preferences before it is open.
    StorageService& storage = StorageService::instance();
    QString error;
    if (!storage.init(QString(), &error)) {
        const QString message = QStringLiteral("Lumivox cannot open its preferences store.\n%1").arg(error);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        if (hasDisplay())
            QMessageBox::critical(nullptr, QStringLiteral("Lumivox"), message);
        return 2;
    }

    // Lives as long as the application; its own timer drives it.
    StoryController story(storage);

    // The shared controllers live for the whole run. The canvas is loaded by the gateway after the
    // first frame; the atelier starts loading now.
    PuzzleController puzzle(storage);
    AtelierController atelier(storage);
    atelier.init();

    MainWindow window;
    // Built at the scale of the size the window opens with, so that nothing is built twice.
    UiScale::instance().updateForWidth(MainWindow::startSize().width());
    // Built inside the window: a finished tree moved into it would be restyled widget by widget.
    window.setRoot(new MyApp(puzzle, atelier, storage, &window));
    window.showAtStart();
    return app.exec();
}

} // namespace lumivox
