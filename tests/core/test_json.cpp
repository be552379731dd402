#include "core/models/json.h"

#include <QtTest>

// Every stored text and every pack goes through json::parse; its answers are the program's
// reading of JSON, whichever parser gives them.
class TestJson : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("dumped"); // empty: refused
        QTest::newRow("record") << QByteArray(R"( {"l":"猫","v":"cat, fluffy","n":[1,2.5,true,null]} )")
                                << R"({"l":"猫","v":"cat, fluffy","n":[1,2.5,true,null]})";
        QTest::newRow("repeated member keeps its place, takes the last value")
            << QByteArray(R"({"a":1,"b":2,"a":3})") << R"({"a":3,"b":2})";
        QTest::newRow("escapes") << QByteArray("[\"\\u00e9\\ud83c\\udf63\\n\\\"\\\\\\/\"]") << "[\"é🍣\\n\\\"\\\\/\"]";
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[1]") << "[1]";
        QTest::newRow("integer beyond 64 bits") << QByteArray("[18446744073709551616]") << "[1.8446744073709552e+19]";
        QTest::newRow("escaped lone low surrogate") << QByteArray(R"(["\udc00"])") << "";
        QTest::newRow("escaped lone high surrogate") << QByteArray(R"(["\ud800"])") << "";
        QTest::newRow("invalid UTF-8") << QByteArray("[\"\xc3\x28\"]") << "";
        QTest::newRow("encoded surrogate") << QByteArray("[\"\xed\xa0\x80\"]") << "";
        QTest::newRow("zero byte ends the text") << QByteArray("[1]\0[2]", 7) << "[1]";
        QTest::newRow("text after the value") << QByteArray("{} x") << "";
        QTest::newRow("number too large") << QByteArray("[1e400]") << "";
        QTest::newRow("control character") << QByteArray("[\"a\x01\"]") << "";
        QTest::newRow("trailing comma") << QByteArray("[1,]") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("256 levels") << QByteArray(256, '[') + QByteArray(256, ']')
                                    << QString(256, QLatin1Char('[')) + QString(256, QLatin1Char(']'));
        QTest::newRow("257 levels") << QByteArray(257, '[') + QByteArray(257, ']') << "";
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, dumped);
        const auto parsed = json::parse(std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(parsed.has_value(), !dumped.isEmpty());
        if (parsed)
            QCOMPARE(json::dumpQ(*parsed), dumped);
    }

    // Readers tell signed from unsigned integers and integers from floating point numbers.
    void numberTypes()
    {
        const auto parsed =
            json::parse(std::string_view("[5,-5,-0,9223372036854775808,-9223372036854775809,1.0,-0.0]"));
        QVERIFY(parsed);
        const Json& a = *parsed;
        QVERIFY(a[0].is_number_unsigned());
        QVERIFY(a[1].is_number_integer() && !a[1].is_number_unsigned());
        QVERIFY(a[2].is_number_integer() && !a[2].is_number_unsigned());
        QCOMPARE(a[3].get<quint64>(), quint64(9223372036854775808ULL));
        QVERIFY(a[4].is_number_float());
        QVERIFY(a[5].is_number_float());
        QVERIFY(a[6].is_number_float() && std::signbit(a[6].get<double>()));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
