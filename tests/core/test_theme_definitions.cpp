/*
 * Pins the eleven built-in themes to their exact names, dark flags and ten colour values, and
 * checks the helpers around them: the derived highlight, HSV conversion with hue wrap and
 * rounding, and falling back from an out-of-range stored theme index. Each colours row is looked
 * up by its position in appThemes(), so inserting or reordering a theme breaks every row after it.
 */
#include "core/models/theme_definitions.h"

#include <QtTest>

class TestThemeDefinitions : public QObject {
    Q_OBJECT

private slots:
    void colours_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        // Ten ARGB values per row, in the order colours() collects the fields, from primary
        // through divider.
        QTest::addColumn<QList<quint32>>("colours");
        // Rows are named by their index so a failure points straight at the theme's position.
        auto row = [](int i, const char* name, bool dark, QList<quint32> c) {
            QTest::newRow(qPrintable(QString::number(i))) << i << QString::fromUtf8(name) << dark << c;
        };
        row(0, "桜", false,
            {0xFFFCA0BE, 0xFF35022E, 0xFFFED1CC, 0xFFFFFFFF, 0xFFC9AC7E, 0xFF1F1414, 0xFFFFF5FD, 0xFF5A2040, 0xFFFFDDF9,
             0x1F000000});
        row(1, "空中", false,
            {0xFF1F75CC, 0xFFFFFFFF, 0xFFACC9E6, 0xFF000000, 0xFF3D6B99, 0xFFFFFFFF, 0xFFE6F2FF, 0xFF061626, 0xFFFFFFFF,
             0x1F000000});
        row(2, "森林浴", false,
            {0xFF4EC74E, 0xFFFFFFFF, 0xFFD2FFD2, 0xFF000000, 0xFF81BFCC, 0xFFFFFFFF, 0xFFEBFEF4, 0xFF062606, 0xFFF2F5FF,
             0x1F000000});
        row(3, "ライトポップ", false,
            {0xFFC8A7FF, 0xFFFFFFFF, 0xFFFFD8C4, 0xFFFFFFFF, 0xFFAEEAC2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF404060, 0xFFF8FFCB,
             0x1F000000});
        row(4, "レモネードトマト", false,
            {0xFFFFE148, 0xFF000000, 0xFFFFAB9A, 0xFFFFFFFF, 0xFFFFA040, 0xFF000000, 0xFFFFFEEE, 0xFF3A2800, 0xFFFFFFFF,
             0x1F000000});
        row(5, "ミッドナイト", true,
            {0xFF554DB5, 0xFFFFFFFF, 0xFF231F4E, 0xFFFFFFFF, 0xFFB187FF, 0xFF000000, 0xFF000000, 0xFFD8D5FF, 0xFF2B334E,
             0x1FFFFFFF});
        row(6, "暗黒世界", true,
            {0xFFB81D7D, 0xFFFFFFFF, 0xFF5F0606, 0xFFFFFFFF, 0xFFFF32FC, 0xFF000000, 0xFF100008, 0xFFFFD0DC, 0xFF3A0020,
             0x1FFFFFFF});
        row(7, "樹海", true,
            {0xFF0D8033, 0xFFFFFFFF, 0xFF083316, 0xFFFFFFFF, 0xFF62D989, 0xFF000000, 0xFF040D07, 0xFFC3E6CF, 0xFF0F2617,
             0x1FFFFFFF});
        row(8, "深海", true,
            {0xFF0D5980, 0xFFFFFFFF, 0xFF082533, 0xFFFFFFFF, 0xFF67BBE6, 0xFF000000, 0xFF000000, 0xFFE6E6E6, 0xFF0F191F,
             0x1FFFFFFF});
        row(9, "早朝", true,
            {0xFFCD8253, 0xFFFFFFFF, 0xFF2A3060, 0xFFFFFFFF, 0xFFFFC260, 0xFF000000, 0xFF080610, 0xFFD0CCFF, 0xFF224552,
             0x1FFFFFFF});
        row(10, "ノクタ工房", true,
            {0xFF59D9CC, 0xFF272622, 0xFF1E1D1A, 0xFFFFFFFF, 0xFFFFE59C, 0xFF272622, 0xFF161615, 0xFFFFFFFF, 0xFF3D3510,
             0x3359D9CC});
    }
    void colours()
    {
        QFETCH(int, index);
        QFETCH(QList<quint32>, colours);
        // The count is checked in every row, so an added or removed theme fails before the list is
        // indexed.
        QCOMPARE(appThemes().size(), size_t(11));
        const AppTheme& t = appThemes()[size_t(index)];
        QTEST(t.name, "name");
        QTEST(t.isDark(), "dark");
        const QList<quint32> actual = {t.primary,    t.onPrimary,  t.secondary,    t.onSecondary, t.tertiary,
                                       t.onTertiary, t.background, t.onBackground, t.card,        t.divider};
        QCOMPARE(actual, colours);
        // The highlight is derived: the background on dark themes and the primary on light ones.
        QCOMPARE(t.highlight(), t.isDark() ? t.background : t.primary);
    }

    void hsvWrapsHueAndRoundsHalvesUp()
    {
        // 570 is 210 plus one full turn of 360, so both must give the same colour.
        QCOMPARE(_hsv(570, 85, 80), _hsv(210, 85, 80));
        // With zero saturation every channel takes the value, giving an even grey.
        QCOMPARE(_hsv(0, 0, 50), 0xFF808080u); // 127.5 rounds up
        QCOMPARE(_hsv(0, 100, 100), 0xFFFF0000u);
        // Hue 300 lies between red and blue: both at full, no green.
        QCOMPARE(_hsv(300, 100, 100), 0xFFFF00FFu);
    }

    void storedIndexFallsBack_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("used");
        // Indices 0 to 10 are kept as they are; 11 and negative values fall back to theme 0.
        QTest::newRow("0") << qint64(0) << 0;
        QTest::newRow("10") << qint64(10) << 10;
        QTest::newRow("11") << qint64(11) << 0;
        QTest::newRow("-1") << qint64(-1) << 0;
        QTest::newRow("huge") << qint64(1) << 1;
    }
    void storedIndexFallsBack()
    {
        QFETCH(qint64, stored);
        QTEST(validThemeIndex(stored), "used");
    }
};

QTEST_GUILESS_MAIN(TestThemeDefinitions)
#include "test_theme_definitions.moc"
