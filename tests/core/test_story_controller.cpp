/*
 * Tests StoryController against a StorageService: how it loads the "story_progress" record, the
 * "story_schema_version" stamp and its repeating play timer. Loading is asynchronous, so each test
 * builds a controller, polls until isLoaded(), then drives it with tick() and save(). Assertions
 * read the stored record back as text or as JSON members, and count the changed signal. A fresh
 * in-memory store is made before every test and dropped after it, so no record leaks between
 * tests.
 */
#include "core/controllers/story_controller.h"
#include "core/services/storage_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString kProgress = QStringLiteral("story_progress");
const QString kVersion = QStringLiteral("story_schema_version");
// The debug line the controller prints when it refuses a save because loading has not finished;
// tests pass it to QTest::ignoreMessage, which fails the test if the line is not printed.
const char* const kGuardLine = "🛑 [SAVE GUARD] まだロード中だからセーブは中止だぜっ！";

// Polls with a running event loop, so the controller's deferred load can proceed, for up to 5000
// ms; returns false on timeout so callers can QVERIFY it.
bool waitLoaded(const StoryController& c)
{
    return QTest::qWaitFor([&] { return c.isLoaded(); }, 5000);
}

} // namespace

class TestStoryController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstRunNeverSaves();
    void saveDuringLoadingIsDropped();
    void schemaVersion_data();
    void schemaVersion();
    void deferredSchemaVersionGoesWithTheFirstSave();
    void schemaVersionAskedForBeforeTheLoad();
    void laterChapterCollectsChapter4MinutesUpTo300();
    void chapter4CountsSilverThenGoldThenStops();
    void chapter4WaitsForItsFirstUnit();
    void olderTotalIsSplit_data();
    void olderTotalIsSplit();
    void clearedFlag_data();
    void clearedFlag();
    void stepIndexIsNotRead();
    void savedRecord_data();
    void savedRecord();
    void mistypedMemberStopsLoading_data();
    void mistypedMemberStopsLoading();
    void disposeStopsThePlayTimer();

private:
    void store(const QByteArray& record) { m_storage->setString(kProgress, QString::fromUtf8(record)); }
    // A member of the stored record; -1 or false when absent or of another type.
    qint64 storedInt(const char* key) const
    {
        const Json record = m_storage->getJson(kProgress).value_or(Json::object());
        return json::present(record, key) && json::isInteger(record[key]) ? json::toInteger(record[key]) : -1;
    }
    bool storedBool(const char* key) const
    {
        const Json record = m_storage->getJson(kProgress).value_or(Json::object());
        return json::present(record, key) && record[key].is_boolean() && record[key].get<bool>();
    }

    std::unique_ptr<StorageService> m_storage;
};

void TestStoryController::init()
{
    m_storage = std::make_unique<StorageService>();
    QVERIFY(m_storage->init(QStringLiteral(":memory:")));
}

void TestStoryController::cleanup()
{
    m_storage.reset();
}

void TestStoryController::firstRunNeverSaves()
{
    StoryController c(*m_storage);
    QSignalSpy spy(&c, &StoryController::changed);
    QVERIFY(!c.isLoaded());
    QVERIFY(waitLoaded(c));
    // Loading with no stored record emits changed exactly twice, and the ticks below emit nothing
    // more.
    QCOMPARE(spy.count(), 2);

    // At chapter 1 with a silver count of zero, ticks move no counter, write no record and emit no
    // signal.
    for (int i = 0; i < 5; ++i)
        c.tick();
    QCOMPARE(c.chapterId(), 1);
    QCOMPARE(c.silverCount(), 0);
    QCOMPARE(c.goldCount(), 0);
    QCOMPARE(c.chapter4TimeCount(), 0);
    QCOMPARE(c.activeSilverQuota(), 2);
    QCOMPARE(c.currentStep().id, 0);
    QVERIFY(!m_storage->contains(kProgress));
    QCOMPARE(spy.count(), 2);
}

void TestStoryController::saveDuringLoadingIsDropped()
{
    const QByteArray record = R"({"chapterId":5,"chapter4TimeCount":295})";
    store(record);
    StoryController c(*m_storage);
    // The save here runs before loading finishes, so the guard line is expected and the stored
    // text must stay byte-for-byte the same.
    QTest::ignoreMessage(QtDebugMsg, kGuardLine);
    c.save();
    QCOMPARE(m_storage->getString(kProgress), QString::fromUtf8(record));
    QVERIFY(waitLoaded(c));
    // After the load the same call writes the record: the loaded minute count is kept, and
    // genCount is silver plus gold, 0 + 0 = 0.
    c.save();
    QCOMPARE(storedInt("chapter4TimeCount"), qint64(295));
    QCOMPARE(storedInt("genCount"), qint64(0));
}

