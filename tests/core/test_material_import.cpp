/*
 * Exercises MaterialImport's text parser, spell-key normalizer, weighted-spell rendering and
 * library classification with Qt Test. Data-driven rows feed raw text to parse() in many shapes:
 * JSON, key/value lines, CSV, Markdown tables and comma prompts. Each result is flattened by
 * described() and compared with expected strings and the detected Shape. Other slots check deep
 * nesting, fifty rows between prose, progress reporting and cancellation. The last slot checks how
 * fillLabels and classify judge rows against a Library built from category JSON.
 */
#include "core/utils/material_import.h"

#include <QtTest>

using namespace MaterialImport;

// Registers Shape with the meta-type system, which addColumn<Shape> and QFETCH need to store and
// fetch it as a test column.
Q_DECLARE_METATYPE(MaterialImport::Shape)

namespace {

// "label|spell" or "label|spell|weight" per row.
QStringList described(const std::vector<Row>& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out.append(r.label + QLatin1Char('|') + r.spell +
                   (r.weight.isEmpty() ? QString() : QLatin1Char('|') + r.weight));
    return out;
}

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

QStringList list(std::initializer_list<const char*> rows)
{
    QStringList out;
    for (const char* r : rows)
        out.append(QString::fromUtf8(r));
    return out;
}

// Builds the {"name","color","items":[{"l","v"}]} category object that statuses() passes to
// Library::addRegistered and addLabelsOnly.
Json category(const char* name, quint32 color, std::initializer_list<std::pair<const char*, const char*>> items)
{
    Json list = Json::array();
    for (const auto& [l, v] : items)
        list.push_back(Json{{"l", l}, {"v", v}});
    return Json{{"name", name}, {"color", color}, {"items", list}};
}

} // namespace

