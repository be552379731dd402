// A theme picked while the program runs must look exactly like a start in that theme, on every
// screen, including the ones that were hidden when the theme changed.
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/models/theme_definitions.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/my_app.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "support/core/store_helpers.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QToolButton>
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

// An icon as it used to be made: both pictures drawn at once at the icon's size.
QIcon drawnUpFront(const QString& name, const QColor& color, int side)
{
    QIcon icon;
    icon.addPixmap(Icons::pixmap(name, color, side), QIcon::Normal);
    QColor faded = color;
    faded.setAlphaF(color.alphaF() * 0.38);
    icon.addPixmap(Icons::pixmap(name, faded, side), QIcon::Disabled);
    return icon;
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
            // The cross-fade cover lasts 200 ms and goes with its effect; a loaded machine may take longer.
            if (!QTest::qWaitFor([&app] { return app.findChildren<QGraphicsOpacityEffect*>().isEmpty(); }, 5000))
                return {};
        }
        return shootEveryScreen(app, atelier);
    }

private slots:
    // Icons draw their glyph when first shown; what they draw must not change.
    void iconsDrawAsWhenDrawnUpFront_data()
    {
        QTest::addColumn<QIcon::Mode>("mode");
        QTest::addColumn<int>("request");
        QTest::addColumn<QIcon::State>("state");
        const QList<QPair<const char*, QIcon::Mode>> modes = {{"normal", QIcon::Normal},
                                                              {"disabled", QIcon::Disabled},
                                                              {"active", QIcon::Active},
                                                              {"selected", QIcon::Selected}};
        for (const auto& [name, mode] : modes) {
            QTest::addRow("%s, own size", name) << mode << 24 << QIcon::Off;
            QTest::addRow("%s, smaller", name) << mode << 17 << QIcon::Off;
            QTest::addRow("%s, larger", name) << mode << 40 << QIcon::Off;
            QTest::addRow("%s, on", name) << mode << 24 << QIcon::On;
        }
    }
    void iconsDrawAsWhenDrawnUpFront()
    {
        QFETCH(QIcon::Mode, mode);
        QFETCH(int, request);
        QFETCH(QIcon::State, state);
        const QColor color(0xCC6A1B9A);
        const QIcon lazy = Icons::icon(QStringLiteral("palette"), color, 24);
        const QIcon eager = drawnUpFront(QStringLiteral("palette"), color, 24);
        const QSize size(request, request);
        QCOMPARE(lazy.actualSize(size, mode, state), eager.actualSize(size, mode, state));
        QCOMPARE(lazy.availableSizes(mode, state), eager.availableSizes(mode, state));
        // Twice: the second answer comes from what the first one kept.
        for (int pass = 0; pass < 2; ++pass) {
            const QImage drawn = lazy.pixmap(size, mode, state).toImage();
            const QImage expected = eager.pixmap(size, mode, state).toImage();
            QCOMPARE(drawn.size(), expected.size());
            QCOMPARE(difference(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                expected.convertToFormat(QImage::Format_ARGB32_Premultiplied))
                         .first,
                     0);
        }
        QVERIFY(!lazy.isNull());
    }

    // An icon's glyph is drawn from one font made at one size and copied to the others; it must land
    // on the same pixels as the text drawn through a font of that size, at every size and pixel
    // ratio, and a name that is no ligature is drawn as its text.
    void glyphsDrawAsTheirText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("ratio");
        const QStringList names{"palette",       "science",      "settings",     "menu",   "add",
                                "lock_open",     "content_copy", "send",         "casino", "delete_sweep",
                                "photo_library", "check",        "no_such_icon", "ab",     ""};
        for (const QString& name : names)
            for (const int side : {1, 9, 11, 12, 13, 14, 16, 17, 18, 20, 24, 28, 36, 48})
                for (const qreal ratio : {1.0, 1.25, 1.5, 2.0})
                    QTest::addRow("%s %d @%g", qPrintable(name), side, ratio) << name << side << ratio;
    }
    void glyphsDrawAsTheirText()
    {
        QFETCH(QString, name);
        QFETCH(int, side);
        QFETCH(qreal, ratio);
        const QColor color(0xFF1B5E20);
        QPixmap expected(QSize(side, side) * ratio);
        expected.setDevicePixelRatio(ratio);
        expected.fill(Qt::transparent);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(Icons::font(side));
            p.setPen(color);
            p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, name);
        }
        const QImage drawn = Icons::icon(name, color, side).pixmap(QSize(side, side), ratio).toImage();
        QCOMPARE(drawn.size(), expected.size());
        QCOMPARE(difference(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                            expected.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied))
                     .first,
                 0);

        // Drawn straight onto a widget's painter, in a rectangle that is no square and not at the origin.
        const QRect rect(2, 3, side + 9, side + 4);
        auto onPainter = [&](bool asText) {
            QImage image(QSize(side + 14, side + 10) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(color);
            if (asText) {
                p.setFont(Icons::font(side));
                p.drawText(rect, Qt::AlignCenter, name);
            } else {
                Icons::draw(p, rect, name, side);
            }
            return image;
        };
        QCOMPARE(difference(onPainter(false), onPainter(true)).first, 0);
    }

    // The same through a button bound to a theme colour, enabled and disabled, as the screens use them.
    void boundButtonsDrawAsWhenDrawnUpFront_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void boundButtonsDrawAsWhenDrawnUpFront()
    {
        QFETCH(bool, enabled);
        QToolButton bound;
        Icons::bind(&bound, QStringLiteral("lock_open"), Icons::Tone::text, 18);
        QToolButton eager;
        eager.setIconSize(QSize(18, 18));
        eager.setIcon(drawnUpFront(QStringLiteral("lock_open"), argb(currentTheme().onBackground), 18));
        QToolButton bare;
        for (QToolButton* button : {&bound, &eager, &bare}) {
            button->setEnabled(enabled);
            button->resize(40, 40);
        }
        const QImage drawn = bound.grab().toImage();
        QCOMPARE(difference(drawn, eager.grab().toImage()).first, 0);
        QVERIFY(difference(drawn, bare.grab().toImage()).first > 0);
    }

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
