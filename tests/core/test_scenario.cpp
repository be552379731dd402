/*
 * Checks the story and quest tables that ScenarioMaster and QuestData expose, row by row. kMarked
 * lists each step that differs from a plain line at the top, with its expected fields. markedSteps
 * checks each listed step field by field, and otherStepsArePlain checks that every unlisted step
 * keeps every default, so kMarked and the scenario data must change together. forEachStep walks
 * every chapter that ScenarioMaster::chapters() holds, and several checks over it also pin totals
 * such as hint and portrait counts. The quest slots pin each quest's texts and targets and check
 * that an unknown id falls back to the first quest.
 */
#include "core/data/scenario.h"
#include "core/models/quest_definition.h"

#include <QTest>

#include <set>
#include <utility>

using namespace std::chrono_literals;

namespace {

// Everything that sets a step apart from a plain line at the top.
struct Marked {
    // Chapter number as ScenarioMaster::getSteps takes it.
    int chapter;
    // Index into that chapter's steps, which idsArePositions also proves is the step's id.
    int step;
    Speaker speaker;
    DialoguePosition position = DialoguePosition::top;
    // Paired with quotaCount. Most quota rows leave the count at 0, and chapter 1 step 57 is the
    // only row here that asks for 1.
    QuotaType quota = QuotaType::none;
    int quotaCount = 0;
    bool emphasis = false;
    // Null means the step must have no sound; otherwise step.sound must equal this path after
    // UTF-8 conversion.
    const char* sound = nullptr;
    // Zero means step.duration must be empty; any positive value must match exactly.
    std::chrono::milliseconds duration = 0ms;
    // True means step.floor must hold AppFloor::studio; false means it must be empty.
    bool studioFloor = false;
    bool sceneChange = false;
    EffectType effect = EffectType::none;
    const char* line = nullptr;     // the exact line, where it is fixed
    const char* mentions = nullptr; // a word the line must contain
};

// Sound path shared by the chime rows; it is compared as an exact string, so a renamed file must
// change here too.
const char* const kChime = "audio/se/se_chime_02.mp3";
// Shorthands that keep the table rows short.
constexpr auto kCenter = DialoguePosition::center;
constexpr auto kBottom = DialoguePosition::bottom;

// clang-format off
const Marked kMarked[] = {
    {.chapter = 1, .step = 0, .speaker = Speaker::title, .position = kCenter, .emphasis = true, .duration = 2s, .line = "AIはじめました。"},
    {.chapter = 1, .step = 1, .speaker = Speaker::others, .position = kCenter, .emphasis = true, .sound = kChime, .duration = 2s, .studioFloor = true, .sceneChange = true, .line = "カランカラン..."},
    {.chapter = 1, .step = 17, .speaker = Speaker::others, .position = kCenter, .emphasis = true, .sound = "audio/se/se_dressup_01.wav", .duration = 5s, .sceneChange = true, .line = "（作業着に着替えています……）"},
    {.chapter = 1, .step = 29, .speaker = Speaker::mirka, .position = kBottom, .quota = QuotaType::openSlotA, .mentions = "キャラ"},
    {.chapter = 1, .step = 30, .speaker = Speaker::mirka, .quota = QuotaType::selectItemA},
    {.chapter = 1, .step = 31, .speaker = Speaker::mirka, .position = kBottom, .quota = QuotaType::openSlotB, .mentions = "画風"},
    {.chapter = 1, .step = 32, .speaker = Speaker::mirka, .quota = QuotaType::selectItemB},
    {.chapter = 1, .step = 33, .speaker = Speaker::mirka, .position = kBottom, .quota = QuotaType::openSlotC, .mentions = "ポーズ"},
    {.chapter = 1, .step = 34, .speaker = Speaker::mirka, .quota = QuotaType::selectItemC},
    {.chapter = 1, .step = 35, .speaker = Speaker::mirka, .position = kBottom, .quota = QuotaType::openSlotD, .mentions = "衣装"},
    {.chapter = 1, .step = 36, .speaker = Speaker::mirka, .quota = QuotaType::selectItemD},
    {.chapter = 1, .step = 37, .speaker = Speaker::mirka, .position = kBottom, .quota = QuotaType::openSlotE, .mentions = "背景"},
    {.chapter = 1, .step = 38, .speaker = Speaker::mirka, .quota = QuotaType::selectItemE},
    {.chapter = 1, .step = 39, .speaker = Speaker::mirka, .position = kBottom, .quota = QuotaType::openSlotF, .mentions = "ガード"},
    {.chapter = 1, .step = 40, .speaker = Speaker::mirka, .quota = QuotaType::selectItemF},
    {.chapter = 1, .step = 57, .speaker = Speaker::mirka, .quota = QuotaType::generatePrompt, .quotaCount = 1},
    {.chapter = 2, .step = 0, .speaker = Speaker::title, .position = kCenter, .emphasis = true, .duration = 2s, .line = "お疲れさまでした。"},
    {.chapter = 2, .step = 4, .speaker = Speaker::others, .position = kCenter, .emphasis = true, .sound = kChime, .duration = 2s, .line = "カランカラン..."},
    {.chapter = 2, .step = 5, .speaker = Speaker::mirka, .position = kCenter, .emphasis = true},
    {.chapter = 2, .step = 6, .speaker = Speaker::rowen, .position = kCenter, .emphasis = true},
    {.chapter = 2, .step = 15, .speaker = Speaker::mirka, .position = kBottom},
    {.chapter = 2, .step = 16, .speaker = Speaker::mirka, .position = kBottom, .quota = QuotaType::openStoryMap},
    {.chapter = 2, .step = 20, .speaker = Speaker::mirka, .quota = QuotaType::closeStoryMap},
    {.chapter = 2, .step = 25, .speaker = Speaker::others, .position = kCenter, .emphasis = true, .sound = kChime, .duration = 2s, .line = "カランカラン..."},
    {.chapter = 2, .step = 26, .speaker = Speaker::rowen, .position = kCenter, .emphasis = true, .line = "明日も頑張るぞ！"},
    {.chapter = 3, .step = 0, .speaker = Speaker::title, .position = kCenter, .emphasis = true, .duration = 2s, .line = "外出"},
    {.chapter = 3, .step = 1, .speaker = Speaker::others, .position = kCenter, .emphasis = true, .sound = kChime, .duration = 2s},
    {.chapter = 3, .step = 46, .speaker = Speaker::mirka, .quota = QuotaType::openSettings},
    {.chapter = 3, .step = 47, .speaker = Speaker::mirka, .quota = QuotaType::expandGate2},
    {.chapter = 3, .step = 48, .speaker = Speaker::mirka, .quota = QuotaType::openPresetPicker},
    {.chapter = 3, .step = 49, .speaker = Speaker::mirka, .quota = QuotaType::selectGemini},
    {.chapter = 3, .step = 50, .speaker = Speaker::mirka, .quota = QuotaType::saveGateSettings},
    {.chapter = 3, .step = 51, .speaker = Speaker::mirka, .quota = QuotaType::selectGate2Main},
    {.chapter = 3, .step = 56, .speaker = Speaker::mirka, .quota = QuotaType::openHistory},
    {.chapter = 3, .step = 57, .speaker = Speaker::mirka, .position = kBottom, .quota = QuotaType::selectHistoryItem},
    {.chapter = 3, .step = 61, .speaker = Speaker::mirka, .quota = QuotaType::generatePrompt},
    {.chapter = 4, .step = 0, .speaker = Speaker::title, .position = kCenter, .emphasis = true, .duration = 2s, .line = "ささやき水晶"},
    {.chapter = 4, .step = 29, .speaker = Speaker::system, .position = kCenter, .effect = EffectType::shout, .line = "あ”！！"},
    {.chapter = 4, .step = 33, .speaker = Speaker::others, .position = kCenter, .line = "ささやき水晶を手に入れた"},
    {.chapter = 4, .step = 41, .speaker = Speaker::mirka, .quota = QuotaType::swipeMirkaOption, .effect = EffectType::guideSwipeMirka, .line = "画面の右端を左にスワイプしてみて"},
    {.chapter = 4, .step = 42, .speaker = Speaker::mirka, .position = kBottom},
    {.chapter = 4, .step = 43, .speaker = Speaker::mirka, .position = kBottom},
    {.chapter = 4, .step = 44, .speaker = Speaker::mirka, .position = kBottom},
    {.chapter = 4, .step = 45, .speaker = Speaker::mirka, .position = kBottom, .quota = QuotaType::openManual},
};
// clang-format on

QString u(const char* text)
{
    // Source literals are UTF-8 bytes, so they are decoded as UTF-8 rather than Latin-1, which
    // would mangle the Japanese text.
    return QString::fromUtf8(text);
}

// Linear search of kMarked for a chapter and step pair. A step listed twice still answers true, so
// duplicate rows are not caught here.
bool isMarked(int chapter, int step)
{
    for (const Marked& m : kMarked) {
        if (m.chapter == chapter && m.step == step)
            return true;
    }
    return false;
}

// Calls f(chapter, step) for every step of every chapter held by ScenarioMaster::chapters(), not
// just chapters 1 to 4.
template <typename F> void forEachStep(F f)
{
    for (const auto& [chapter, steps] : ScenarioMaster::chapters()) {
        for (const StoryStep& step : steps)
            f(chapter, step);
    }
}

} // namespace