class TestMaterialImport : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the input text, the Shape parse() should report, and the expected described()
    // rows; redBlue is the shared two-row answer.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QStringList>("rows");

        const QStringList redBlue = list({"赤色|red", "青色|blue"});
        QTest::newRow("json l/v") << fromUtf8(R"([{"l": "赤色", "v": "red"}, {"l": "青色", "v": "blue"}])")
                                  << Shape::JsonArray << redBlue;
        // Single quotes and a trailing comma must still parse as JSON.
        QTest::newRow("json single quotes, trailing comma")
            << fromUtf8("[{'l': '赤色', 'v': 'red'}, {'l': '青色', 'v': 'blue'},]") << Shape::JsonArray << redBlue;
        // The label/spell, name/prompt and ja/en key pairs must all map to the same label and
        // spell as l/v.
        QTest::newRow("json label/spell")
            << fromUtf8(R"([{"label":"赤色","spell":"red"},{"label":"青色","spell":"blue"}])") << Shape::JsonArray
            << redBlue;
        QTest::newRow("json name/prompt")
            << fromUtf8(R"([{"name":"赤色","prompt":"red"},{"name":"青色","prompt":"blue"}])") << Shape::JsonArray
            << redBlue;
        QTest::newRow("json ja/en, bare keys")
            << fromUtf8("[{ja: \"赤色\", en: \"red\"}, {ja: \"青色\", en: \"blue\"}]") << Shape::JsonArray << redBlue;
        // In a plain object map, each key becomes a label and its value the spell.
        QTest::newRow("json object map") << fromUtf8(R"({"赤色": "red", "青色": "blue"})") << Shape::JsonObject
                                         << redBlue;
        QTest::newRow("json wrapped in a member")
            << fromUtf8(R"({"materials": [{"l": "赤色", "v": "red"}, {"l": "青色", "v": "blue"}]})")
            << Shape::JsonObject << redBlue;
        // Newline-separated objects with no enclosing array are still reported as JsonArray.
        QTest::newRow("json records one per line")
            << fromUtf8("{\"l\": \"赤色\", \"v\": \"red\"}\n{\"l\": \"青色\", \"v\": \"blue\"}") << Shape::JsonArray
            << redBlue;
        // Prose before and after a fenced block must be ignored; only the fenced array yields
        // rows.
        QTest::newRow("json in a fence with prose")
            << fromUtf8("はい、素材リストです。\n```json\n[\n  {\"l\": \"赤色\", \"v\": \"red\"},\n  {\"l\": \"青色\", "
                        "\"v\": \"blue\"}\n]\n```\n他にも必要なら言ってください！")
            << Shape::JsonArray << redBlue;
        QTest::newRow("json after prose without fence")
            << fromUtf8("Here you go:\n[{\"l\": \"赤色\", \"v\": \"red\"}, {\"l\": \"青色\", \"v\": \"blue\"}]\nEnjoy!")
            << Shape::JsonArray << redBlue;
        QTest::newRow("json after words on its line")
            << fromUtf8("回答: [{\"l\": \"赤色\", \"v\": \"red\"}, {\"l\": \"青色\", \"v\": \"blue\"}] 以上")
            << Shape::JsonArray << redBlue;
        // The leading UTF-8 byte-order mark must not stop the text from being read as JSON.
        QTest::newRow("byte-order mark") << fromUtf8("\xEF\xBB\xBF[{\"l\": \"赤色\", \"v\": \"red\"}]")
                                         << Shape::JsonArray << list({"赤色|red"});
        // A truncated reply keeps every complete record and drops the unfinished last one.
        QTest::newRow("json cut off")
            << fromUtf8("[\n{\"l\": \"赤色\", \"v\": \"red\"},\n{\"l\": \"青色\", \"v\": \"blue\"},\n{\"l\": \"緑")
            << Shape::JsonArray << redBlue;
        // A list-valued spell is joined with ", " into one spell.
        QTest::newRow("json spell as a list") << fromUtf8(R"([{"l": "ミニキャラ", "v": ["chibi", "mini character"]}])")
                                              << Shape::JsonArray << list({"ミニキャラ|chibi, mini character"});
        // A record without a spell still produces a row, with an empty spell.
        QTest::newRow("json missing spell") << fromUtf8(R"([{"l": "赤色"}, {"l": "青色", "v": "blue"}])")
                                            << Shape::JsonArray << list({"赤色|", "青色|blue"});

        QTest::newRow("colon lines") << fromUtf8("赤色: red\n青色: blue") << Shape::Lines << redBlue;
        QTest::newRow("full-width colon") << fromUtf8("赤色：red\n青色：blue") << Shape::Lines << redBlue;
        QTest::newRow("equals lines") << fromUtf8("赤色 = red\n青色 = blue") << Shape::Lines << redBlue;
        QTest::newRow("tab lines") << fromUtf8("赤色\tred\n青色\tblue") << Shape::Lines << redBlue;
        // The first row names the columns, so it must not become a material.
        QTest::newRow("tab with a header")
            << fromUtf8("ラベル\t呪文\n赤色\tred\n青色\tblue") << Shape::Lines << redBlue;
        // List numbers, bullets, bold markers and backticks are stripped, and prose lines are
        // dropped. A weight written inside a line stays part of the spell text; only Prompt rows
        // split it into the third field.
        QTest::newRow("bullets, numbers and bold")
            << fromUtf8(
                   "以下が素材です：\n\n1. **赤色**: `red`\n2. **青色:** blue\n- 銀髪: (silver hair:1.2)\n\n以上です。")
            << Shape::Lines << list({"赤色|red", "青色|blue", "銀髪|(silver hair:1.2)"});
        // Only the first colon separates label from spell, so later commas stay in the spell.
        QTest::newRow("spell with commas after a colon")
            << fromUtf8("ミニキャラ: chibi, mini character\n青色: blue") << Shape::Lines
            << list({"ミニキャラ|chibi, mini character", "青色|blue"});
        // The expected rows equal redBlue, so the English side must end up as the spell even when
        // it comes first.
        QTest::newRow("columns the other way round") << fromUtf8("red: 赤色\nblue: 青色") << Shape::Lines << redBlue;
        QTest::newRow("blank lines and CRLF")
            << fromUtf8("\r\n赤色: red\r\n\r\n\r\n青色: blue\r\n\r\n") << Shape::Lines << redBlue;

        QTest::newRow("csv") << fromUtf8("赤色,red\n青色,blue") << Shape::Csv << redBlue;
        // Standard CSV quoting applies: a quoted comma stays in the field and a doubled quote
        // becomes one quote. The "label,spell" header is skipped.
        QTest::newRow("csv quoted with header")
            << fromUtf8("label,spell\n\"赤色\",\"red, crimson\"\n青色,\"say \"\"blue\"\"\"") << Shape::Csv
            << list({"赤色|red, crimson", "青色|say \"blue\""});
        QTest::newRow("csv full-width comma") << fromUtf8("赤色，red\n青色，blue") << Shape::Csv << redBlue;
        // Unlike strict CSV, unquoted commas after the first separator are kept in the spell.
        QTest::newRow("csv unquoted commas in the spell")
            << fromUtf8("ミニキャラ,chibi, mini character\n青色,blue") << Shape::Csv
            << list({"ミニキャラ|chibi, mini character", "青色|blue"});
        // Extra columns beyond the second are dropped, and a header in Japanese is skipped too.
        QTest::newRow("csv three columns with header")
            << fromUtf8("名前,プロンプト,メモ\n赤色,red,暖色\n青色,blue,寒色") << Shape::Csv << redBlue;

        QTest::newRow("markdown table") << fromUtf8("| ラベル | 呪文 |\n|---|---|\n| 赤色 | red |\n| 青色 | blue |")
                                        << Shape::Table << redBlue;
        // An unrecognized header and the ":---" alignment row are skipped, as are the prose lines
        // around the table.
        QTest::newRow("markdown table, unknown header, prose")
            << fromUtf8("表にしました。\n\n| 日本語名 | English |\n| :--- | :--- |\n| 赤色 | red |\n| 青色 | blue "
                        "|\n\nどうぞ！")
            << Shape::Table << redBlue;

        // Prompt rows have no label. A "(tag:weight)" group is split into tag and weight.
        QTest::newRow("prompt") << fromUtf8("masterpiece, (silver hair:1.2), school uniform") << Shape::Prompt
                                << list({"|masterpiece", "|silver hair|1.2", "|school uniform"});
        // Expected weights: two round layers give 1.1 × 1.1 = 1.21, square brackets give 0.91 and
        // curly ones 1.05. A lora tag stays whole with no weight, and "(red, blue:0.9)" stays one
        // tag despite its comma. Escaped parentheses stay literal and carry no weight.
        QTest::newRow("prompt emphasis brackets")
            << fromUtf8("((smile)), [blurry], {sparkle}, <lora:style:0.8>, (red, blue:0.9), \\(cosplay\\)")
            << Shape::Prompt
            << list({"|smile|1.21", "|blurry|0.91", "|sparkle|1.05", "|<lora:style:0.8>", "|red, blue|0.9",
                     "|\\(cosplay\\)"});
        // Full-width commas split tags like ASCII ones. The prose lines before and after must not
        // become tags.
        QTest::newRow("prompt full-width commas and prose")
            << fromUtf8("Here is a prompt for you:\n1girl，silver hair，cherry blossoms\nHope it helps!")
            << Shape::Prompt << list({"|1girl", "|silver hair", "|cherry blossoms"});
        // Line breaks split tags as commas do, and the colon in "rating:safe" is not a label
        // separator here.
        QTest::newRow("prompt over lines")
            << fromUtf8("masterpiece, best quality,\n1girl, solo,\nrating:safe") << Shape::Prompt
            << list({"|masterpiece", "|best quality", "|1girl", "|solo", "|rating:safe"});
        // One word group with no separator is still read as a one-tag prompt.
        QTest::newRow("one tag") << fromUtf8("silver hair") << Shape::Prompt << list({"|silver hair"});
        QTest::newRow("one tag per line")
            << fromUtf8("masterpiece\nsilver hair") << Shape::Prompt << list({"|masterpiece", "|silver hair"});

        // The first line is not valid JSON, so parsing must fall back to colon lines and skip that
        // line.
        QTest::newRow("broken json falls back to lines")
            << fromUtf8("[{\"l\" \"赤色\"}]\n赤色: red\n青色: blue") << Shape::Lines << redBlue;
        QTest::newRow("empty") << QString() << Shape::None << QStringList();
        QTest::newRow("only prose") << fromUtf8("ごめんなさい、わかりません。\nもう一度お願いします！") << Shape::None
                                    << QStringList();
    }
    // For the empty and prose-only rows, only the absence of rows is asserted; their Shape::None
    // column is never compared.
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Shape, shape);
        QFETCH(QStringList, rows);
        const Parsed parsed = MaterialImport::parse(text);
        QCOMPARE(described(parsed.rows), rows);
        if (!rows.isEmpty())
            QCOMPARE(parsed.shape, shape);
    }

    // 5000 nested brackets must not be parsed as JSON. The whole text becomes a single Prompt tag,
    // unchanged and unweighted. Then 5000 open braces before a colon line must still leave that
    // line parsed.
    void deepJsonFallsBack()
    {
        const QString deep =
            QString(5000, QLatin1Char('[')) + QStringLiteral("\"red\"") + QString(5000, QLatin1Char(']'));
        const Parsed parsed = MaterialImport::parse(deep);
        QCOMPARE(parsed.shape, Shape::Prompt);
        QCOMPARE(parsed.rows.size(), size_t(1));
        QCOMPARE(parsed.rows.front().spell, deep);
        QVERIFY(parsed.rows.front().weight.isEmpty());
        const QString objects = QString(5000, QLatin1Char('{')) + QStringLiteral("\n赤色: red");
        QCOMPARE(described(MaterialImport::parse(objects).rows), QStringList{QStringLiteral("赤色|red")});
    }

    // "json" is a marker handled specially below. The other formats are templates with %1 as label
    // and %2 as spell. The CSV format quotes the spell because every spell below contains a comma.
    void fiftyRowsBetweenProse_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("json") << QStringLiteral("json");
        QTest::newRow("colon") << QStringLiteral("%1: %2");
        QTest::newRow("equals") << QStringLiteral("%1 = %2");
        QTest::newRow("tab") << QStringLiteral("%1\t%2");
        QTest::newRow("csv") << QStringLiteral("%1,\"%2\"");
        QTest::newRow("table") << QStringLiteral("| %1 | %2 |");
    }
    // Builds an intro line, fifty rows and a closing line. Each spell holds a comma ("spell number
    // i, detail") to check that it never splits a row.
    void fiftyRowsBetweenProse()
    {
        QFETCH(QString, format);
        QStringList lines{QStringLiteral("はい、ご要望の素材を50個用意しました。")};
        QStringList expected;
        if (format == QLatin1String("json"))
            lines.append(QStringLiteral("```json\n["));
        // Only the table format starts with '|'. It gets a header and separator row first, and
        // neither may become a material.
        if (format.startsWith(QLatin1Char('|')))
            lines.append(QStringLiteral("| 名前 | 呪文 |\n|---|---|"));
        for (int i = 0; i < 50; ++i) {
            const QString label = QStringLiteral("素材%1").arg(i);
            const QString spell = QStringLiteral("spell number %1, detail").arg(i);
            expected.append(label + QLatin1Char('|') + spell);
            // In JSON, every record but the last (i < 49) gets a trailing comma, so the array is
            // valid.
            if (format == QLatin1String("json"))
                lines.append(QStringLiteral("  {\"l\": \"%1\", \"v\": \"%2\"}%3")
                                 .arg(label, spell, i < 49 ? QStringLiteral(",") : QString()));
            else
                lines.append(format.arg(label, spell));
        }
        if (format == QLatin1String("json"))
            lines.append(QStringLiteral("]\n```"));
        lines.append(QStringLiteral("気に入らないものがあれば言ってくださいね！"));
        const Parsed parsed = MaterialImport::parse(lines.join(QLatin1Char('\n')));
        QCOMPARE(described(parsed.rows), expected);
    }

    // Parses 20000 colon lines while checking the progress callback. It must fire more than once,
    // and "done" must never drop or exceed "total". Returning true lets parsing finish.
    void progressCanStop()
    {
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("素材%1: spell %1\n").arg(i);
        // last starts at -1, so the first reported done value of zero or more passes the order
        // check.
        qsizetype calls = 0, last = -1;
        bool ordered = true;
        const Parsed all = MaterialImport::parse(text, [&](qsizetype done, qsizetype total) {
            ordered = ordered && done >= last && done <= total;
            last = done;
            ++calls;
            return true;
        });
        QCOMPARE(all.rows.size(), size_t(20000));
        QVERIFY(calls > 1);
        QVERIFY(ordered);
        // A callback that returns false at once must leave no rows and Shape::None.
        const Parsed stopped = MaterialImport::parse(text, [](qsizetype, qsizetype) { return false; });
        QVERIFY(stopped.rows.empty());
        QCOMPARE(stopped.shape, Shape::None);
    }

    // Case, runs of spaces and "_" do not make another material, in any script.
    void spellKey_data()
    {
        QTest::addColumn<QString>("spell");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "silver hair"
                               << "silver hair";
        QTest::newRow("case and underscore") << "  Silver_HAIR "
                                             << "silver hair";
        QTest::newRow("runs of blanks") << "a \t_\n b"
                                        << "a b";
        QTest::newRow("leading underscore") << "__a_b__"
                                            << "a b";
        // A spell of only blanks and underscores gives an empty key.
        QTest::newRow("only blanks") << " _ \t"
                                     << "";
        // Case folding also covers accented Latin and Greek capitals, not only ASCII.
        QTest::newRow("accented capitals") << fromUtf8("ÉCOLE Ça") << fromUtf8("école ça");
        QTest::newRow("ideographic space") << fromUtf8("銀髪\u3000ロング") << fromUtf8("銀髪 ロング");
        QTest::newRow("no-break space") << fromUtf8("a\u00a0B") << "a b";
        QTest::newRow("greek") << fromUtf8("ΣΟΦΙΑ") << fromUtf8("σοφια");
        // Symbols outside letters, such as emoji, stay unchanged.
        QTest::newRow("emoji kept") << fromUtf8("🐱 Cat") << fromUtf8("🐱 cat");
        // Brackets and weights stay in the key, so "(smile:1.2)" and "smile" have different keys.
        QTest::newRow("punctuation kept") << "(Smile:1.2), [X]"
                                          << "(smile:1.2), [x]";
    }
    void spellKey()
    {
        QFETCH(QString, spell);
        // QTEST fetches the "key" column itself and compares it with the result.
        QTEST(MaterialImport::spellKey(spell), "key");
    }

    // Each part is parsed as a prompt and rendered back with weightedSpell(). Nested or square
    // brackets collapse to one "(tag:weight)" group, and unweighted tags and lora tags come back
    // as written.
    void weightedSpell_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("canvas");
        QTest::newRow("plain") << "school uniform"
                               << "school uniform";
        QTest::newRow("weight") << "(silver hair:1.2)"
                                << "(silver hair:1.2)";
        QTest::newRow("nested") << "((smile))"
                                << "(smile:1.21)";
        QTest::newRow("weaker") << "[blurry]"
                                << "(blurry:0.91)";
        QTest::newRow("lora") << "<lora:style:0.8>"
                              << "<lora:style:0.8>";
    }
    void weightedSpell()
    {
        QFETCH(QString, part);
        QFETCH(QString, canvas);
        const Parsed parsed = MaterialImport::parse(part);
        // The part must yield exactly one row before front() is rendered.
        QCOMPARE(parsed.rows.size(), size_t(1));
        QCOMPARE(MaterialImport::weightedSpell(parsed.rows.front()), canvas);
    }

    // Registered entries make a row InLibrary. Labels-only entries may lend a label and colour but
    // leave the row New, as v[0] shows.
    void statuses()
    {
        Library library;
        library.addRegistered(
            Json::array({category("髪", 0xFF112233u, {{"銀髪", "silver hair"}, {"金髪", "blonde hair"}})}));
        // "偽銀髪" maps the same spell as registered "銀髪". Row 1 is expected to get "銀髪", so the
        // registered label wins.
        library.addLabelsOnly(
            Json::array({category("品質", 0xFF445566u, {{"傑作", "masterpiece"}, {"偽銀髪", "silver hair"}})}));
        // Row 3 differs from row 2 only by a doubled space, which the spell key collapses. The
        // 1001- and 1000-character spells pin the length limit.
        std::vector<Row> rows{
            {QString(), QStringLiteral("masterpiece"), QString()},
            {QString(), QStringLiteral("Silver_Hair"), QStringLiteral("1.2")},
            {QStringLiteral("制服"), QStringLiteral("school uniform"), QString()},
            {QStringLiteral("制服2"), QStringLiteral("school  uniform"), QString()},
            {QStringLiteral("空"), QString(), QString()},
            {QStringLiteral("長い"), QString(1001, QLatin1Char('a')), QString()},
            {QStringLiteral("ちょうど"), QString(1000, QLatin1Char('b')), QString()},
            {QString(), QStringLiteral("1girl"), QString()},
        };
        // fillLabels fills only empty labels. It matches by spell key ("Silver_Hair" finds "silver
        // hair"), keeps existing labels, and uses the spell itself when nothing matches ("1girl").
        fillLabels(rows, library);
        QCOMPARE(rows[0].label, QStringLiteral("傑作"));
        QCOMPARE(rows[1].label, QStringLiteral("銀髪"));
        QCOMPARE(rows[2].label, QStringLiteral("制服"));
        QCOMPARE(rows[4].label, QStringLiteral("空"));
        QCOMPARE(rows[7].label, QStringLiteral("1girl"));

        // classify returns one verdict per row, in row order.
        const std::vector<Verdict> v = classify(rows, library);
        QCOMPARE(v.size(), rows.size());
        QCOMPARE(v[0].status, Status::New); // only the built-in list knows it
        QCOMPARE(v[0].color, 0xFF445566u);
        QCOMPARE(v[1].status, Status::InLibrary);
        QCOMPARE(v[1].category, QStringLiteral("髪"));
        QCOMPARE(v[1].color, 0xFF112233u);
        QCOMPARE(v[2].status, Status::New);
        // sameAs holds the index of the earlier row with the same key.
        QCOMPARE(v[3].status, Status::Duplicate);
        QCOMPARE(v[3].sameAs, 2);
        QCOMPARE(v[4].status, Status::Empty);
        QVERIFY(v[4].refused());
        // 1001 characters is TooLong while 1000 is New, so the limit includes 1000.
        QCOMPARE(v[5].status, Status::TooLong);
        QVERIFY(v[5].refused());
        QCOMPARE(v[6].status, Status::New);
        QCOMPARE(v[7].status, Status::New);
        // Only New rows are checked by default; InLibrary and Duplicate rows start unchecked.
        QVERIFY(v[2].checkedByDefault());
        QVERIFY(!v[1].checkedByDefault());
        QVERIFY(!v[3].checkedByDefault());
    }
};

// Runs the test class without a GUI application. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestMaterialImport)
#include "test_material_import.moc"
