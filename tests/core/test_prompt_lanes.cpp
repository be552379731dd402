/*
 * Exercises the split of the canvas into a positive and a negative lane through PuzzleController,
 * the library rules and PromptPiece records, each test working against an in-memory store opened
 * in init. A typical slot builds a controller on the fixture's store, calls initApp, seeds pieces
 * with fill and then checks lane order and the two prompt texts. Many slots then build a second
 * controller on the same store to show that the state was saved and reads back. Data-driven slots
 * pair a _data table with a body that takes its columns through QFETCH or QTEST. cleanup closes
 * the store and clears any clock source, so no test carries state into the next.
 */
#include "core/controllers/library_rules.h"
#include "core/controllers/puzzle_controller.h"
#include "core/data/prompt_library.h"
#include "core/utils/material_import.h"
#include "support/core/puzzle_helpers.h"
#include "support/core/store_helpers.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a helper piece and sets its lane flag, so that fill and addTag without a lane argument
// put it in the negative lane.
PiecePtr negativePiece(const QString& id)
{
    PiecePtr p = piece(id);
    p->isNegative = true;
    return p;
}

// The spells of a lane (the test pieces' spells are their ids, which reading prefixes).
QString laneOrder(const PuzzleController& c, bool negative)
{
    // Spells are joined with a bare comma, so an expected order such as "a,c,b" stays distinct
    // from the ", " separated prompt text; an empty lane gives an empty string.
    QStringList ids;
    for (const PiecePtr& p : c.lane(negative))
        ids << p->spell;
    return ids.join(QLatin1Char(','));
}

// Every spell of the built-in categories that hold negative material.
QSet<QString> builtInNegativeSpells()
{
    // Reads each item's "v" member as its spell, taking only the seeded categories that
    // isNegativeCategory accepts; the gacha test treats the result as a set of spells that must
    // never be drawn.
    QSet<QString> spells;
    for (const Json& category : library::seededCategories())
        if (library::isNegativeCategory(category))
            for (const Json& item : category["items"])
                spells.insert(json::qs(item["v"].get<std::string>()));
    return spells;
}

} // namespace

// The positive and negative lanes of the canvas, the negative categories, the gacha pool and the
// weights and edits of pieces.
class TestPromptLanes : public QObject, protected MemoryStoreFixture {
    Q_OBJECT

private slots:
    // A store that fails to open ends the test at once instead of letting every check fail later.
    void init() { QVERIFY(openStore()); }
    void cleanup()
    {
        closeStore();
        // Removes any clock source a test installed, so later tests see the default clock again.
        Clock::setSource(nullptr);
    }

    // The lane is stored only when negative, in every writer, and older records read as positive.
    void pieceRecord_data()
    {
        // Each row appends one isNegative member to an otherwise fixed record; only a JSON true
        // reads as negative, and null, text or a number all read as positive.
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("negative");
        QTest::newRow("absent") << "" << false;
        QTest::newRow("true") << R"(,"isNegative":true)" << true;
        QTest::newRow("false") << R"(,"isNegative":false)" << false;
        QTest::newRow("null") << R"(,"isNegative":null)" << false;
        QTest::newRow("text") << R"(,"isNegative":"yes")" << false;
        QTest::newRow("number") << R"(,"isNegative":1)" << false;
    }
    void pieceRecord()
    {
        QFETCH(QString, member);
        QFETCH(bool, negative);
        // The record is built by concatenation; for the "true" row the text is
        // {"id":"item_A_x","spell":"bad hands","isNegative":true}.
        const PromptPiece read = PromptPiece::fromJson(
            *json::parse(QStringLiteral(R"({"id":"item_A_x","spell":"bad hands")") + member + "}"));
        QCOMPARE(read.isNegative, negative);
        const QString text = read.toJsonText();
        // The hand-written text writer must equal the generic dump of toJson character for
        // character, so either can be used for saving.
        QCOMPARE(text, json::dumpQ(read.toJson()));
        // The member is written exactly when the piece is negative, so positive pieces keep the
        // shape of records that predate the lanes.
        QCOMPARE(text.contains("isNegative"), negative);
        // appendListEntry writes into an already open array; the brackets are added around it so
        // the result parses as a one-element array.
        QByteArray list = "[";
        read.appendListEntry(list);
        list += "]";
        const auto entries = json::parse(std::string_view(list.constData(), size_t(list.size())));
        QVERIFY(entries && entries->size() == 1);
        // The single entry is a JSON string whose content equals the piece's own text, so list
        // entries hold pieces as embedded text rather than as objects.
        QCOMPARE(json::qs((*entries)[0].get<std::string>()), text);
        // Reading the written text back must give a piece equal to the one read first, which
        // closes the round trip.
        QCOMPARE(PromptPiece::fromJson(*json::parse(text)), read);
    }