// QtTest suite; each slot below runs as one test, and a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestScenario : public QObject {
    Q_OBJECT
private slots:
    void stepCounts_data();
    void stepCounts();
    void idsArePositions();
    void everyStepHasOneLineAndTheDefaultFace();
    void titleCardsAndLastSteps_data();
    void titleCardsAndLastSteps();
    void markedSteps_data();
    void markedSteps();
    void otherStepsArePlain();
    void quotedRows_data();
    void quotedRows();
    void hints();
    void captionsNameTheSpeakerAfterChapterOne();
    void ownerShownOnOrdinaryLinesOnly();
    void quests_data();
    void quests();
    void unknownQuestGivesTheFirst_data();
    void unknownQuestGivesTheFirst();
};

void TestScenario::stepCounts_data()
{
    QTest::addColumn<int>("chapter");
    QTest::addColumn<int>("count");
    // Exact step counts per chapter; markedSteps and the hint checks index into these ranges, so
    // adding or removing a step shifts those expectations.
    QTest::newRow("1") << 1 << 62;
    QTest::newRow("2") << 2 << 27;
    QTest::newRow("3") << 3 << 68;
    QTest::newRow("4") << 4 << 50;
    // Chapters outside 1 to 4 give an empty list rather than failing.
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("5") << 5 << 0;
    QTest::newRow("-1") << -1 << 0;
}

