// The studio panels as the user meets them in the program: each visit of the works or the materials
// view starts its panel afresh, and leaving the works view while the window is the mini remote
// gives the window back.
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/my_app.h"
#include "desktop/studio/chimera_box_desktop.h"
#include "desktop/studio/external_sender_desktop.h"
#include "support/core/store_helpers.h"

#include <QPointer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The ways out of the works view.
enum class Route { materialsSegment, materialsMode, backButton, canvasScreen, optionsScreen };
Q_DECLARE_METATYPE(Route)

class TestStudioVisits : public QObject {
    Q_OBJECT

    StoreFiles m_files;

    // The whole program on a fresh store, in a window of 1100 x 900.
    struct Program {
        StorageService store;
        std::unique_ptr<PuzzleController> puzzle;
        std::unique_ptr<AtelierController> atelier;
        std::unique_ptr<MyApp> app;

        bool start(const QString& file)
        {
            if (!store.init(file))
                return false;
            puzzle = std::make_unique<PuzzleController>(store);
            atelier = std::make_unique<AtelierController>(store);
            app = std::make_unique<MyApp>(*puzzle, *atelier, store);
            app->resize(1100, 900);
            app->show();
            return QTest::qWaitForWindowExposed(app.get());
        }
    };

    template <typename T> static T* shown(QWidget* root)
    {
        for (T* panel : root->findChildren<T*>())
            if (panel->isVisible())
                return panel;
        return nullptr;
    }

private slots:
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
        if (onTopBefore) {
            app.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            app.show();
            QVERIFY(QTest::qWaitForWindowExposed(&app));
        }
        const QSize minimum = app.minimumSize();
        const QSize maximum = app.maximumSize();
        AtelierController& atelier = *program.atelier;
        DesktopAtelierRoot* root = app.gateway()->root();
        root->_switchMode(DesktopMode::atelier);
        atelier.setMode(AtelierMode::works);
        QPointer<ExternalSenderDesktop> sender = shown<ExternalSenderDesktop>(&app);
        QVERIFY(sender);
        sender->setCombineMode(ExternalSenderDesktop::CombineMode::all);
        auto* remote = sender->findChild<QToolButton*>(QStringLiteral("miniRemoteButton"));
        QVERIFY(remote);
        remote->click();
        QTRY_COMPARE(app.size(), QSize(550, 500));
        QVERIFY(app.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(app.maximumSize(), QSize(550, 500));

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
        QTRY_COMPARE(app.size(), QSize(1100, 900));
        QCOMPARE(app.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTopBefore);
        QCOMPARE(app.minimumSize(), minimum);
        QCOMPARE(app.maximumSize(), maximum);
        QVERIFY(app.isVisible());
        if (sender)
            QVERIFY(!sender->isMiniRemote());

        // Back in the works view: a panel in its first state, the window as it was.
        if (atelier.mode() == AtelierMode::works)
            atelier.setMode(AtelierMode::materials);
        root->_switchMode(DesktopMode::atelier);
        atelier.setMode(AtelierMode::works);
        ExternalSenderDesktop* again = shown<ExternalSenderDesktop>(&app);
        QVERIFY(again);
        QCOMPARE(again->combineMode(), ExternalSenderDesktop::CombineMode::single);
        QVERIFY(!again->isMiniRemote());
    }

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
        QTRY_VERIFY(box.isNull());
        atelier.setMode(AtelierMode::materials);
        QTRY_VERIFY(sender.isNull());
        QVERIFY(shown<ChimeraBoxDesktop>(&app));
    }
};

QTEST_MAIN(TestStudioVisits)
#include "test_studio_visits.moc"
