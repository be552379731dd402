#include "desktop/app/main_window.h"
#include "desktop/style/ui_scale.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

class TestUiScale : public QObject {
    Q_OBJECT

private slots:
    void factorForWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::newRow("1290") << 1290.0 << 1.0;
        QTest::newRow("645 is the lower bound") << 645.0 << 0.65;
        QTest::newRow("800 raised to 0.65") << 800.0 << 0.65;
        QTest::newRow("1000") << 1000.0 << 1000.0 / 1290.0;
        QTest::newRow("2000 lowered to 1.3") << 2000.0 << 1.3;
        QTest::newRow("600 is wide") << 600.0 << 0.65;
        QTest::newRow("599 is narrow") << 599.0 << 1.2;
        QTest::newRow("390") << 390.0 << 1.0;
        QTest::newRow("320") << 320.0 << 320.0 / 390.0;
        QTest::newRow("300 raised to 0.8") << 300.0 << 0.8;
        QTest::newRow("0") << 0.0 << 0.8;
    }
    void factorForWidth()
    {
        QFETCH(double, width);
        QFETCH(double, scale);
        QVERIFY(qFuzzyCompare(UiScale::forWidth(width), scale));
    }

    void windowLimitsAndResize()
    {
        MainWindow w;
        w.showAtStart();
        QCOMPARE(w.windowTitle(), QStringLiteral("Lumivox"));
        QCOMPARE(w.minimumSize(), QSize(320, 600));
        QCOMPARE(w.maximumSize(), QSize(1290, 2160));
        QSignalSpy spy(&UiScale::instance(), &UiScale::changed);
        w.resize(1000, 900);
        QTRY_VERIFY(qFuzzyCompare(uiScale(), 1000.0 / 1290.0));
        w.resize(5000, 5000); // clamped by the maximum size
        QTRY_COMPARE(w.width(), 1290);
        QTRY_VERIFY(qFuzzyCompare(uiScale(), 1.0));
        QVERIFY(spy.count() >= 1);
    }
};

QTEST_MAIN(TestUiScale)
#include "test_ui_scale.moc"