    // A boolean isNegative member decides on its own, even against the name; without one, only a
    // name that begins with the sign counts as negative, and a text flag does not turn a plain
    // name negative.
    void negativeCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("negative");
        QTest::newRow("built-in name") << R"({"name":"🚫品質・署名"})" << true;
        QTest::newRow("plain name") << R"({"name":"髪型"})" << false;
        QTest::newRow("flag over name") << R"({"name":"🚫品質・署名","isNegative":false})" << false;
        QTest::newRow("flag without the sign") << R"({"name":"避けたいもの","isNegative":true})" << true;
        QTest::newRow("flag not a boolean") << R"({"name":"髪型","isNegative":"true"})" << false;
        QTest::newRow("no name") << R"({})" << false;
        QTest::newRow("sign not first") << R"({"name":"x🚫"})" << false;
    }
    void negativeCategory()
    {
        QFETCH(QString, category);
        // QTEST compares the result with the row's "negative" column by its name.
        QTEST(library::isNegativeCategory(*json::parse(category)), "negative");
    }

    // The edit dialog writes the member only where the name alone would say otherwise.
    void negativeChange_data()
    {
        // The "changes" column is the expected JSON of the returned edit: empty when the name
        // already gives the wanted lane and no stale member remains, otherwise a single isNegative
        // member.
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<QString>("changes");
        QTest::newRow("plain stays plain") << R"({"name":"a"})"
                                           << "a" << false << "{}";
        QTest::newRow("sign stays negative") << R"({"name":"🚫a"})"
                                             << "🚫a" << true << "{}";
        QTest::newRow("plain made negative") << R"({"name":"a"})"
                                             << "a" << true << R"({"isNegative":true})";
        QTest::newRow("sign made positive") << R"({"name":"🚫a"})"
                                            << "🚫a" << false << R"({"isNegative":false})";
        QTest::newRow("renamed with the sign") << R"({"name":"a"})"
                                               << "🚫a" << true << "{}";
        QTest::newRow("member kept up to date") << R"({"name":"a","isNegative":true})"
                                                << "a" << false << R"({"isNegative":false})";
    }
    void negativeChange()
    {
        QFETCH(QString, category);
        QFETCH(QString, name);
        QFETCH(bool, negative);
        // The new name is passed apart from the category, so the rule judges the name as it will
        // be after the edit, as in the "renamed with the sign" row.
        const Json changes = library::negativeChange(*json::parse(category), name, negative);
        QTEST(json::dumpQ(changes), "changes");
        // Applies the returned changes and then the new name, as a saved edit would end up, and
        // checks that the result reads in the lane asked for.
        Json edited = library::applyEdit(*json::parse(category), changes);
        edited["name"] = name.toStdString();
        QCOMPARE(library::isNegativeCategory(edited), negative);
    }

    // A piece lands in its lane at a place of that lane; the prompts follow the lanes; both are
    // stored and read back.
    void lanesAndPrompts()
    {
        PuzzleController c(m_store);
        c.initApp();
        // fill seeds a, n1 and b; the lanes are ordered independently, so n1 takes no place in the
        // positive lane.
        fill(c, {piece("a"), negativePiece("n1"), piece("b")});
        // Index 0 with the lane argument true puts a piece whose own flag is positive at the start
        // of the negative lane: the argument, not the flag, picks the lane.
        c.addTag(piece("n0"), 0, true);
        // Index 1 counts within the positive lane only, so c lands between a and b although n1
        // sits between them in the fill order.
        c.addTag(piece("c"), 1);
        // An index past the lane's end, here 99, appends the piece instead of being refused.
        c.addTag(negativePiece("n2"), 99);
        QCOMPARE(laneOrder(c, false), QStringLiteral("a,c,b"));
        QCOMPARE(laneOrder(c, true), QStringLiteral("n0,n1,n2"));
        // Each prompt joins the spells of one lane with ", " in lane order.
        QCOMPARE(c.generatedPrompt(), QStringLiteral("a, c, b"));
        QCOMPARE(c.negativePrompt(), QStringLiteral("n0, n1, n2"));

        // A second controller on the same store sees both orders, so both lanes were saved.
        PuzzleController reread(m_store);
        reread.initApp();
        QCOMPARE(laneOrder(reread, false), QStringLiteral("a,c,b"));
        QCOMPARE(laneOrder(reread, true), QStringLiteral("n0,n1,n2"));
    }

    // A piece offered again by its tag or toy box chip keeps its own lane flag.
    void laneGoesOnACopyOfAToyBoxPiece()
    {
        PuzzleController c(m_store);
        c.initApp();
        const PiecePtr parked = piece("parked", false, "zz unknown");
        QVERIFY(c.dropIntoToyBox(parked));
        // No position and lane true: the piece parked in the toy box is offered to the negative
        // lane.
        c.addTag(parked, std::nullopt, true);
        QCOMPARE(c.lane(true).size(), 1);
        // The parked object keeps its positive flag and the lane holds a different object, so the
        // controller placed a copy with the lane set.
        QVERIFY(!parked->isNegative);
        QVERIFY(c.lane(true).first() != parked);
    }

    void moveToLane_data()
    {
        // The columns are the dragged id, the destination lane, a LanePlace stored as int for the
        // table, the anchor id used with "after", and the expected order of each lane.
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("positive");
        QTest::addColumn<QString>("negativeLane");
        using P = PuzzleController::LanePlace;
        // positive a, b, c; negative n1, n2; b and c selected
        QTest::newRow("one piece to the negative end") << "a" << true << int(P::end) << ""
                                                       << "b,c"
                                                       << "n1,n2,a";
        // b is selected, so dragging it carries the whole selection b,c, in their order, to the
        // start of the negative lane.
        QTest::newRow("selection to the negative start") << "b" << true << int(P::start) << ""
                                                         << "a"
                                                         << "b,c,n1,n2";
        // "after" puts the moving pieces directly behind the anchor n1 and ahead of n2.
        QTest::newRow("selection after a negative piece") << "c" << true << int(P::after) << "n1"
                                                          << "a"
                                                          << "n1,b,c,n2";
        // n2 is not selected, so it moves alone, and "start" puts it ahead of a.
        QTest::newRow("negative piece back to the front") << "n2" << false << int(P::start) << ""
                                                          << "n2,a,b,c"
                                                          << "n1";
        // An anchor from the other lane, an anchor that is itself moving, or an unknown dragged id
        // each leave both lanes as they were.
        QTest::newRow("after a piece of the other lane: nothing") << "a" << true << int(P::after) << "b"
                                                                  << "a,b,c"
                                                                  << "n1,n2";
        QTest::newRow("after a moving piece: nothing") << "b" << true << int(P::after) << "c"
                                                       << "a,b,c"
                                                       << "n1,n2";
        QTest::newRow("unknown piece: nothing") << "zz" << true << int(P::end) << ""
                                                << "a,b,c"
                                                << "n1,n2";
    }
    void moveToLane()
    {
        QFETCH(QString, dragged);
        QFETCH(bool, negative);
        QFETCH(int, place);
        QFETCH(QString, target);
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("a"), negativePiece("n1"), piece("b"), negativePiece("n2"), piece("c")});
        // Selecting b and c makes a drag of either one carry both.
        c.toggleSelection("b");
        c.toggleSelection("c");
        // LanePlace is rebuilt from the int column; the target is empty except in rows that use
        // "after".
        c.moveToLane(dragged, negative, PuzzleController::LanePlace(place), target);
        QTEST(laneOrder(c, false), "positive");
        QTEST(laneOrder(c, true), "negativeLane");
        // Only the negative lane is checked after re-reading, which shows the move was stored.
        PuzzleController reread(m_store);
        reread.initApp();
        QTEST(laneOrder(reread, true), "negativeLane");
    }

    // The roll draws only from positive categories, fills only the positive lane, and leaves the
    // negative lane as it was.
    void gachaDrawsOnlyPositiveMaterial()
    {
        const QSet<QString> negative = builtInNegativeSpells();
        // Requires a non-trivial set, so that the absence checks below have something to catch.
        QVERIFY(negative.size() > 10);
        PuzzleController c(m_store);
        c.initApp();
        // The second argument locks the piece; the roll keeps locked pieces in place.
        fill(c, {negativePiece("kept negative"), piece("locked", true)});
        // Fifteen pieces are asked for, and the size check shows the locked piece counts toward
        // them.
        c.updateGachaCount(15);
        // Three hundred seeds give many different draws; each must keep the locked piece first,
        // leave the negative lane untouched and draw no spell from a negative category.
        for (quint64 seed = 1; seed <= 300; ++seed) {
            c.setRandomSeed(seed);
            c.rollGacha();
            QCOMPARE(c.lane(false).size(), 15);
            QCOMPARE(laneOrder(c, true), QStringLiteral("kept negative"));
            QCOMPARE(c.lane(false).first()->id, QStringLiteral("locked"));
            for (const PiecePtr& p : c.lane(false))
                QVERIFY2(!negative.contains(p->spell), qPrintable(p->spell));
        }
    }

    // A user's category marked negative stays out of the pool; one unmarked despite its sign joins it.
    void gachaFollowsTheFlag()
    {
        // Replaces the user material with two one-item categories: one negative by its flag alone,
        // and one whose flag makes it positive despite its sign.
        m_store.setString(
            "A_material_data",
            QStringLiteral(R"([{"name":"mine","isNegative":true,"items":[{"l":"n","v":"neg"}]},)"
                           R"({"name":"🚫but positive","isNegative":false,"items":[{"l":"p","v":"pos"}]}])"));
        PuzzleController c(m_store);
        c.initApp();
        // Five pieces are asked for, but the pool holds a single positive item, so the prompt is
        // just "pos".
        c.updateGachaCount(5);
        c.rollGacha();
        QCOMPARE(c.generatedPrompt(), QStringLiteral("pos"));
        // The roll adds nothing to the negative lane.
        QCOMPARE(c.negativePrompt(), QString());
    }

    void weights()
    {
        PuzzleController c(m_store);
        c.initApp();
        // e has an empty spell, which shows as nothing between separators, hence the trailing ", "
        // in the prompts below.
        fill(c, {piece("a", false, "silver hair"), piece("b", false, "(red eyes:1.95)"), piece("e", false, "")});
        QSignalSpy spy(&c, &PuzzleController::changed);
        // Stepping all three: a goes from an implicit 1.0 to 1.1, b from 1.95 to 2.05, which is
        // capped at 2.0, and e is skipped; the batch emits a single changed signal.
        QVERIFY(c.stepWeight({"a", "b", "e"}, 0.1));
        QCOMPARE(c.generatedPrompt(), QStringLiteral("(silver hair:1.1), (red eyes:2.0), "));
        QCOMPARE(spy.count(), 1);
        // At the top of the range nothing moves and nothing is saved.
        QVERIFY(!c.stepWeight({"b"}, 0.1));
        QCOMPARE(spy.count(), 1);
        // setWeight reports whether anything changed, which is why the clamped and refused calls
        // return false.
        QVERIFY(c.setWeight("a", 1.3));
        QVERIFY(!c.setWeight("b", 9)); // clamped to the 2.0 it has
        QCOMPARE(c.generatedPrompt(), QStringLiteral("(silver hair:1.3), (red eyes:2.0), "));
        // A weight of 1.0 drops the wrapper and gives back the plain spell.
        QVERIFY(c.setWeight("a", 1.0));
        QCOMPARE(c.pieces().first()->spell, QStringLiteral("silver hair"));
        QVERIFY(!c.setWeight("zz", 1.2));
        QVERIFY(!c.setWeight("e", 1.2)); // an empty spell has nothing to weigh
        // Stored as shown.
        PuzzleController reread(m_store);
        reread.initApp();
        QCOMPARE(reread.generatedPrompt(), c.generatedPrompt());
    }

    void editPiece()
    {
        PuzzleController c(m_store);
        c.initApp();
        fill(c, {piece("a")});
        const PiecePtr before = c.pieces().first();
        // A spell of blanks only is refused.
        QVERIFY(!c.editPiece("a", "new", "   "));
        // An edit that changes neither name nor spell counts as no edit.
        QVERIFY(!c.editPiece("a", before->name, before->spell));
        QVERIFY(!c.editPiece("zz", "x", "y"));
        // After the refusals the same object is still first, so nothing was replaced.
        QCOMPARE(c.pieces().first(), before);
        // On success the piece is replaced by an edited copy that keeps its id, while the old
        // object stays as it was.
        QVERIFY(c.editPiece("a", "銀髪", "(silver hair:1.2)"));
        QCOMPARE(c.pieces().first()->name, QStringLiteral("銀髪"));
        QCOMPARE(c.pieces().first()->id, QStringLiteral("a"));
        QCOMPARE(before->spell, QStringLiteral("a")); // a copy was edited
        QCOMPARE(c.generatedPrompt(), QStringLiteral("(silver hair:1.2)"));
    }

    // A weighted spell counts as the material it weights; an unknown one is captured without it.
    void weightedSpellsAreKnown_data()
    {
        // "captured" lists the spells newly added to the toy box, joined with '|'; empty means the
        // spell was known as library material.
        QTest::addColumn<QString>("spell");
        QTest::addColumn<QString>("captured");
        QTest::newRow("library spell weighted") << "(masterpiece:1.2)"
                                                << "";
        QTest::newRow("library spell plain") << "masterpiece"
                                             << "";
        // The weight is stripped before capture, so "(zz unknown:1.4)" is captured as "zz
        // unknown".
        QTest::newRow("unknown weighted") << "(zz unknown:1.4)"
                                          << "zz unknown";
        // A weight that is not a number is no weight, so the whole text is treated as an unknown
        // spell.
        QTest::newRow("malformed weight is its own text") << "(masterpiece:abc)"
                                                          << "(masterpiece:abc)";
    }
    void weightedSpellsAreKnown()
    {
        QFETCH(QString, spell);
        PuzzleController c(m_store);
        c.initApp();
        // Records the toy box size, so that only entries added by the next addTag are collected.
        const qsizetype before = c.toyBox().size();
        c.addTag(piece("a", false, spell));
        QStringList captured;
        for (qsizetype i = before; i < c.toyBox().size(); ++i)
            captured << c.toyBox()[i]->spell;
        QTEST(captured.join('|'), "captured");
        // Once captured, the weighted spell is known and is not captured twice.
        c.addTag(piece("b", false, spell));
        QCOMPARE(c.toyBox().size(), before + captured.size());
    }

    // The prompt lab's check and work expansion know a weighted spell by the material it weights.
    void libraryFindsWeightedSpells()
    {
        // A one-category library built from registered JSON; find looks an item up by its spell
        // text.
        MaterialImport::Library library;
        library.addRegistered(
            *json::parse(QStringLiteral(R"([{"name":"髪型","color":1,"items":[{"l":"銀髪","v":"silver hair"}]}])")));
        // The weighted form resolves to the plain item and gives its label.
        const MaterialImport::Known* known = library.find(u"(silver hair:1.2)");
        QVERIFY(known);
        QCOMPARE(known->label, QStringLiteral("銀髪"));
        // A non-numeric weight matches nothing.
        QVERIFY(!library.find(u"(silver hair:abc)"));

        PuzzleController c(m_store);
        c.initApp();
        // The work's "v" text is split at commas into pieces; the weighted library spell keeps its
        // weight in the prompt.
        c.expandWorkWithCapture(*json::parse(QStringLiteral(R"({"v":"(masterpiece:1.2), smile"})")));
        QCOMPARE(c.generatedPrompt(), QStringLiteral("(masterpiece:1.2), smile"));
        // The piece's name is not the raw weighted text, so the spell was matched to library
        // material.
        QVERIFY(c.pieces().first()->name != QStringLiteral("(masterpiece:1.2)"));
    }

    // Saving keeps the negative lane in the work; expanding the work brings both lanes back.
    void workKeepsBothPrompts()
    {
        PuzzleController c(m_store);
        c.initApp();
        // The folder must exist before a work can be saved into it.
        QCOMPARE(c.createWorkFolder("Mine").status, PuzzleController::WorkSaveResult::Saved);
        fill(c, {piece("a", false, "(silver hair:1.3)"), negativePiece("bad hands"), piece("b", false, "smile")});
        int position = -1;
        // Finds the folder's index by name; the last match wins, and -1 remains if there is none.
        for (int i = 0; i < int(c.workFolders().size()); ++i)
            if (c.workFolders()[size_t(i)]["name"] == "Mine")
                position = i;
        // A saved work is appended to the folder's items, so the newest one is items.back().
        QCOMPARE(c.saveWork("both", position, "Mine").status, PuzzleController::WorkSaveResult::Saved);
        const Json& items = c.workFolders()[size_t(position)]["items"];
        const Json work = items.back();
        // "v" holds only the positive prompt; the negative lane is stored in its own "negative"
        // member.
        QCOMPARE(json::qs(work["v"].get<std::string>()), QStringLiteral("(silver hair:1.3), smile"));
        QCOMPARE(json::qs(work["negative"].get<std::string>()), QStringLiteral("bad hands"));

        // The canvas is cleared, so the expansion alone must bring back both lanes.
        c.executeAllClear();
        c.expandWorkWithCapture(work);
        QCOMPARE(c.generatedPrompt(), QStringLiteral("(silver hair:1.3), smile"));
        QCOMPARE(c.negativePrompt(), QStringLiteral("bad hands"));

        // Without a negative lane the work carries no such member.
        c.executeAllClear();
        fill(c, {piece("p")});
        QCOMPARE(c.saveWork("positive only", position, "Mine").status, PuzzleController::WorkSaveResult::Saved);
        // With an empty negative lane the saved work has no "negative" member at all.
        QVERIFY(!c.workFolders()[size_t(position)]["items"].back().contains("negative"));
    }
};

// Runs the slots without a GUI application; the moc include supplies the Q_OBJECT code for this
// file's class.
QTEST_GUILESS_MAIN(TestPromptLanes)
#include "test_prompt_lanes.moc"