void TestScenario::stepCounts()
{
    QFETCH(int, chapter);
    QFETCH(int, count);
    // Cast to int so both sides of QCOMPARE have the same type as the column.
    QCOMPARE(int(ScenarioMaster::getSteps(chapter).size()), count);
}

void TestScenario::idsArePositions()
{
    // Only the four real chapters are walked.
    for (int chapter = 1; chapter <= 4; ++chapter) {
        const auto& steps = ScenarioMaster::getSteps(chapter);
        for (size_t i = 0; i < steps.size(); ++i)
            QCOMPARE(steps[i].id, int(i));
    }
}

void TestScenario::everyStepHasOneLineAndTheDefaultFace()
{
    forEachStep([](int, const StoryStep& step) {
        // Every step holds exactly one entry in lines; text spanning two rows is one entry with an
        // embedded newline, as chapter 3's last line shows.
        QCOMPARE(step.lines.size(), 1);
        QVERIFY(!step.lines.front().isEmpty());
        // Every step uses the default face.
        QVERIFY(step.expression == Expression::defaultFace);
    });
}

void TestScenario::titleCardsAndLastSteps_data()
{
    QTest::addColumn<int>("chapter");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("lastLine");
    // Each row gives the chapter, the caption of its first step, that step's single line and the
    // last step's single line, all compared exactly.
    QTest::newRow("1") << 1 << u("第1章") << u("AIはじめました。") << u("はい！");
    QTest::newRow("2") << 2 << u("第2章") << u("お疲れさまでした。") << u("明日も頑張るぞ！");
    QTest::newRow("3") << 3 << u("第3話") << u("外出") << u("わかりました\n練習あるのみですね");
    QTest::newRow("4") << 4 << u("第4章") << u("ささやき水晶") << u("わかりました。");
}

