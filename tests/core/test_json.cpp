/*
 * Pins down what json::parse accepts and how json::dumpQ writes it back. It also checks
 * JsonArraySplice, which follows an edited array of objects by parsing only the changed elements.
 * The `followed` helper rebuilds the new array from the old parse plus the changed spans. Every
 * rebuilt result must equal a full parse of the new text, and the test counts how many elements
 * were parsed. A final test checks which numeric kind each parsed number gets.
 */
#include "core/models/json.h"
#include "core/utils/json_array_splice.h"

#include <QtTest>

namespace {

// Wraps the bytes without copying, so the view is only valid while the QByteArray is alive and
// unchanged.
std::string_view view(const QByteArray& text)
{
    return std::string_view(text.constData(), size_t(text.size()));
}

// The array `newText` holds, read as a follower of `oldText` does: the unchanged elements taken
// from the old reading, only the changed ones parsed. Nothing when the follower reads it whole.
std::optional<Json> followed(const QByteArray& oldText, const QByteArray& newText, int& parsedCount)
{
    const auto spans = JsonArraySplice::objectSpans(view(oldText));
    const auto old = json::parse(view(oldText));
    // A count mismatch means the old text is not an array of objects the splice can follow.
    if (!spans || !old || spans->size() != old->size())
        return std::nullopt;
    const auto change = JsonArraySplice::diff(view(oldText), *spans, view(newText));
    if (!change)
        return std::nullopt;
    // Joins the added spans into one array text, such as "[{"d":4}]", so a single parse yields all
    // changed elements. A size above 1 means an element is already in.
    std::string part = "[";
    for (const JsonArraySplice::Span& span : change->added) {
        if (part.size() > 1)
            part += ',';
        part.append(newText.constData() + span.begin, span.end - span.begin);
    }
    part += ']';
    const auto added = json::parse(std::string_view(part));
    if (!added)
        return std::nullopt;
    parsedCount = int(added->size());
    Json out = Json::array();
    // Keeps old elements before the change, puts the parsed ones next, then the old elements after
    // the removed run.
    for (size_t i = 0; i < change->first; ++i)
        out.push_back((*old)[i]);
    for (const Json& a : *added)
        out.push_back(a);
    for (size_t i = change->first + change->oldCount; i < old->size(); ++i)
        out.push_back((*old)[i]);
    // The unchanged elements after the change lie where the shift says.
    for (size_t i = change->first + change->oldCount; i < spans->size(); ++i)
        if (newText.mid(qsizetype(std::ptrdiff_t((*spans)[i].begin) + change->shift), 1) != "{")
            return std::nullopt;
    return out;
}

} // namespace