void TestStoryController::schemaVersion_data()
{
    // A negative before means no stamp is stored; the lambda in schemaVersion maps a negative
    // expectation to an empty optional in the same way.
    QTest::addColumn<int>("before"); // -1: absent
    QTest::addColumn<bool>("deferred");
    QTest::addColumn<int>("afterLoad");
    QTest::addColumn<int>("after"); // once the deferred stamp is asked for
    // Without deferral the load raises the stamp to 2 and leaves a newer 3 in place. With deferral
    // nothing is written until writeSchemaVersion is called.
    QTest::newRow("absent") << -1 << false << 2 << 2;
    QTest::newRow("1") << 1 << false << 2 << 2;
    QTest::newRow("2") << 2 << false << 2 << 2;
    QTest::newRow("newer") << 3 << false << 3 << 3;
    QTest::newRow("absent, deferred") << -1 << true << -1 << 2;
    QTest::newRow("1, deferred") << 1 << true << 1 << 2;
    QTest::newRow("2, deferred") << 2 << true << 2 << 2;
    QTest::newRow("newer, deferred") << 3 << true << 3 << 3;
}

void TestStoryController::schemaVersion()
{
    QFETCH(int, before);
    QFETCH(bool, deferred);
    QFETCH(int, afterLoad);
    QFETCH(int, after);
    const auto stamp = [](int v) { return v < 0 ? std::optional<qint64>() : std::optional<qint64>(v); };
    if (before >= 0)
        m_storage->setInt(kVersion, before);
    StoryController c(*m_storage);
    c.setDeferSchemaVersion(deferred);
    QVERIFY(waitLoaded(c));
    QCOMPARE(m_storage->getInt(kVersion), stamp(afterLoad));
    c.writeSchemaVersion();
    QCOMPARE(m_storage->getInt(kVersion), stamp(after));
    // Asking for the stamp a second time must leave it unchanged.
    c.writeSchemaVersion();
    QCOMPARE(m_storage->getInt(kVersion), stamp(after));
}

// A store without the stamp reads as before while the stamp waits; the first save writes both, and
// a later start sees them.
void TestStoryController::deferredSchemaVersionGoesWithTheFirstSave()
{
    // A file-backed store is used so that a second StorageService can reopen it after the first is
    // destroyed at the end of the inner block; the temporary directory is removed when the test
    // ends.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.sqlite3"));
    {
        StorageService storage;
        QVERIFY(storage.init(file));
        storage.setString(kProgress, QString::fromLatin1(R"({"chapterId":1,"genCount":3})"));
        StoryController c(storage);
        c.setDeferSchemaVersion(true);
        QVERIFY(waitLoaded(c));
        QVERIFY(!storage.contains(kVersion));
        // At chapter 1 an older genCount of 3 splits into silver 2, the chapter's quota, and gold
        // 3 - 2 = 1.
        QCOMPARE(c.silverCount(), 2);
        QCOMPARE(c.goldCount(), 1);
        c.save();
        QCOMPARE(storage.getInt(kVersion), std::optional<qint64>(2));
    }
    StorageService reopened;
    QVERIFY(reopened.init(file));
    QCOMPARE(reopened.getInt(kVersion), std::optional<qint64>(2));
    const Json record = reopened.getJson(kProgress).value_or(Json::object());
    QCOMPARE(json::toInteger(record.at("silverCount")), qint64(2));
    QCOMPARE(json::toInteger(record.at("goldCount")), qint64(1));
}

// The first frame can come before the load: the load then writes the stamp itself.
void TestStoryController::schemaVersionAskedForBeforeTheLoad()
{
    StoryController c(*m_storage);
    c.setDeferSchemaVersion(true);
    // Called before the load, this writes nothing; the pending request is carried out when loading
    // completes.
    c.writeSchemaVersion();
    QVERIFY(!m_storage->contains(kVersion));
    QVERIFY(waitLoaded(c));
    QCOMPARE(m_storage->getInt(kVersion), std::optional<qint64>(2));
}