void TestScenario::titleCardsAndLastSteps()
{
    QFETCH(int, chapter);
    QFETCH(QString, label);
    QFETCH(QString, title);
    QFETCH(QString, lastLine);
    const auto& steps = ScenarioMaster::getSteps(chapter);
    // Every chapter opens with a title card whose caption is the label and whose only line is the
    // title.
    QVERIFY(steps.front().speaker == Speaker::title);
    QCOMPARE(steps.front().caption, label);
    QCOMPARE(steps.front().lines, QStringList{title});
    // Every chapter ends on a rowen line.
    QVERIFY(steps.back().speaker == Speaker::rowen);
    QCOMPARE(steps.back().lines, QStringList{lastLine});
    // Starts at 1 so the opening card is the only title step in a chapter.
    for (size_t i = 1; i < steps.size(); ++i)
        QVERIFY(steps[i].speaker != Speaker::title);
}

void TestScenario::markedSteps_data()
{
    QTest::addColumn<int>("row");
    // The row index is the only column; markedSteps reads the whole struct from kMarked, and the
    // row name shows chapter and step on failure.
    for (int i = 0; i < int(std::size(kMarked)); ++i)
        QTest::addRow("chapter %d step %d", kMarked[i].chapter, kMarked[i].step) << i;
}

void TestScenario::markedSteps()
{
    QFETCH(int, row);
    const Marked& m = kMarked[row];
    // at() throws if a kMarked step lies past the end of its chapter, which fails the test instead
    // of reading out of range.
    const StoryStep& step = ScenarioMaster::getSteps(m.chapter).at(size_t(m.step));
    QVERIFY(step.speaker == m.speaker);
    QVERIFY(step.position == m.position);
    QVERIFY(step.quotaType == m.quota);
    QCOMPARE(step.quotaCount, m.quotaCount);
    QCOMPARE(step.emphasis, m.emphasis);
    // A null sound expects an empty optional; otherwise the decoded path.
    QCOMPARE(step.sound, m.sound ? std::optional<QString>(u(m.sound)) : std::nullopt);
    // A zero duration expects an empty optional.
    QCOMPARE(step.duration, m.duration > 0ms ? std::optional(m.duration) : std::nullopt);
    // Only the studio floor is ever expected; a false flag expects no floor.
    QCOMPARE(step.floor, m.studioFloor ? std::optional(AppFloor::studio) : std::nullopt);
    QCOMPARE(step.sceneChange, m.sceneChange);
    QVERIFY(step.effect == m.effect);
    // The line is compared only where the row fixes it.
    if (m.line)
        QCOMPARE(step.lines, QStringList{u(m.line)});
    // Where only a word is fixed, the failure message prints the actual line.
    if (m.mentions)
        QVERIFY2(step.lines.front().contains(u(m.mentions)), qPrintable(step.lines.front()));
}

