/*
 * Checks FlowLayout's placement and its height calculation, using a throwaway host widget filled
 * with Chip widgets of fixed size hints. arrange drives the layout the way a parent would: it asks
 * heightForWidth for the height at a given width, then passes that rectangle to setGeometry and
 * reads back each widget's geometry. Each layout row compares those corners with hand-computed
 * ones. heightForWidth is also checked on its own, with no geometry set.
 */
#include "desktop/widgets/flow_layout.h"

#include <QWidget>
#include <QtTest>

namespace {

// A widget that asks for a size but can be narrowed, like a chip whose text elides.
class Chip final : public QWidget {
public:
    Chip(const QSize& hint, QWidget* parent)
        : QWidget(parent)
        , m_hint(hint)
    {
    }
    // The layout reads this hint to decide each item's width and height, so every row in the
    // tables below is computed from these numbers.
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// A container of chips laid out at `width`; returns each widget's top-left corner,
// "-" for a hidden one.
QStringList arrange(const QList<QSize>& sizes, int width, bool fit, const QList<int>& hidden = {})
{
    QWidget host;
    auto* flow = new FlowLayout(&host, 4, 2);
    // With margins of 1, the first item always starts at 1,1 and the usable width is the given
    // width minus 2.
    flow->setContentsMargins(1, 1, 1, 1);
    // With fitting on, an item wider than the row is narrowed to the row's width; with it off, the
    // item keeps its hint.
    flow->setFitsItemsToRow(fit);
    QList<QWidget*> widgets;
    for (const QSize& size : sizes) {
        auto* widget = new Chip(size, &host);
        flow->addWidget(widget);
        widgets << widget;
    }
    // Hiding happens after adding, so the layout must skip hidden items when it places them, not
    // when they are added.
    for (int index : hidden)
        widgets[index]->hide();
    // Giving the layout exactly the height it asked for mirrors how a parent sizes it; setGeometry
    // is what moves the chips.
    flow->setGeometry(QRect(0, 0, width, flow->heightForWidth(width)));
    QStringList corners;
    for (int i = 0; i < static_cast<int>(widgets.size()); ++i) {
        const QRect at = widgets[i]->geometry();
        // The width is included so the fitting cases can show a narrowed item, such as 98 for a
        // 200-wide chip in a 100-wide row.
        corners << (widgets[i]->isHidden() ? QStringLiteral("-")
                                           : QStringLiteral("%1,%2 %3").arg(at.x()).arg(at.y()).arg(at.width()));
    }
    return corners;
}

} // namespace

class TestFlowLayout : public QObject {
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QStringList>("expected");
        const QSize chip(30, 10);
        // The second chip starts at 1 + 30 + 4 = 35 and ends at 65, well inside 100 - 1.
        QTest::newRow("one row") << QList<QSize>{chip, chip} << 100 << false << QList<int>{}
                                 << QStringList{QStringLiteral("1,1 30"), QStringLiteral("35,1 30")};
        // At width 80 a third chip would start at 69 and end at 99, past 79, so it wraps to y = 1
        // + 10 + 2 = 13.
        QTest::newRow("wraps") << QList<QSize>{chip, chip, chip} << 80 << false << QList<int>{}
                               << QStringList{QStringLiteral("1,1 30"), QStringLiteral("35,1 30"),
                                              QStringLiteral("1,13 30")};
        // Width 66 puts the right edge at 65, exactly where the second chip ends, so an item that
        // reaches the edge still fits.
        QTest::newRow("exactly full") << QList<QSize>{chip, chip} << 66 << false << QList<int>{}
                                      << QStringList{QStringLiteral("1,1 30"), QStringLiteral("35,1 30")};
        QTest::newRow("hidden takes no place")
            << QList<QSize>{chip, chip, chip} << 100 << false << QList<int>{1}
            << QStringList{QStringLiteral("1,1 30"), QStringLiteral("-"), QStringLiteral("35,1 30")};
        // Without fitting, the 200-wide chip moves to its own row and overflows rather than being
        // cut.
        QTest::newRow("wide item keeps its width") << QList<QSize>{chip, QSize(200, 10)} << 100 << false << QList<int>{}
                                                   << QStringList{QStringLiteral("1,1 30"), QStringLiteral("1,13 200")};
        // A too-wide item at the start goes on the first row instead of leaving an empty row above
        // it.
        QTest::newRow("wide first item, no empty row")
            << QList<QSize>{QSize(200, 10)} << 100 << false << QList<int>{} << QStringList{QStringLiteral("1,1 200")};
        // Fitted, the wide chip gets 100 - 2 = 98; it fills its row, so the third chip wraps to y
        // = 13 + 12 = 25.
        QTest::newRow("wide item fitted to the row")
            << QList<QSize>{chip, QSize(200, 10), chip} << 100 << true << QList<int>{}
            << QStringList{QStringLiteral("1,1 30"), QStringLiteral("1,13 98"), QStringLiteral("1,25 30")};
        // Fitting only narrows items wider than the row; items that fit keep their hint.
        QTest::newRow("fitting leaves narrow items")
            << QList<QSize>{chip, chip} << 100 << true << QList<int>{}
            << QStringList{QStringLiteral("1,1 30"), QStringLiteral("35,1 30")};
    }
    void layout()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(bool, fit);
        QFETCH(QList<int>, hidden);
        QFETCH(QStringList, expected);
        QCOMPARE(arrange(sizes, width, fit, hidden), expected);
    }

    void heightForWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Three 30 x 10 items, spacing 4 across and 2 down, margins 1.
        QTest::newRow("one row") << 200 << 12;
        // Width 80 holds two chips per row, so the height is 1 + 10 + 2 + 10 + 1 = 24.
        QTest::newRow("two rows") << 80 << 24;
        // At width 40 the usable width is 38, so only one 30-wide chip fits per row, and three
        // rows give 36.
        QTest::newRow("a row each") << 40 << 36;
    }
    void heightForWidth()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QWidget host;
        auto* flow = new FlowLayout(&host, 4, 2);
        flow->setContentsMargins(1, 1, 1, 1);
        for (int i = 0; i < 3; ++i) {
            flow->addWidget(new Chip(QSize(30, 10), &host));
        }
        // Qt's layout machinery consults heightForWidth only when this reports true.
        QVERIFY(flow->hasHeightForWidth());
        QCOMPARE(flow->heightForWidth(width), height);
    }
};

QTEST_MAIN(TestFlowLayout)
#include "test_flow_layout.moc"
