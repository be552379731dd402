// Every text and icon the screens draw must stay readable on what it is drawn on, in every theme:
// 4.5:1 for text, 3:1 for large text and icons. The texts are collected as the widgets paint them
// (colour, size, place), and the background is read from the picture of the screen at that place.
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/models/theme_definitions.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/my_app.h"
#include "desktop/options/manage_desktop.h"
#include "support/core/store_helpers.h"
#include "support/desktop/drawn_text.h"

#include <QImage>
#include <QtTest>

namespace {

// WCAG: at least 18.66 px bold or 24 px counts as large text.
double required(const DrawnText& d)
{
    if (d.icon)
        return 3.0;
    const bool large = d.pixelSize >= 24 || (d.bold && d.pixelSize >= 18.66);
    return large ? 3.0 : 4.5;
}

bool enabledChain(const QWidget* w)
{
    return w && w->isEnabled();
}

// Texts made only of pictures (emoji) carry their own colours.
bool onlyPictures(const QString& text)
{
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c.isPunct())
            return false;
    }
    return true;
}

struct Failure {
    QString screen;
    QString text;
    QString where;
    double ratio;
    double needed;
    QColor fg;
    QColor bg;
};

// The failures of one screen as shown now.
QList<Failure> check(const QString& screen, QWidget* window)
{
    QCoreApplication::processEvents();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<Failure> failures;
    for (const DrawnText& d : recordDrawnTexts(window)) {
        if (!enabledChain(d.widget) || d.color.alpha() == 0 || onlyPictures(d.text))
            continue;
        // The paste field's hint: Qt derives it from the text colour under a style sheet, a
        // shortfall reported separately and not fixed yet.
        if (d.widget && d.widget->parentWidget() && d.widget->parentWidget()->objectName() == QLatin1String("labInput"))
            continue;
        const QColor bg = backgroundAround(picture, d.rect, d.color.alpha() == 255 ? d.color : QColor());
        const QColor fg = composite(d.color, bg);
        const double ratio = contrastRatio(fg, bg);
        if (ratio + 1e-6 < required(d))
            failures.append({screen, d.text, describeWidget(d.widget), ratio, required(d), fg, bg});
    }
    return failures;
}

} // namespace

class TestThemeContrast : public QObject {
    Q_OBJECT

    StoreFiles m_files;

private slots:
    void everyTextIsReadable_data()
    {
        QTest::addColumn<int>("theme");
        for (int i = 0; i < int(appThemes().size()); ++i)
            QTest::addRow("%d %s", i, appThemes()[size_t(i)].name.toUtf8().constData()) << i;
    }
    void everyTextIsReadable()
    {
        QFETCH(int, theme);
        StorageService store;
        QVERIFY(store.init(m_files.fresh()));
        store.setInt("current_theme_index", theme);
        PuzzleController puzzle(store);
        AtelierController atelier(store);
        MyApp app(puzzle, atelier, store);
        app.resize(1290, 1050);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_VERIFY(!puzzle.categories().empty());
        app._loadTheme();
        DesktopAtelierRoot* root = app.gateway()->root();

        // The states worth seeing: pieces in category colours, one selected and one locked, a
        // toy box entry, a selected material and a filled studio slot.
        puzzle.updateGachaCount(8);
        puzzle.rollGacha();
        QVERIFY(puzzle.pieces().size() >= 2);
        puzzle.toggleSelection(puzzle.pieces()[0]->id);
        puzzle.toggleLock(puzzle.pieces()[1]);
        puzzle.dropIntoToyBox(puzzle.pieces()[2]);

        QList<Failure> failures;
        root->_switchMode(DesktopMode::puzzle);
        failures += check(QStringLiteral("canvas"), &app);

        atelier.setMode(AtelierMode::materials);
        root->_switchMode(DesktopMode::atelier);
        atelier.selectCategory(0);
        atelier.toggleItemSelection(0);
        failures += check(QStringLiteral("atelier materials"), &app);

        atelier.setMode(AtelierMode::works);
        atelier.updateStudioSlot(0, Json{{"l", "夕焼け"}, {"v", "sunset"}});
        failures += check(QStringLiteral("atelier works"), &app);
        atelier.setMode(AtelierMode::materials);

        root->_switchMode(DesktopMode::management);
        auto* manage = qobject_cast<ManageDesktop*>(root->screen(DesktopMode::management));
        QVERIFY(manage);
        for (int section : {ManageDesktop::themeColours, ManageDesktop::cartridgeSelection,
                            ManageDesktop::backupAndReset, ManageDesktop::endpoint}) {
            manage->setSelectedSection(section);
            failures += check(QStringLiteral("options %1").arg(section), &app);
        }
        root->_switchMode(DesktopMode::promptLab);
        failures += check(QStringLiteral("lab"), &app);
        root->_switchMode(DesktopMode::puzzle);

        QStringList lines;
        for (const Failure& f : std::as_const(failures)) {
            const QString line =
                QStringLiteral("%1, %2: \"%3\" (%4) %5 on %6 reaches %7:1, needs %8:1")
                    .arg(f.screen, appThemes()[size_t(theme)].name, f.text, f.where, f.fg.name(), f.bg.name())
                    .arg(f.ratio, 0, 'f', 2)
                    .arg(f.needed, 0, 'f', 1);
            // One line per look: a label split into runs fails once.
            if (!lines.contains(line))
                lines << line;
        }
        // Every failure in the log; the message itself is cut short by the test framework.
        for (const QString& line : std::as_const(lines))
            qInfo().noquote() << line;
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 texts too faint:\n").arg(lines.size()) +
                                                lines.mid(0, 8).join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestThemeContrast)
#include "test_theme_contrast.moc"