void TestScenario::otherStepsArePlain()
{
    forEachStep([](int chapter, const StoryStep& step) {
        // Marked steps are covered field by field in markedSteps.
        if (isMarked(chapter, step.id))
            return;
        // Failure label such as 3/12, giving chapter and step id.
        const QByteArray where = QByteArray::number(chapter) + "/" + QByteArray::number(step.id);
        QVERIFY2(step.quotaType == QuotaType::none && step.quotaCount == 0, where);
        QVERIFY2(step.position == DialoguePosition::top, where);
        QVERIFY2(!step.emphasis && !step.sceneChange, where);
        // Sound, duration and floor are optionals; all three must be empty.
        QVERIFY2(!step.sound && !step.duration && !step.floor, where);
        QVERIFY2(step.effect == EffectType::none, where);
    });
}

void TestScenario::quotedRows_data()
{
    QTest::addColumn<int>("chapter");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("speaker");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("showCharacter");
    // Each row gives chapter, step, speaker as int, caption, line and whether the portrait shows;
    // chapter 1 step 2's caption is compared exactly rather than as a speaker name.
    QTest::newRow("1/2") << 1 << 2 << int(Speaker::mirka) << u("いらっしゃい") << u("いらっしゃい！") << false;
    QTest::newRow("2/1") << 2 << 1 << int(Speaker::mirka) << u("ミルカ") << u("今日は１日お疲れさまでした") << true;
    QTest::newRow("2/3") << 2 << 3 << int(Speaker::rowen) << u("ロウェン") << u("はい。\nお疲れさまでした。") << false;
}

void TestScenario::quotedRows()
{
    QFETCH(int, chapter);
    QFETCH(int, step);
    QFETCH(int, speaker);
    QFETCH(QString, caption);
    QFETCH(QString, line);
    QFETCH(bool, showCharacter);
    const StoryStep& s = ScenarioMaster::getSteps(chapter).at(size_t(step));
    QCOMPARE(int(s.speaker), speaker);
    QCOMPARE(s.caption, caption);
    QCOMPARE(s.lines, QStringList{line});
    QCOMPARE(s.showCharacter, showCharacter);
    // Every quoted row carries the tap hint.
    QCOMPARE(s.hint, std::optional<QString>(u("タップで次へ")));
}

void TestScenario::hints()
{
    int tapHints = 0;
    std::set<std::pair<int, int>> others;
    // Splits hints into the tap text and any other text, collecting the others by chapter and
    // step.
    forEachStep([&](int chapter, const StoryStep& step) {
        if (!step.hint)
            return;
        if (*step.hint == u("タップで次へ")) {
            ++tapHints;
            QVERIFY(step.id <= 5); // only early steps
        } else {
            others.insert({chapter, step.id});
        }
    });
    // Exactly six steps carry the tap hint.
    QCOMPARE(tapHints, 6);
    // Exactly two steps carry any other hint.
    QCOMPARE(others, (std::set<std::pair<int, int>>{{1, 49}, {1, 57}}));
    // Chapter 1 step 57, also the generatePrompt quota row in kMarked, has a fixed hint and
    // caption.
    QCOMPARE(ScenarioMaster::getSteps(1).at(57).hint, std::optional<QString>(u("下のGENERATEボタンを押してね！")));
    QCOMPARE(ScenarioMaster::getSteps(1).at(57).caption, u("出発！"));
    // The set check above proves this hint is present, so dereferencing it is sound.
    QVERIFY(!ScenarioMaster::getSteps(1).at(49).hint->isEmpty());
}

void TestScenario::captionsNameTheSpeakerAfterChapterOne()
{
    forEachStep([](int chapter, const StoryStep& step) {
        const QByteArray where = QByteArray::number(chapter) + "/" + QByteArray::number(step.id);
        // Chapter 1 captions are free text; only non-empty is required.
        if (chapter == 1) {
            QVERIFY2(!step.caption.isEmpty(), where);
            return;
        }
        QString expected;
        switch (step.speaker) {
        case Speaker::title:
            // Title captions are chapter labels, checked in titleCardsAndLastSteps.
            return;
        case Speaker::mirka:
            // Chapter 2 step 16, the openStoryMap row, is the one mirka step captioned with a
            // label other than her name.
            expected = (chapter == 2 && step.id == 16) ? u("システム") : u("ミルカ");
            break;
        case Speaker::rowen:
            expected = u("ロウェン");
            break;
        case Speaker::system:
            // System lines name both characters.
            expected = u("ロウェン ＆ ミルカ");
            break;
        // For others, expected stays a default QString, which compares equal to an empty caption,
        // so these steps must have no caption.
        case Speaker::others:
            break;
        }
        QVERIFY2(step.caption == expected, where);
    });
}