void TestStoryController::laterChapterCollectsChapter4MinutesUpTo300()
{
    store(R"({"chapterId":5,"chapter4TimeCount":295})");
    StoryController c(*m_storage);
    QVERIFY(waitLoaded(c));
    // No quest and no steps for chapter 5: the first quest's quotas and the placeholder step.
    QCOMPARE(c.currentQuest().id, 1);
    QCOMPARE(c.currentStep().id, -1);
    QCOMPARE(c.currentStep().caption, QStringLiteral("No Data"));
    QCOMPARE(c.currentStep().lines, QStringList{QStringLiteral("データがありません")});
    QVERIFY(c.currentStep().speaker == Speaker::mirka);

    QSignalSpy spy(&c, &StoryController::changed);
    // The minute count climbs from 295 by one per tick and is saved on every tick, but changed
    // fires only when it reaches 300.
    for (int minute = 296; minute <= 300; ++minute) {
        spy.clear();
        c.tick();
        QCOMPARE(c.chapter4TimeCount(), minute);
        QCOMPARE(storedInt("chapter4TimeCount"), qint64(minute));
        QCOMPARE(spy.count() > 0, minute == 300);
    }

    // With the record removed, further ticks at the 300 cap must neither recreate it nor emit,
    // which shows counting and saving stopped at the cap.
    m_storage->remove(kProgress);
    spy.clear();
    c.tick();
    c.tick();
    QCOMPARE(c.chapter4TimeCount(), 300);
    QVERIFY(!m_storage->contains(kProgress));
    QCOMPARE(spy.count(), 0);
}

void TestStoryController::chapter4CountsSilverThenGoldThenStops()
{
    store(R"({"chapterId":4,"silverCount":1})");
    StoryController c(*m_storage);
    QVERIFY(waitLoaded(c));
    // Chapter 4 shows a silver target of 10; after the silver quota is met the target becomes 290.
    QCOMPARE(c.displayTargetCount(), 10);
    QSignalSpy spy(&c, &StoryController::changed);

    for (int silver = 2; silver <= 10; ++silver) {
        spy.clear();
        c.tick();
        QCOMPARE(c.silverCount(), silver);
        QCOMPARE(storedInt("silverCount"), qint64(silver));
        QCOMPARE(spy.count() > 0, silver == 10);
        QCOMPARE(c.silverReached(), silver == 10);
    }
    QVERIFY(!c.isAnotherMode());

    // Once silver reaches 10 each tick adds a gold unit and turns on another mode. changed fires
    // only on multiples of 10, and at gold 290 the gold notice is set, so stored genCount is 10 +
    // 290 = 300.
    for (int gold = 1; gold <= 290; ++gold) {
        spy.clear();
        c.tick();
        QVERIFY(c.isAnotherMode());
        QCOMPARE(c.silverCount(), 10);
        QCOMPARE(c.goldCount(), gold);
        QCOMPARE(storedInt("goldCount"), qint64(gold));
        QCOMPARE(storedBool("isAnotherMode"), true);
        QCOMPARE(spy.count() > 0, gold % 10 == 0);
        QCOMPARE(c.isGoldNotified(), gold == 290);
    }
    QCOMPARE(c.displayTargetCount(), 290);
    QCOMPARE(c.lastCountedChapter(), 4);
    QCOMPARE(c.chapter2GoldCount(), 0);
    QCOMPARE(storedInt("genCount"), qint64(300));
    QCOMPARE(storedBool("isGoldNotified"), true);

    // Removing the record and ticking again shows gold stays at 290 and no save happens after the
    // stop.
    m_storage->remove(kProgress);
    spy.clear();
    c.tick();
    QCOMPARE(c.goldCount(), 290);
    QVERIFY(!m_storage->contains(kProgress));
    QCOMPARE(spy.count(), 0);
}

void TestStoryController::chapter4WaitsForItsFirstUnit()
{
    const QByteArray record = R"({"chapterId":4,"silverCount":0})";
    store(record);
    StoryController c(*m_storage);
    QVERIFY(waitLoaded(c));
    QSignalSpy spy(&c, &StoryController::changed);
    // With stored silver at zero, chapter 4 does not begin counting, so the record text stays
    // byte-for-byte the same and no signal fires.
    for (int i = 0; i < 3; ++i)
        c.tick();
    QCOMPARE(c.silverCount(), 0);
    QCOMPARE(m_storage->getString(kProgress), QString::fromUtf8(record));
    QCOMPARE(spy.count(), 0);
}