// Every stored text and every pack goes through json::parse; its answers are the program's
// reading of JSON, whichever parser gives them.
class TestJson : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("dumped"); // empty: refused
        // Output drops outer blanks and keeps member order as read.
        QTest::newRow("record") << QByteArray(R"( {"l":"猫","v":"cat, fluffy","n":[1,2.5,true,null]} )")
                                << R"({"l":"猫","v":"cat, fluffy","n":[1,2.5,true,null]})";
        QTest::newRow("repeated member keeps its place, takes the last value")
            << QByteArray(R"({"a":1,"b":2,"a":3})") << R"({"a":3,"b":2})";
        QTest::newRow("escapes") << QByteArray("[\"\\u00e9\\ud83c\\udf63\\n\\\"\\\\\\/\"]") << "[\"é🍣\\n\\\"\\\\/\"]";
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[1]") << "[1]";
        // Integers past the unsigned 64-bit range become doubles instead of being refused.
        QTest::newRow("integer beyond 64 bits") << QByteArray("[18446744073709551616]") << "[1.8446744073709552e+19]";
        QTest::newRow("escaped lone low surrogate") << QByteArray(R"(["\udc00"])") << "";
        QTest::newRow("escaped lone high surrogate") << QByteArray(R"(["\ud800"])") << "";
        QTest::newRow("invalid UTF-8") << QByteArray("[\"\xc3\x28\"]") << "";
        QTest::newRow("encoded surrogate") << QByteArray("[\"\xed\xa0\x80\"]") << "";
        // The given length is 7, yet reading stops at the zero byte, so only [1] is seen and the
        // rest is not treated as trailing text.
        QTest::newRow("zero byte ends the text") << QByteArray("[1]\0[2]", 7) << "[1]";
        QTest::newRow("text after the value") << QByteArray("{} x") << "";
        // 1e400 is beyond the double range and is refused, not turned into infinity.
        QTest::newRow("number too large") << QByteArray("[1e400]") << "";
        QTest::newRow("control character") << QByteArray("[\"a\x01\"]") << "";
        QTest::newRow("trailing comma") << QByteArray("[1,]") << "";
        QTest::newRow("empty") << QByteArray() << "";
        // Nesting up to 256 levels is accepted and 257 is refused.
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

    // A stored list rewritten after an edit is followed by parsing only the elements whose text
    // changed; whatever the follower makes of it must be what parsing the whole text gives.
    void spliceFollowsEdits_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("parsed"); // elements parsed; -1: read whole (refused, or not of the shape)
        const QByteArray three = "[{\"a\":1},{\"b\":[2,{\"x\":\"}\"}]},{\"c\":\"3\"}]";
        // The "}" inside a string in `three` checks that span finding ignores braces within
        // strings.
        QTest::newRow("one in the middle edited")
            << three << QByteArray("[{\"a\":1},{\"b\":[2,{\"x\":\"}}\"}]},{\"c\":\"3\"}]") << 1;
        QTest::newRow("the first edited")
            << three << QByteArray("[{\"a\":10},{\"b\":[2,{\"x\":\"}\"}]},{\"c\":\"3\"}]") << 1;
        QTest::newRow("the last edited") << three << QByteArray("[{\"a\":1},{\"b\":[2,{\"x\":\"}\"}]},{\"c\":\"30\"}]")
                                         << 1;
        QTest::newRow("one added at the end")
            << three << QByteArray("[{\"a\":1},{\"b\":[2,{\"x\":\"}\"}]},{\"c\":\"3\"},{\"d\":4}]") << 1;
        QTest::newRow("one added in front")
            << three << QByteArray("[{\"z\":0},{\"a\":1},{\"b\":[2,{\"x\":\"}\"}]},{\"c\":\"3\"}]") << 1;
        // Removals parse nothing; every remaining element comes from the old reading.
        QTest::newRow("the middle one removed") << three << QByteArray("[{\"a\":1},{\"c\":\"3\"}]") << 0;
        QTest::newRow("the first removed") << three << QByteArray("[{\"b\":[2,{\"x\":\"}\"}]},{\"c\":\"3\"}]") << 0;
        QTest::newRow("the last removed") << three << QByteArray("[{\"a\":1},{\"b\":[2,{\"x\":\"}\"}]}]") << 0;
        // Edits at both ends of the array reparse the whole range between them, including the
        // unchanged middle element, giving 3.
        QTest::newRow("two apart edited")
            << three << QByteArray("[{\"a\":2},{\"b\":[2,{\"x\":\"}\"}]},{\"c\":\"4\"}]") << 3;
        QTest::newRow("unchanged") << three << three << 0;
        QTest::newRow("emptied") << three << QByteArray("[]") << 0;
        QTest::newRow("filled from empty") << QByteArray("[]") << QByteArray("[{\"a\":1}]") << 1;
        QTest::newRow("whitespace kept around elements")
            << QByteArray("[ {\"a\":1} ,\n {\"b\":2}\t]") << QByteArray("[ {\"a\":1} ,\n {\"b\":3}\t]") << 1;
        // The edited first string now holds the old second element's text, so the new array has
        // one element and one parse.
        QTest::newRow("a string swallows the next element")
            << QByteArray("[{\"v\":\"a\"},{\"v\":\"b\"}]") << QByteArray("[{\"v\":\"a\\\"},{\\\"v\\\":\\\"b\"}]") << 1;
        QTest::newRow("escaped backslash before a quote") << QByteArray("[{\"v\":\"a\\\\\"},{\"v\":\"b\"}]")
                                                          << QByteArray("[{\"v\":\"a\\\\\\\\\"},{\"v\":\"b\"}]") << 1;
        // Each broken shape must make the helper give nothing, so the text is read whole.
        QTest::newRow("broken element") << three << QByteArray("[{\"a\":1},{\"b\":},{\"c\":\"3\"}]") << -1;
        QTest::newRow("an element no longer an object") << three << QByteArray("[{\"a\":1},2,{\"c\":\"3\"}]") << -1;
        QTest::newRow("no longer an array") << three << QByteArray("{\"a\":1}") << -1;
        QTest::newRow("closing bracket lost")
            << three << QByteArray("[{\"a\":1},{\"b\":[2,{\"x\":\"}\"}]},{\"c\":\"3\"}") << -1;
        QTest::newRow("comma lost") << three << QByteArray("[{\"a\":1}{\"b\":[2,{\"x\":\"}\"}]},{\"c\":\"3\"}]") << -1;
        QTest::newRow("comma doubled") << three << QByteArray("[{\"a\":1},,{\"b\":[2,{\"x\":\"}\"}]},{\"c\":\"3\"}]")
                                       << -1;
        QTest::newRow("text after the array") << three << three + " x" << -1;
    }
    void spliceFollowsEdits()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, parsed);
        int parsedCount = -1;
        const auto result = followed(before, after, parsedCount);
        // parsedCount is compared only when the helper gave a result; otherwise -1 stands for a
        // whole reading.
        QCOMPARE(result ? parsedCount : -1, parsed);
        if (result) {
            const auto whole = json::parse(view(after));
            QVERIFY(whole);
            // Compares dumps, so element order and values must both match the full parse.
            QCOMPARE(json::dumpQ(*result), json::dumpQ(*whole));
        }
    }

    // Readers tell signed from unsigned integers and integers from floating point numbers.
    void numberTypes()
    {
        const auto parsed =
            json::parse(std::string_view("[5,-5,-0,9223372036854775808,-9223372036854775809,1.0,-0.0]"));
        QVERIFY(parsed);
        const Json& a = *parsed;
        QVERIFY(a[0].is_number_unsigned());
        // Non-negative integers read as unsigned and negative ones as signed; -0 counts as a
        // signed integer, not unsigned.
        QVERIFY(a[1].is_number_integer() && !a[1].is_number_unsigned());
        QVERIFY(a[2].is_number_integer() && !a[2].is_number_unsigned());
        // 2^63 still fits as unsigned, while one below -2^63 cannot fit a signed 64-bit integer
        // and becomes floating point.
        QCOMPARE(a[3].get<quint64>(), quint64(9223372036854775808ULL));
        QVERIFY(a[4].is_number_float());
        QVERIFY(a[5].is_number_float());
        // A decimal point makes a float even for whole values, and -0.0 keeps its sign.
        QVERIFY(a[6].is_number_float() && std::signbit(a[6].get<double>()));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
