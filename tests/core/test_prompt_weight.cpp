/*
 * Table-driven Qt tests for PromptWeight, which reads and writes the weight of a spell written as
 * "(text:weight)". Each *_data slot declares columns and rows, and the slot of the same name
 * without the suffix fetches them with QFETCH or QTEST. parse splits a spell into text and weight,
 * format writes a text and weight back as a spell, and stepped changes a spell's weight by a
 * delta. Besides the expected values, parse checks that unweighted agrees with parse's text, and
 * format checks that its output reads back unchanged.
 */
#include "core/utils/prompt_weight.h"

#include <QtTest>

// Reading and writing a spell's weight, "(spell:1.2)".
class TestPromptWeight : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("spell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("weight");
        QTest::newRow("plain") << "silver hair"
                               << "silver hair" << 1.0;
        QTest::newRow("weighted") << "(silver hair:1.2)"
                                  << "silver hair" << 1.2;
        // Blanks outside the parentheses and around the colon are trimmed from both the text and
        // the weight.
        QTest::newRow("blanks around") << " ( silver hair : 1.3 ) "
                                       << "silver hair" << 1.3;
        QTest::newRow("whole number") << "(x:2)"
                                      << "x" << 2.0;
        QTest::newRow("no leading digit") << "(x:.5)"
                                          << "x" << 0.5;
        // A comma is accepted as the decimal separator when reading, so "1,3" reads as 1.3.
        QTest::newRow("decimal comma") << "(x:1,3)"
                                       << "x" << 1.3;
        QTest::newRow("two places kept") << "(x:1.25)"
                                         << "x" << 1.25;
        // Only the outermost group is split off, so the inner "(x:1.2)" stays in the text as
        // written.
        QTest::newRow("nested: outer weight") << "((x:1.2):1.1)"
                                              << "(x:1.2)" << 1.1;
        QTest::newRow("inner group with colon") << "(a (b:1.5) c:0.8)"
                                                << "a (b:1.5) c" << 0.8;
        // The split is at the last colon, so colons earlier in the text stay in it: "time: 12:30"
        // keeps both of its colons.
        QTest::newRow("colon inside the text") << "(time: 12:30:1.4)"
                                               << "time: 12:30" << 1.4;
        // Weights are clamped to the range 0.1 to 2.0: 5 reads as 2.0, and both 0 and -1 read as
        // 0.1.
        QTest::newRow("above range clamped") << "(x:5)"
                                             << "x" << 2.0;
        QTest::newRow("below range clamped") << "(x:0)"
                                             << "x" << 0.1;
        QTest::newRow("negative clamped") << "(x:-1)"
                                          << "x" << 0.1;
        // When the weight part is not one number, the whole spell is returned untouched as text
        // with weight 1.0, parentheses included.
        QTest::newRow("malformed weight is text") << "(x:abc)"
                                                  << "(x:abc)" << 1.0;
        QTest::newRow("two numbers is text") << "(x:1.2.3)"
                                             << "(x:1.2.3)" << 1.0;
        QTest::newRow("no weight is text") << "(x)"
                                           << "(x)" << 1.0;
        // An empty text or an empty weight also leaves the spell as plain text.
        QTest::newRow("empty text") << "(:1.2)"
                                    << "(:1.2)" << 1.0;
        QTest::newRow("empty weight") << "(x:)"
                                      << "(x:)" << 1.0;
        // Backslash-escaped parentheses are not group delimiters, so an escaped closing
        // parenthesis at the end means the group never closes.
        QTest::newRow("escaped parentheses") << "\\(x:1.2\\)"
                                             << "\\(x:1.2\\)" << 1.0;
        QTest::newRow("escaped closing at the end") << "(x:1.2\\)"
                                                    << "(x:1.2\\)" << 1.0;
        QTest::newRow("escaped inside") << "(a \\) b:1.4)"
                                        << "a \\) b" << 1.4;
        // The C++ literal holds two backslashes, which form one escaped backslash, so the closing
        // parenthesis after them is not escaped and the group closes.
        QTest::newRow("escaped backslash before the end") << "(a\\\\:1.4)"
                                                          << "a\\\\" << 1.4;
        // A weight is read only when the opening parenthesis closes at the very end; a group that
        // closes earlier leaves the whole spell as text.
        QTest::newRow("two groups is text") << "(a:1.1), (b:1.2)"
                                            << "(a:1.1), (b:1.2)" << 1.0;
        QTest::newRow("group closing early is text") << "(a:1.1) b (c:1.2)"
                                                     << "(a:1.1) b (c:1.2)" << 1.0;
        QTest::newRow("unbalanced is text") << "((a:1.1)"
                                            << "((a:1.1)" << 1.0;
        QTest::newRow("empty") << ""
                               << "" << 1.0;
        QTest::newRow("japanese") << "(銀髪:1.3)"
                                  << "銀髪" << 1.3;
    }
    void parse()
    {
        QFETCH(QString, spell);
        const PromptWeight::Weighted w = PromptWeight::parse(spell);
        QTEST(w.text, "text");
        QTEST(w.weight, "weight");
        // This holds for every row, including those left as plain text, so unweighted must strip
        // exactly what parse strips.
        QCOMPARE(PromptWeight::unweighted(spell), w.text);
    }

    void format_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("spell");
        // A weight of 1.0 is written as plain text without parentheses.
        QTest::newRow("1.0 is plain") << "silver hair" << 1.0 << "silver hair";
        QTest::newRow("weighted") << "silver hair" << 1.2 << "(silver hair:1.2)";
        QTest::newRow("below one") << "x" << 0.7 << "(x:0.7)";
        // At least one decimal place is written ("2.0") and at most two ("1.25"); any further
        // digits are rounded away.
        QTest::newRow("top of the range") << "x" << 2.0 << "(x:2.0)";
        QTest::newRow("two places") << "x" << 1.25 << "(x:1.25)";
        QTest::newRow("rounding noise") << "x" << 1.2000000001 << "(x:1.2)";
        QTest::newRow("above range clamped") << "x" << 3.7 << "(x:2.0)";
        QTest::newRow("below range clamped") << "x" << -4.0 << "(x:0.1)";
        // A NaN weight is written as plain text, like 1.0.
        QTest::newRow("not a number") << "x" << std::nan("") << "x";
        QTest::newRow("nested") << "(x:1.2)" << 1.1 << "((x:1.2):1.1)";
    }
    void format()
    {
        QFETCH(QString, text);
        QFETCH(double, weight);
        QTEST(PromptWeight::format(text, weight), "spell");
        // What is written reads back as written.
        const QString written = PromptWeight::format(text, weight);
        // Parsing the written spell and formatting its parts again must give the same text, for
        // every row including the clamped and nested ones.
        QCOMPARE(PromptWeight::format(PromptWeight::parse(written).text, PromptWeight::parse(written).weight), written);
    }

    void steps_data()
    {
        QTest::addColumn<QString>("spell");
        QTest::addColumn<double>("delta");
        QTest::addColumn<QString>("result");
        // The delta is added to the parsed weight and the sum is formatted, so reaching 1.0 writes
        // plain text again and the ends of the range hold.
        QTest::newRow("up from plain") << "x" << 0.1 << "(x:1.1)";
        QTest::newRow("down from plain") << "x" << -0.1 << "(x:0.9)";
        QTest::newRow("back to plain") << "(x:1.1)" << -0.1 << "x";
        QTest::newRow("stops at the top") << "(x:2.0)" << 0.1 << "(x:2.0)";
        QTest::newRow("stops at the bottom") << "(x:0.1)" << -0.1 << "(x:0.1)";
        // The malformed spell parses as text with weight 1.0, so the whole spell becomes the text
        // of a new group at 1.1.
        QTest::newRow("malformed starts from 1.0") << "(x:abc)" << 0.1 << "((x:abc):1.1)";
        // 1.3 plus 0.3 is expected as exactly "1.6", with no floating-point residue in the written
        // text.
        QTest::newRow("three steps do not drift") << "(x:1.3)" << 0.3 << "(x:1.6)";
    }
    void steps()
    {
        QFETCH(QString, spell);
        QFETCH(double, delta);
        QTEST(PromptWeight::stepped(spell, delta), "result");
    }
};

// Runs the slots with a non-GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPromptWeight)
#include "test_prompt_weight.moc"
