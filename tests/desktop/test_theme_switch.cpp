// A theme picked while the program runs must look exactly like a start in that theme, on every
// screen, including the ones that were hidden when the theme changed.
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/models/theme_definitions.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/my_app.h"
#include "support/core/store_helpers.h"

#include <QDir>
#include <QImage>
#include <QtTest>

namespace {

struct Shot {
    QString name;
    QImage image;
};

// Every screen of the application, the atelier in both of its views, as drawn now.
QList<Shot> shootEveryScreen(MyApp& app, AtelierController& atelier)
{
    DesktopAtelierRoot* root = app.gateway()->root();
    QList<Shot> shots;
    const auto shoot = [&](const QString& name, DesktopMode mode) {
        root->_switchMode(mode);
        QCoreApplication::processEvents();
        shots.append({name, app.grab().toImage()});
    };
    shoot(QStringLiteral("canvas"), DesktopMode::puzzle);
    atelier.setMode(AtelierMode::materials);
    shoot(QStringLiteral("atelier materials"), DesktopMode::atelier);
    atelier.setMode(AtelierMode::works);
    shoot(QStringLiteral("atelier works"), DesktopMode::atelier);
    atelier.setMode(AtelierMode::materials);
    shoot(QStringLiteral("options"), DesktopMode::management);
    shoot(QStringLiteral("lab"), DesktopMode::promptLab);
    root->_switchMode(DesktopMode::puzzle);
    return shots;
}

// How many pixels differ, and the box around them.
QPair<int, QRect> difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return {-1, {}};
    int count = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (rowA[x] != rowB[x]) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return {count, box};
}

} // namespace

class TestThemeSwitch : public QObject {
    Q_OBJECT

    StoreFiles m_files;

    // The screens of a program started with the theme stored, or switched to it after a start in
    // the first theme with every screen visited.
    QList<Shot> screens(int theme, bool switched)
    {
        StorageService store;
        if (!store.init(m_files.fresh()))
            return {};
        store.setInt("current_theme_index", switched ? 0 : theme);
        PuzzleController puzzle(store);
        AtelierController atelier(store);
        MyApp app(puzzle, atelier, store);
        app.resize(1100, 900);
        app.show();
        if (!QTest::qWaitForWindowExposed(&app))
            return {};
        QTest::qWait(50);
        app._loadTheme();
        if (switched) {
            shootEveryScreen(app, atelier);
            app._handleThemeChange(theme);
            // The cross-fade cover lasts 200 ms.
            QTest::qWait(400);
        }
        return shootEveryScreen(app, atelier);
    }

private slots:
    void switchedLooksLikeAFreshStart_data()
    {
        QTest::addColumn<int>("theme");
        for (int i = 1; i < int(appThemes().size()); ++i)
            QTest::addRow("%s", appThemes()[size_t(i)].name.toUtf8().constData()) << i;
    }
    void switchedLooksLikeAFreshStart()
    {
        QFETCH(int, theme);
        const QList<Shot> fresh = screens(theme, false);
        const QList<Shot> switched = screens(theme, true);
        QCOMPARE(switched.size(), fresh.size());
        QVERIFY(!fresh.isEmpty());
        for (int i = 0; i < fresh.size(); ++i) {
            const auto [count, box] = difference(fresh[i].image, switched[i].image);
            if (count != 0) {
                // Both pictures are kept for a look at what stayed behind.
                const QString stem = QDir::temp().filePath(QStringLiteral("theme_switch_%1_%2_").arg(theme).arg(i));
                fresh[i].image.save(stem + QStringLiteral("fresh.png"));
                switched[i].image.save(stem + QStringLiteral("switched.png"));
            }
            QVERIFY2(count == 0, qPrintable(QStringLiteral("%1: %2 pixels differ within (%3,%4 %5x%6); see %7")
                                                .arg(fresh[i].name)
                                                .arg(count)
                                                .arg(box.x())
                                                .arg(box.y())
                                                .arg(box.width())
                                                .arg(box.height())
                                                .arg(QDir::temp().filePath(QStringLiteral("theme_switch_*.png")))));
        }
    }
};

QTEST_MAIN(TestThemeSwitch)
#include "test_theme_switch.moc"