void TestStoryController::olderTotalIsSplit_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("silver");
    QTest::addColumn<int>("gold");
    // genCount is split as silver = min(total, chapter quota) and gold = the rest. Chapter 2 has
    // quota 5, so 13 gives 5 and 8, and 3 gives 3 and 0. With no chapterId the chapter is 1 (quota
    // 2), so 13 gives 2 and 11.
    QTest::newRow("chapter 2, 13") << QByteArray(R"({"chapterId":2,"genCount":13})") << 5 << 8;
    QTest::newRow("chapter 2, 3") << QByteArray(R"({"chapterId":2,"genCount":3})") << 3 << 0;
    QTest::newRow("chapter 1, 13") << QByteArray(R"({"genCount":13})") << 2 << 11;
    // A negative total gives zero for both; gold is capped at 999, so 2000 gives 5 and 999.
    QTest::newRow("negative") << QByteArray(R"({"chapterId":2,"genCount":-4})") << 0 << 0;
    QTest::newRow("above 999") << QByteArray(R"({"chapterId":2,"genCount":2000})") << 5 << 999;
    // A null silverCount counts as absent and the total is still split. When silverCount is
    // present, the stored silver and gold are used and genCount is ignored.
    QTest::newRow("null silver") << QByteArray(R"({"chapterId":2,"genCount":13,"silverCount":null})") << 5 << 8;
    QTest::newRow("silver present") << QByteArray(R"({"chapterId":2,"genCount":13,"silverCount":1,"goldCount":4})") << 1
                                    << 4;
}

void TestStoryController::olderTotalIsSplit()
{
    QFETCH(QByteArray, record);
    QFETCH(int, silver);
    QFETCH(int, gold);
    store(record);
    StoryController c(*m_storage);
    QVERIFY(waitLoaded(c));
    QCOMPARE(c.silverCount(), silver);
    QCOMPARE(c.goldCount(), gold);
    c.save();
    QCOMPARE(storedInt("silverCount"), qint64(silver));
    QCOMPARE(storedInt("goldCount"), qint64(gold));
    // The saved genCount is recomputed as silver plus gold, not copied from the input.
    QCOMPARE(storedInt("genCount"), qint64(silver + gold));
}

void TestStoryController::clearedFlag_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("current") << QByteArray(R"({"isCurrentChapterCleared":true})") << true;
    QTest::newRow("older") << QByteArray(R"({"isCh1Cleared":true})") << true;
    // The current flag is used whenever it is a boolean, even false; only when it is null or
    // absent does the older isCh1Cleared flag decide.
    QTest::newRow("current null") << QByteArray(R"({"isCurrentChapterCleared":null,"isCh1Cleared":true})") << true;
    QTest::newRow("current wins") << QByteArray(R"({"isCurrentChapterCleared":false,"isCh1Cleared":true})") << false;
    QTest::newRow("neither") << QByteArray(R"({"chapterId":2})") << false;
}

void TestStoryController::clearedFlag()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, cleared);
    store(record);
    StoryController c(*m_storage);
    QVERIFY(waitLoaded(c));
    QCOMPARE(c.isCurrentChapterCleared(), cleared);
    c.save();
    QCOMPARE(storedBool("isCurrentChapterCleared"), cleared);
    // Every save writes stepIndex as 0.
    QCOMPARE(storedInt("stepIndex"), qint64(0));
}

void TestStoryController::stepIndexIsNotRead()
{
    // A stored stepIndex of 7 is ignored: the controller restarts at step 0 of chapter 3, and
    // saves 0.
    store(R"({"chapterId":3,"stepIndex":7,"isCurrentChapterCleared":true})");
    StoryController c(*m_storage);
    QVERIFY(waitLoaded(c));
    QCOMPARE(c.stepIndex(), 0);
    QCOMPARE(c.currentStep().id, 0);
    QCOMPARE(c.currentStep().caption, QStringLiteral("第3話"));
    c.save();
    QCOMPARE(storedInt("stepIndex"), qint64(0));
}

void TestStoryController::savedRecord_data()
{
    QTest::addColumn<QByteArray>("lastTimeIn");  // member text, empty: absent
    QTest::addColumn<QByteArray>("lastTimeOut"); // value written
    QTest::newRow("date-time") << QByteArray(R"("lastTime":"2024-05-06T07:08:09.000",)")
                               << QByteArray(R"("2024-05-06T07:08:09.000")");
    QTest::newRow("unparsable") << QByteArray(R"("lastTime":"yesterday",)") << QByteArray("null");
    QTest::newRow("null") << QByteArray(R"("lastTime":null,)") << QByteArray("null");
    QTest::newRow("absent") << QByteArray() << QByteArray("null");
}

