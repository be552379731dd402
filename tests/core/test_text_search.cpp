/*
 * Checks TextSearch's folding and matching rules and SearchIndex's lookups against each other. One
 * data table drives both the one-off TextSearch::matches call and an index that holds the tested
 * entry between two unrelated neighbours, so both paths must agree on every row. The fold rows pin
 * the case, width and kana normalisation on their own. The last test covers result order, an entry
 * that matches more than once, narrowing with findAmong, and empty results.
 */
#include "core/utils/text_search.h"

#include <QtTest>

#include <vector>

class TestTextSearch : public QObject {
    Q_OBJECT

private slots:
    // One table for the matching rules: the index and the one-off check must agree on each row.
    void matching_data()
    {
        // Each row pairs one entry's label and spell with a query and says whether that entry
        // should match.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("spell");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("match");
        QTest::newRow("case, in the spell") << "銀"
                                            << "Silver Hair"
                                            << "silver h" << true;
        QTest::newRow("case, query upper") << "girl"
                                           << "girl"
                                           << "GIRL" << true;
        QTest::newRow("hiragana query, katakana label") << "ロングヘアー"
                                                        << "long hair"
                                                        << "ろんぐ" << true;
        QTest::newRow("katakana query, hiragana label") << "さくら"
                                                        << "sakura"
                                                        << "サクラ" << true;
        QTest::newRow("half-width katakana query") << "ロングヘアー"
                                                   << "long hair"
                                                   << "ﾛﾝｸﾞ" << true;
        QTest::newRow("full-width latin query") << "学生服"
                                                << "school uniform"
                                                << "ＵＮＩＦＯＲＭ" << true;
        // The spell is empty here, so the match can only come from folding the full-width label.
        QTest::newRow("full-width digits in the label") << "ｖ２"
                                                        << ""
                                                        << "V2" << true;
        QTest::newRow("label only") << "笑顔"
                                    << "smiling"
                                    << "笑" << true;
        QTest::newRow("spell only") << "笑顔"
                                    << "smiling"
                                    << "smil" << true;
        // The two terms are separated by an ideographic space, so term splitting must treat it
        // like an ASCII space.
        QTest::newRow("two terms, one per field") << "公園"
                                                  << "park"
                                                  << "公園　park" << true;
        // Every term must match: one absent term rejects the entry even though the other term is
        // found.
        QTest::newRow("two terms, one missing") << "公園"
                                                << "park"
                                                << "公園 beach" << false;
        QTest::newRow("no match") << "傑作"
                                  << "masterpiece"
                                  << "quality" << false;
        // Label and spell are searched separately, so "bc", which only spans their join, is not
        // found.
        QTest::newRow("not across label and spell") << "ab"
                                                    << "cd"
                                                    << "bc" << false;
        // A query of spaces only yields no terms and so matches no entry.
        QTest::newRow("blank query matches nothing") << "傑作"
                                                     << "masterpiece"
                                                     << "   " << false;
        // Folding keeps the voicing mark, so ガ and か stay distinct.
        QTest::newRow("voiced kana stay voiced") << "ガール"
                                                 << "girl"
                                                 << "かーる" << false;
    }
    void matching()
    {
        QFETCH(QString, label);
        QFETCH(QString, spell);
        QFETCH(QString, query);
        QFETCH(bool, match);
        QCOMPARE(TextSearch::matches(TextSearch::terms(query), label, spell), match);
        // The tested entry sits at index 1 between two unrelated entries, so a match must return
        // exactly {1} and neither neighbour may leak in.
        SearchIndex index;
        index.add(u"other", u"entry");
        index.add(label, spell);
        index.add(u"last", u"one");
        const std::vector<int> found = index.find(query);
        QCOMPARE(found == std::vector<int>{1}, match);
        // On a non-match, index 1 must be absent from the result whatever the neighbours do.
        if (!match)
            QVERIFY(std::find(found.begin(), found.end(), 1) == found.end());
        // Narrowing over all three indices must give the same vector as the full find.
        QCOMPARE(index.findAmong(query, {0, 1, 2}), found);
    }

    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ascii") << "Silver HAIR"
                               << "silver hair";
        QTest::newRow("hiragana") << "さくら"
                                  << "サクラ";
        QTest::newRow("half-width katakana") << "ｻｸﾗ"
                                             << "サクラ";
        QTest::newRow("full-width latin") << "Ｓｉｌｖｅｒ"
                                          << "silver";
        // Characters outside the folded ranges pass through unchanged.
        QTest::newRow("kanji unchanged") << "銀髪"
                                         << "銀髪";
    }
    void fold()
    {
        QFETCH(QString, text);
        // QTEST compares against this row's "folded" column by name.
        QTEST(TextSearch::fold(text), "folded");
    }

    void matchesInEntryOrderOncePerEntry()
    {
        SearchIndex index;
        // Entry 0 contains hair three times yet must appear once; entry 2 matches only through its
        // spell and entry 3 only through case folding.
        index.add(u"hair", u"hair hair");
        index.add(u"x", u"y");
        index.add(u"ヘアー", u"long hair");
        index.add(u"Hair", u"");
        // Results come back in the order the entries were added.
        QCOMPARE(index.find(u"hair"), (std::vector<int>{0, 2, 3}));
        // Narrowing the previous matches gives what a full search gives.
        QCOMPARE(index.findAmong(u"long", index.find(u"hair")), index.find(u"long hair"));
        // No match and an empty index both give an empty vector.
        QCOMPARE(index.find(u"zzz"), std::vector<int>{});
        SearchIndex empty;
        QCOMPARE(empty.find(u"a"), std::vector<int>{});
    }
};

QTEST_GUILESS_MAIN(TestTextSearch)
#include "test_text_search.moc"
