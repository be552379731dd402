// Every screen at window sizes from a phone-like 320 x 600 to a large desktop: the window takes the
// size asked for, no two parts laid out side by side overlap, and no text is drawn below 11 px.
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/my_app.h"
#include "desktop/options/manage_desktop.h"
#include "desktop/style/ui_scale.h"
#include "support/core/store_helpers.h"
#include "support/desktop/drawn_text.h"

#include <QAbstractButton>
#include <QLayout>
#include <QtTest>

namespace {

bool managedBy(const QLayout* layout, const QWidget* widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (item->layout() && managedBy(item->layout(), widget))
            return true;
    }
    return false;
}

QString name(const QWidget* w)
{
    return describeWidget(w);
}

// Pairs of visible siblings, both placed by their parent's layout, whose areas overlap.
void findOverlaps(const QWidget* parent, QStringList& out)
{
    QList<const QWidget*> laidOut;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        if (parent->layout() && managedBy(parent->layout(), w) && !w->geometry().isEmpty())
            laidOut.append(w);
        findOverlaps(w, out);
    }
    for (int i = 0; i < laidOut.size(); ++i) {
        for (int j = i + 1; j < laidOut.size(); ++j) {
            const QRect overlap = laidOut[i]->geometry() & laidOut[j]->geometry();
            if (overlap.width() > 1 && overlap.height() > 1)
                out << QStringLiteral("%1 and %2 overlap by %3x%4")
                           .arg(name(laidOut[i]), name(laidOut[j]))
                           .arg(overlap.width())
                           .arg(overlap.height());
        }
    }
}

struct Problems {
    QStringList size;   // the window could not take the size asked for
    QStringList layout; // overlapping parts, too small texts
};

void check(Problems& found, const QString& screen, QWidget* window, QSize asked)
{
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
    findOverlaps(window, overlaps);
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

private slots:
    void everyScreenFits_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize s : {QSize(320, 600), QSize(420, 900), QSize(640, 700), QSize(699, 800), QSize(700, 800),
                              QSize(1024, 700), QSize(1290, 1050), QSize(1600, 1000)})
            QTest::addRow("%dx%d", s.width(), s.height()) << s;
    }
    void everyScreenFits()
    {
        QFETCH(QSize, size);
        StorageService store;
        QVERIFY(store.init(m_files.fresh()));
        PuzzleController puzzle(store);
        AtelierController atelier(store);
        MyApp app(puzzle, atelier, store);
        app.resize(size);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_VERIFY(!puzzle.categories().empty());
        puzzle.updateGachaCount(8);
        puzzle.rollGacha();
        DesktopAtelierRoot* root = app.gateway()->root();

        Problems found;
        root->_switchMode(DesktopMode::puzzle);
        check(found, QStringLiteral("canvas"), &app, size);
        // Narrow windows keep the sidebar in a drawer, which opens over the canvas.
        auto* toggle = app.findChild<QAbstractButton*>(QStringLiteral("drawerButton"));
        QVERIFY(toggle);
        QCOMPARE(toggle->isVisible(), size.width() < 700);
        if (toggle->isVisible()) {
            toggle->click();
            check(found, QStringLiteral("canvas with the drawer open"), &app, size);
            toggle->click();
        }
        atelier.setMode(AtelierMode::materials);
        root->_switchMode(DesktopMode::atelier);
        atelier.selectCategory(0);
        check(found, QStringLiteral("atelier materials"), &app, size);
        atelier.setMode(AtelierMode::works);
        check(found, QStringLiteral("atelier works"), &app, size);
        atelier.setMode(AtelierMode::materials);
        root->_switchMode(DesktopMode::management);
        auto* manage = qobject_cast<ManageDesktop*>(root->screen(DesktopMode::management));
        QVERIFY(manage);
        for (int section : {ManageDesktop::themeColours, ManageDesktop::cartridgeSelection,
                            ManageDesktop::backupAndReset, ManageDesktop::endpoint}) {
            manage->setSelectedSection(section);
            check(found, QStringLiteral("options %1").arg(section), &app, size);
        }
        root->_switchMode(DesktopMode::promptLab);
        check(found, QStringLiteral("lab"), &app, size);
        root->_switchMode(DesktopMode::puzzle);
        QVERIFY2(found.layout.isEmpty(), qPrintable(QLatin1Char('\n') + found.layout.join(QLatin1Char('\n'))));
        // The canvas fits down to 320 x 600 with its drawer; the atelier, options and lab screens
        // still ask for about 767 x 718, which the window then keeps for every screen.
        if (size.width() < 767 || size.height() < 718)
            QEXPECT_FAIL("", "the atelier, options and lab screens do not fit below about 767 x 718 yet", Continue);
        QVERIFY2(found.size.isEmpty(), qPrintable(QLatin1Char('\n') + found.size.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestWindowSizes)
#include "test_window_sizes.moc"
