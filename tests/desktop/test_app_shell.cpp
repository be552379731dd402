#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/my_app.h"
#include "desktop/app/translations.h"
#include "desktop/canvas/canvas_sidebar.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/dialogs/notice.h"
#include "desktop/style/theme_style.h"
#include "support/core/store_helpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

class TestAppShell : public QObject {
    Q_OBJECT

    StoreFiles m_files;

private slots:
    void themeIsLoadedAndChanged_data()
    {
        QTest::addColumn<int>("stored"); // -1: absent
        QTest::addColumn<int>("shown");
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
        QCOMPARE(QApplication::palette().color(QPalette::Window), argb(appThemes()[size_t(shown)].background));
        // The stored value is kept until the user picks a theme.
        QCOMPARE(store.getInt("current_theme_index").value_or(-1), qint64(stored));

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
        QTRY_COMPARE(puzzle.categories().size(), size_t(14));

        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto* canvas = qobject_cast<PuzzleViewDesktop*>(app.gateway()->root()->screen(DesktopMode::puzzle));
        canvas->findChild<QLineEdit*>("displayNameField")->setText(QStringLiteral("猫"));
        canvas->findChild<QLineEdit*>("spellField")->setText(QStringLiteral("cat"));
        QTest::keyClick(canvas->findChild<QLineEdit*>("spellField"), Qt::Key_Return);
        QCOMPARE(puzzle.pieces().size(), qsizetype(1));
        Notice* notice = Notice::current(&app);
        QVERIFY(notice && notice->isVisible());
        QVERIFY2(notice->message().startsWith(QStringLiteral("⚠️ 保存できませんでした: ")),
                 qPrintable(notice->message()));
        QVERIFY(notice->actionButton());
        QCOMPARE(notice->actionButton()->text(), QStringLiteral("再試行"));

        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
        QVERIFY(store.isSaved());
        QCOMPARE(Notice::current(&app)->message(), QStringLiteral("✅ 保存できました"));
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
        canvas->findChild<QLineEdit*>("spellField")->setText("half typed");
        canvas->findChild<CanvasSidebar*>()->setCurrentTab(1);

        emit canvas->openAtelierRequested();
        QCOMPARE(root->currentWidget(), root->screen(DesktopMode::atelier));
        auto* works = root->findChild<QToolButton*>("segmentWorks");
        atelier.toggleItemSelection(0);
        works->click();
        QCOMPARE(atelier.mode(), AtelierMode::works);
        QVERIFY(atelier.currentSelectedIndices().empty());
        root->findChild<QToolButton*>("backButton")->click();
        QCOMPARE(root->mode(), DesktopMode::puzzle);
        QCOMPARE(canvas->findChild<QLineEdit*>("spellField")->text(), QStringLiteral("half typed"));
        QCOMPARE(canvas->findChild<CanvasSidebar*>()->currentTab(), 1);

        emit canvas->openOptionsRequested();
        QCOMPARE(root->mode(), DesktopMode::management);
        root->_switchMode(DesktopMode::promptLab);
        QCOMPARE(root->currentWidget(), root->screen(DesktopMode::promptLab));
    }

    void cartridgeChangeReloadsBothControllers()
    {
        StorageService store;
        QVERIFY(store.init(m_files.fresh()));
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
        QCOMPARE(*store.getString("current_cartridge_id"), QStringLiteral("B"));

        store.setString("B_material_data", "[]");
        root.onDataChanged();
        QVERIFY(atelier.categories().empty());
        QVERIFY(puzzle.categories().empty());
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
        static const bool installed = lumivox::installToolkitTranslations(*QCoreApplication::instance());
        QVERIFY2(installed, "the toolkit's Japanese translations are missing");
        const QString text = QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
        QVERIFY2(text != source, qPrintable(text));
    }
};

QTEST_MAIN(TestAppShell)
#include "test_app_shell.moc"
