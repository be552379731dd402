/*
 * Tests the pure helpers in namespace deck: which slot groups each combine mode shows, the sector
 * definitions, the text joined from a group's slots and the summary of a saved set. Each _data
 * method builds rows and its partner fetches one row at a time and compares. describe flattens a
 * Group into one line, so a mode's whole group list compares as a string list. slotsOf turns JSON
 * texts into controller slots, so rows can be written as plain strings.
 */
#include "core/controllers/atelier_deck.h"

#include <QTest>

#include <algorithm>

// QTest::addColumn and QFETCH can carry deck::CombineMode only once it is a registered metatype.
Q_DECLARE_METATYPE(deck::CombineMode)

namespace {

// A group in one line: title, slots, colour, share, form and action.
QString describe(const deck::Group& group)
{
    QStringList slotTexts;
    for (int slot : group.slotIndexes)
        slotTexts << QString::number(slot);
    // The colour is printed in base 16, so expected rows read like #ff2196f3, and the share
    // follows an x, as in x2.
    return QStringLiteral("%1 [%2] #%3 x%4 %5 %6")
        .arg(group.title, slotTexts.join(QLatin1Char(',')), QString::number(group.color, 16),
             QString::number(group.share), group.merged ? QStringLiteral("merged") : QStringLiteral("sector"),
             group.action == deck::Action::dispatch ? QStringLiteral("dispatch") : QStringLiteral("copy"));
}

// Slots from JSON texts in slot order; "" leaves a slot empty.
AtelierController::Slots slotsOf(const QStringList& texts)
{
    AtelierController::Slots studioSlots;
    // Texts past kSlotCount are ignored, and slots past the end of a shorter list keep their
    // default value.
    for (int i = 0; i < static_cast<int>(texts.size()) && i < AtelierController::kSlotCount; ++i) {
        if (!texts[i].isEmpty())
            studioSlots[static_cast<size_t>(i)] = json::parse(texts[i]);
    }
    return studioSlots;
}

} // namespace

class TestAtelierDeck : public QObject {
    Q_OBJECT

private slots:
    // One row per mode. single shows three two-slot sectors, ab merges the first four slots with
    // share 2, bc merges the last four, and all merges every slot into one group whose action is
    // dispatch.
    void groupsOfEachMode_data()
    {
        QTest::addColumn<deck::CombineMode>("mode");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("single") << deck::CombineMode::single
                                << QStringList{QStringLiteral("PRIME [0,1] #ff2196f3 x1 sector copy"),
                                               QStringLiteral("DECOR [2,3] #ff009688 x1 sector copy"),
                                               QStringLiteral("LIMIT [4,5] #ffff5252 x1 sector copy")};
        QTest::newRow("ab") << deck::CombineMode::ab
                            << QStringList{QStringLiteral("POSITIVE ALLIANCE [0,1,2,3] #ff2196f3 x2 merged copy"),
                                           QStringLiteral("LIMIT [4,5] #ffff5252 x1 sector copy")};
        QTest::newRow("bc") << deck::CombineMode::bc
                            << QStringList{QStringLiteral("PRIME [0,1] #ff2196f3 x1 sector copy"),
                                           QStringLiteral("NUANCE ADJUST [2,3,4,5] #ff009688 x2 merged copy")};
        QTest::newRow("all") << deck::CombineMode::all
                             << QStringList{QStringLiteral("ULTIMATE ALL [0,1,2,3,4,5] #ffff9800 x1 merged dispatch")};
    }
    void groupsOfEachMode()
    {
        QFETCH(deck::CombineMode, mode);
        QFETCH(QStringList, expected);
        QStringList described;
        QList<int> covered;
        for (const deck::Group& group : deck::groups(mode)) {
            described << describe(group);
            // Collects the slot indexes of every group, so the check below can see gaps and
            // repeats across groups.
            covered.append(QList<int>(group.slotIndexes.begin(), group.slotIndexes.end()));
        }
        QCOMPARE(described, expected);
        // Every mode shows each sector slot exactly once.
        std::sort(covered.begin(), covered.end());
        // After sorting, the list must be exactly 0 to 5, so no slot is missing or shown by two
        // groups.
        QCOMPARE(covered, (QList<int>{0, 1, 2, 3, 4, 5}));
    }

    // Six sectors must come in slot order, each written as label/icon/role.
    void sectorsInSlotOrder()
    {
        QStringList described;
        for (const SectorDefinition& sector : deck::sectorDefinitions())
            described << sector.l + QLatin1Char('/') + sector.icon + QLatin1Char('/') + sector.role;
        QCOMPARE(described,
                 (QStringList{QStringLiteral("プライム/star/prime"), QStringLiteral("セカンド/auto_awesome/second"),
                              QStringLiteral("ブリッジ/layers/bridge"), QStringLiteral("ディテール/flare/detail"),
                              QStringLiteral("リミット/block/limit"), QStringLiteral("トレース/grain/trace")}));
    }