void TestScenario::ownerShownOnOrdinaryLinesOnly()
{
    // Counts steps that show the character portrait and checks the conditions each must meet.
    int shown = 0;
    forEachStep([&](int, const StoryStep& step) {
        if (!step.showCharacter)
            return;
        ++shown;
        QVERIFY(step.speaker == Speaker::mirka);
        QVERIFY(step.quotaType == QuotaType::none);
        // A portrait is never shown with a bottom dialogue.
        QVERIFY(step.position != DialoguePosition::bottom);
    });
    // Exactly 91 steps show the portrait.
    QCOMPARE(shown, 91);
}

void TestScenario::quests_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("goal");
    QTest::addColumn<QString>("quotaLabel");
    QTest::addColumn<int>("silverQuota");
    QTest::addColumn<int>("goldTarget");
    QTest::addColumn<QString>("goldMessage");
    // Quest 1 has no gold target and an empty gold message.
    QTest::newRow("1") << 1 << u("始まりのアトリエ") << u("チュートリアル") << u("異なるAI画像を作成") << 2 << 0
                       << QString();
    QTest::newRow("2") << 2 << u("ストーリ地図") << u("地図の機能を確認する") << u("異なるAI画像を作成") << 5 << 35
                       << u("惚れ惚れしちゃう、君こそ\n外部工房のプロ職人さんだぜっ！");
    QTest::newRow("3") << 3 << u("外出") << u("工房の設定と移動を完了する") << u("GeminiでAI画像を作成する") << 5 << 35
                       << u("流石の適応力だね。\nもうどんな場所も思いのまま！\n外部工房のマスターだね！");
    QTest::newRow("4") << 4 << u("第4話『ささやき水晶』") << u("ささやき水晶を使いこなす") << u("プレイ時間（分）")
                       << 10 << 300 << u("店主顔負けの仕事ぶりだね！！");
}

void TestScenario::quests()
{
    QFETCH(int, id);
    QFETCH(QString, title);
    QFETCH(QString, goal);
    QFETCH(QString, quotaLabel);
    QFETCH(int, silverQuota);
    QFETCH(int, goldTarget);
    QFETCH(QString, goldMessage);
    // getById returns a reference into the quest table.
    const QuestDefinition& quest = QuestData::getById(id);
    QCOMPARE(quest.id, id);
    QCOMPARE(quest.title, title);
    QCOMPARE(quest.goal, goal);
    QCOMPARE(quest.quotaLabel, quotaLabel);
    QCOMPARE(quest.silverQuota, silverQuota);
    QCOMPARE(quest.goldTarget, goldTarget);
    QCOMPARE(quest.goldMessage, goldMessage);
    // Clear and silver messages are only required to be non-empty.
    QVERIFY(!quest.clearMessage.isEmpty() && !quest.silverMessage.isEmpty());
}

void TestScenario::unknownQuestGivesTheFirst_data()
{
    QTest::addColumn<int>("id");
    // Ids past the end, zero and negative all count as unknown.
    QTest::newRow("9") << 9;
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
}

void TestScenario::unknownQuestGivesTheFirst()
{
    QFETCH(int, id);
    // Comparing addresses proves that the first table entry itself is returned, not an equal copy.
    QCOMPARE(&QuestData::getById(id), &QuestData::quests().front());
    QCOMPARE(QuestData::getById(id).id, 1);
}

// Runs the suite with a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestScenario)
#include "test_scenario.moc"
