/*
 * Checks the library rules directly, with no controllers and no store. Each data function gives
 * rows of JSON texts, and its test parses them, runs one library function and compares the dumped
 * result as text, so the expected texts fix member order as well as values. The hide test checks
 * that hide takes out exactly the matching records and that withHidden puts them back at their old
 * indices. The built-in test checks that restoreBuiltIns adds what is missing once and adds
 * nothing on a second call.
 */
#include "core/controllers/library_rules.h"

#include "support/core/json_records.h"

#include <QtTest>

// The rules both controllers apply to the library: edits that keep every alias in step, and
// hiding that gives back exactly what was hidden.
class TestLibraryRules : public QObject {
    Q_OBJECT

private slots:
    // The expected texts show the order an edit keeps: members stay where the record had them, and
    // a member found only in the change, such as memo, goes at the end.
    void editKeepsAliasesInStep_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QString>("expected");
        // A work saved from the canvas carries both forms of its title and spell.
        QTest::newRow("canvas work: title and spell")
            << R"({"name":"古","spell":"old","memo":"メイン画面から保存","l":"古","v":"old"})"
            << R"({"l":"新","v":"new","memo":"m"})"
            << R"({"name":"新","spell":"new","memo":"m","l":"新","v":"new"})";
        // With only l in the change, name follows it, and spell keeps "old" because v is absent.
        QTest::newRow("canvas work: title only") << R"({"name":"古","spell":"old","l":"古","v":"old"})"
                                                 << R"({"l":"新"})"
                                                 << R"({"name":"新","spell":"old","l":"新","v":"old"})";
        QTest::newRow("canvas work: spell only") << R"({"name":"古","spell":"old","l":"古","v":"old"})"
                                                 << R"({"v":"new"})"
                                                 << R"({"name":"古","spell":"new","l":"古","v":"new"})";
        // title and content play the same part for l and v as name and spell do.
        QTest::newRow("title and content aliases") << R"({"title":"t","content":"c","l":"t","v":"c"})"
                                                   << R"({"l":"T","v":"C"})"
                                                   << R"({"title":"T","content":"C","l":"T","v":"C"})";
        // Only the aliases a record already has are written: a plain item stays plain.
        QTest::newRow("plain item") << R"({"l":"a","v":"b","isDefault":false})"
                                    << R"({"l":"c","v":"d"})"
                                    << R"({"l":"c","v":"d","isDefault":false})";
        // The sync also runs the other way: a change to name alone gives l the same value, "y".
        QTest::newRow("alias named in the change") << R"({"name":"x","l":"x"})"
                                                   << R"({"name":"y"})"
                                                   << R"({"name":"y","l":"y"})";
        // When the change gives l and name different values, neither overrides the other: name is
        // "z" and l is "y".
        QTest::newRow("both named, each as given") << R"({"name":"x","l":"x"})"
                                                   << R"({"l":"y","name":"z"})"
                                                   << R"({"name":"z","l":"y"})";
        QTest::newRow("other members untouched")
            << R"({"id":"p1","name":"n","spell":"s","colorValue":5,"l":"n","v":"s"})"
            << R"({"memo":"m"})"
            << R"({"id":"p1","name":"n","spell":"s","colorValue":5,"l":"n","v":"s","memo":"m"})";
        // A record that is not an object gives back just the changes.
        QTest::newRow("record not an object") << R"([1])"
                                              << R"({"l":"a"})"
                                              << R"({"l":"a"})";
    }
    void editKeepsAliasesInStep()
    {
        QFETCH(QString, record);
        QFETCH(QString, changes);
        QFETCH(QString, expected);
        // Both parse results are dereferenced, so every row must hold valid JSON.
        const Json edited = library::applyEdit(*json::parse(record), *json::parse(changes));
        QCOMPARE(json::dumpQ(edited), expected);
    }

    // Records holding "h" are the ones hidden, and "n" marks the shown ones.
    void hiddenRecordsComeBackInTheirPlaces_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("added"); // appended to the shown records while hidden
        QTest::addColumn<QString>("expected");
        QTest::newRow("none hidden") << R"([{"n":1},{"n":2}])" << QString() << R"([{"n":1},{"n":2}])";
        // A hidden record goes back to its index: what was added since comes after it.
        QTest::newRow("first and last") << R"([{"h":1},{"n":1},{"h":2}])"
                                        << R"({"n":2})"
                                        << R"([{"h":1},{"n":1},{"h":2},{"n":2}])";
        // With everything hidden the shown list is empty, and the record added then lands after
        // both hidden ones.
        QTest::newRow("all hidden") << R"([{"h":1},{"h":2}])"
                                    << R"({"n":1})"
                                    << R"([{"h":1},{"h":2},{"n":1}])";
        QTest::newRow("between") << R"([{"n":1},{"h":1},{"h":2},{"n":2}])" << QString()
                                 << R"([{"n":1},{"h":1},{"h":2},{"n":2}])";
    }
    void hiddenRecordsComeBackInTheirPlaces()
    {
        QFETCH(QString, list);
        QFETCH(QString, added);
        QFETCH(QString, expected);
        const Json parsed = *json::parse(list);
        library::JsonList records(parsed.begin(), parsed.end());
        library::Hidden hidden;
        // hide takes the records the predicate picks out of records and keeps them, with their
        // places, in hidden.
        library::hide(
            records, [](const Json& r) { return r.contains("h"); }, hidden);
        QVERIFY(std::none_of(records.begin(), records.end(), [](const Json& r) { return r.contains("h"); }));
        if (!added.isEmpty())
            records.push_back(*json::parse(added));
        QCOMPARE(dumpList(library::withHidden(records, hidden)), expected);
    }

    // The works list gives one built-in folder, "LoRA".
    void builtInsComeBackOnlyWhereNoneAre()
    {
        const Json initialWorks = Json{{"LoRA", Json::array({Json{{"name", "w"}, {"content", "c"}}})}};
        library::JsonList categories{record(R"({"name":"自作","items":[]})")};
        library::JsonList folders{record(R"({"name":"Mine","items":[]})")};
        // true means something was added: 14 built-in categories go in front of the user's "自作",
        // making 15, and "LoRA" lands before "Mine".
        QVERIFY(library::restoreBuiltIns(categories, folders, initialWorks));
        QCOMPARE(categories.size(), size_t(15));
        QCOMPARE(namesOf(categories).last(), QStringLiteral("自作"));
        QCOMPARE(namesOf(folders), QStringList({"LoRA", "Mine"}));
        QVERIFY(library::isBuiltIn(folders.front()));
        // A second time nothing is doubled.
        QVERIFY(!library::restoreBuiltIns(categories, folders, initialWorks));
        QCOMPARE(categories.size(), size_t(15));
    }
};

QTEST_GUILESS_MAIN(TestLibraryRules)
#include "test_library_rules.moc"