void TestStoryController::savedRecord()
{
    QFETCH(QByteArray, lastTimeIn);
    QFETCH(QByteArray, lastTimeOut);
    // The input has its members out of order and includes an unknown extra member, so the test can
    // check that the save rewrites the record in a fixed order and drops unknown members.
    store("{\"lastExternalPrompt\":\"1girl, 笑顔\"," + lastTimeIn +
          R"("isAnotherMode":true,"goldCount":1,"silverCount":2,"chapter2GoldCount":7,"chapter4TimeCount":40,)"
          R"("isSilverNotified":true,"bonusQuota":3,"lastSnapshot":"スナップ","chapterId":5,"extra":1})");
    StoryController c(*m_storage);
    QVERIFY(waitLoaded(c));
    c.tick();

    // The tick moves the chapter 5 minute count from 40 to 41, and genCount is 2 + 1 = 3.
    // isGoldNotified defaults to false. A lastTime that is not a parsable date-time string is
    // written as null.
    const QByteArray expected =
        R"({"chapterId":5,"stepIndex":0,"silverCount":2,"goldCount":1,"chapter2GoldCount":7,"chapter4TimeCount":41,)"
        R"("genCount":3,"bonusQuota":3,"lastSnapshot":"スナップ","isCurrentChapterCleared":false,"lastTime":)" +
        lastTimeOut +
        R"(,"isSilverNotified":true,"isGoldNotified":false,"isAnotherMode":true,"lastExternalPrompt":"1girl, 笑顔"})";
    QCOMPARE(m_storage->getString(kProgress), QString::fromUtf8(expected));
}

void TestStoryController::mistypedMemberStopsLoading_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("minutesTaken"); // chapter4TimeCount when the bad member follows it
    // Each row puts a member of the wrong type into an otherwise readable record; the text is
    // neither a number nor a boolean where one is expected.
    QTest::newRow("silverCount text")
        << QByteArray(R"({"chapterId":5,"bonusQuota":3,"silverCount":"3","chapter4TimeCount":100})") << 0;
    QTest::newRow("boolean as number")
        << QByteArray(R"({"chapterId":5,"bonusQuota":3,"isAnotherMode":1,"chapter4TimeCount":100})") << 0;
    QTest::newRow("older flag text")
        << QByteArray(R"({"chapterId":5,"bonusQuota":3,"isCh1Cleared":"yes","chapter4TimeCount":100})") << 0;
    QTest::newRow("genCount text") << QByteArray(R"({"chapterId":5,"bonusQuota":3,"genCount":"13"})") << 0;
    // Here the bad member comes after chapter4TimeCount, so the minute value 100 is already taken
    // before loading stops.
    QTest::newRow("lastTime number") << QByteArray(
                                            R"({"chapterId":5,"bonusQuota":3,"chapter4TimeCount":100,"lastTime":5})")
                                     << 100;
}

void TestStoryController::mistypedMemberStopsLoading()
{
    QFETCH(QByteArray, record);
    QFETCH(int, minutesTaken);
    store(record);
    StoryController c(*m_storage);
    // Loading never completes for these records, so the test waits on chapterId instead of
    // isLoaded; members taken before the bad one, such as bonusQuota, keep their values.
    QVERIFY(QTest::qWaitFor([&] { return c.chapterId() == 5; }, 5000));
    QVERIFY(!c.isLoaded());
    QCOMPARE(c.bonusQuota(), 3);
    QCOMPARE(c.chapter4TimeCount(), minutesTaken);

    // Each of the two ticks tries to save and is refused by the load guard, so the guard line is
    // expected twice.
    QTest::ignoreMessage(QtDebugMsg, kGuardLine);
    QTest::ignoreMessage(QtDebugMsg, kGuardLine);
    c.tick();
    c.tick();
    // Ticks still advance the minute count in memory by 2, but the stored text is untouched and
    // the controller stays unloaded.
    QCOMPARE(c.chapter4TimeCount(), minutesTaken + 2);
    QCOMPARE(m_storage->getString(kProgress), QString::fromUtf8(record));
    QVERIFY(!c.isLoaded());
}

void TestStoryController::disposeStopsThePlayTimer()
{
    StoryController c(*m_storage);
    // The constructor has already started a repeating timer with a one-minute interval; dispose
    // must leave playTimer() returning null.
    QVERIFY(c.playTimer());
    QVERIFY(c.playTimer()->isActive());
    QVERIFY(!c.playTimer()->isSingleShot());
    QCOMPARE(c.playTimer()->interval(), 60 * 1000);
    c.dispose();
    QVERIFY(!c.playTimer());
}

QTEST_GUILESS_MAIN(TestStoryController)
#include "test_story_controller.moc"
