/*
 * Tests WidgetPool<QLabel> through rows of successive showFirst counts. The pool calls its make
 * function with an index only when a count needs more widgets than it holds. showFirst shows the
 * first count widgets and passes each one with its index to the fill function. It hides the rest
 * without deleting them, and iterating the pool yields every widget it has made.
 */
#include "desktop/widgets/widget_pool.h"

#include <QLabel>
#include <QtTest>

class TestWidgetPool : public QObject {
    Q_OBJECT

private slots:
    void showFirst_data()
    {
        QTest::addColumn<QList<int>>("counts"); // one showFirst call each
        QTest::addColumn<QList<int>>("madeAt"); // the index of each make call, in order
        QTest::addColumn<QStringList>("texts"); // every widget after the last call; "-" when hidden
        QTest::newRow("nothing") << QList<int>{0} << QList<int>{} << QStringList{};
        QTest::newRow("grows") << QList<int>{3} << QList<int>{0, 1, 2}
                               << QStringList{QStringLiteral("0/1"), QStringLiteral("1/1"), QStringLiteral("2/1")};
        QTest::newRow("shrinks by hiding")
            << QList<int>{3, 1} << QList<int>{0, 1, 2}
            << QStringList{QStringLiteral("0/2"), QStringLiteral("-"), QStringLiteral("-")};
        // The counts 2, 1, 3 make widgets 0 and 1 on the first call and only widget 2 on the
        // third. All three texts end in /3 because the third call fills every shown widget again.
        QTest::newRow("grows again, reusing")
            << QList<int>{2, 1, 3} << QList<int>{0, 1, 2}
            << QStringList{QStringLiteral("0/3"), QStringLiteral("1/3"), QStringLiteral("2/3")};
        QTest::newRow("hides all") << QList<int>{2, 0} << QList<int>{0, 1}
                                   << QStringList{QStringLiteral("-"), QStringLiteral("-")};
    }
    void showFirst()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, madeAt);
        QFETCH(QStringList, texts);
        QWidget host;
        QList<int> made;
        WidgetPool<QLabel> pool([&](int index) {
            made << index;
            return new QLabel(&host);
        });
        int call = 0;
        for (int count : counts) {
            ++call;
            // call is captured by reference, so each text records which showFirst call last filled
            // it.
            pool.showFirst(
                count, [&](QLabel* label, int index) { label->setText(QStringLiteral("%1/%2").arg(index).arg(call)); });
        }
        QCOMPARE(made, madeAt);
        QStringList shown;
        for (QLabel* label : pool)
            shown << (label->isHidden() ? QStringLiteral("-") : label->text());
        QCOMPARE(shown, texts);
        QCOMPARE(pool.size(), static_cast<int>(texts.size()));
        // Hidden widgets are kept, not deleted.
        QCOMPARE(static_cast<int>(host.findChildren<QLabel*>().size()), pool.size());
    }
};

QTEST_MAIN(TestWidgetPool)
#include "test_widget_pool.moc"