    // Only the listed indexes are read, in the listed order. v wins over spell, and a null v falls
    // back to spell. Numbers become text, and indexes outside the slots are skipped.
    void joinedText_data()
    {
        QTest::addColumn<QStringList>("slotRecords");
        QTest::addColumn<QList<int>>("slotIndexes");
        QTest::addColumn<QString>("expected");
        const QList<int> prime{0, 1};
        QTest::newRow("one filled, one empty")
            << QStringList{QStringLiteral(R"({"l":"A","v":"a"})"), QString()} << prime << QStringLiteral("a");
        QTest::newRow("both filled") << QStringList{QStringLiteral(R"({"v":"a"})"), QStringLiteral(R"({"v":"b"})")}
                                     << prime << QStringLiteral("a, b");
        QTest::newRow("all empty") << QStringList{} << prime << QString();
        QTest::newRow("only the group's slots")
            << QStringList{QString(), QString(), QStringLiteral(R"({"v":"elsewhere"})")} << prime << QString();
        QTest::newRow("v before spell") << QStringList{QStringLiteral(R"({"v":"x","spell":"y"})"),
                                                       QStringLiteral(R"({"spell":"z"})")}
                                        << prime << QStringLiteral("x, z");
        QTest::newRow("null v reads spell")
            << QStringList{QStringLiteral(R"({"v":null,"spell":"s"})")} << QList<int>{0} << QStringLiteral("s");
        QTest::newRow("number as text") << QStringList{QStringLiteral(R"({"v":5})")} << QList<int>{0}
                                        << QStringLiteral("5");
        // Indexes 2 to 5 read "b", then nothing for the empty slot 3, then "" for slot 4, which is
        // filled but has no text, then "t", giving "b, , t".
        QTest::newRow("filled without text keeps its place")
            << QStringList{QStringLiteral(R"({"v":"p"})"),        QString(),
                           QStringLiteral(R"({"v":"b"})"),        QString(),
                           QStringLiteral(R"({"l":"no spell"})"), QStringLiteral(R"({"v":"t"})")}
            << QList<int>{2, 3, 4, 5} << QStringLiteral("b, , t");
        // With only one filled slot and that slot textless, the result is empty rather than a bare
        // separator.
        QTest::newRow("a lone filled slot without text")
            << QStringList{QStringLiteral(R"({"l":"no spell"})")} << prime << QString();
        QTest::newRow("in the group's order")
            << QStringList{QStringLiteral(R"({"v":"a"})"), QStringLiteral(R"({"v":"b"})")} << QList<int>{1, 0}
            << QStringLiteral("b, a");
        // Indexes -1, 7 and 99 are skipped without failing, so only slot 0 contributes "a".
        QTest::newRow("indexes outside the slots")
            << QStringList{QStringLiteral(R"({"v":"a"})")} << QList<int>{-1, 0, 7, 99} << QStringLiteral("a");
    }
    void joinedText()
    {
        QFETCH(QStringList, slotRecords);
        QFETCH(QList<int>, slotIndexes);
        QFETCH(QString, expected);
        // joinedText takes a std::vector, so the row's QList is copied into one.
        const std::vector<int> indexes(slotIndexes.begin(), slotIndexes.end());
        QCOMPARE(deck::joinedText(slotsOf(slotRecords), indexes), expected);
    }

    // Labels l of the array's records are joined with ", " and nulls are skipped. An unlabelled
    // record keeps an empty place beside labelled ones. An empty, all-null, non-JSON or non-array
    // set gives "(空)".
    void setSummary_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("expected");
        QTest::newRow("labels") << QStringLiteral(R"([{"l":"新"},{"l":"二"},null,null,null,null,null])")
                                << QStringLiteral("新, 二");
        QTest::newRow("nulls between") << QStringLiteral(R"([{"l":"A"},null,{"l":"C"}])") << QStringLiteral("A, C");
        QTest::newRow("all null") << QStringLiteral("[null,null,null,null,null,null,null]") << QStringLiteral("(空)");
        QTest::newRow("empty array") << QStringLiteral("[]") << QStringLiteral("(空)");
        QTest::newRow("single without label") << QStringLiteral(R"([{"v":"no label"},null])") << QStringLiteral("(空)");
        QTest::newRow("unlabelled keeps its place")
            << QStringLiteral(R"([{"v":"x"},{"l":"B"}])") << QStringLiteral(", B");
        QTest::newRow("number label") << QStringLiteral(R"([{"l":5}])") << QStringLiteral("5");
        QTest::newRow("not JSON") << QStringLiteral("not a set") << QStringLiteral("(空)");
        QTest::newRow("empty text") << QString() << QStringLiteral("(空)");
        QTest::newRow("not an array") << QStringLiteral(R"({"l":"A"})") << QStringLiteral("(空)");
    }
    void setSummary()
    {
        QFETCH(QString, set);
        QFETCH(QString, expected);
        QCOMPARE(deck::setSummary(set), expected);
    }
};

// Runs the test class without a GUI application; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestAtelierDeck)
#include "test_atelier_deck.moc"
