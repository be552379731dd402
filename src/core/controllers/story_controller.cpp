#include "core/controllers/story_controller.h"

#include "core/data/scenario.h"
#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

constexpr int kSchemaVersion = 2;
constexpr int kPlayTimerPeriodMs = 60 * 1000;

// A member of the stored record has a type the reader cannot accept.
class RecordError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

RecordError mistyped(std::string_view key)
{
    return RecordError("\"" + std::string(key) + "\" has the wrong type");
}

// The members read as "absent or null gives the fallback"; any other type is an error.
int intOr(const Json& record, std::string_view key, int fallback)
{
    const Json* value = json::present(record, key);
    if (!value)
        return fallback;
    // A count beyond int cannot be one of ours; treat it like any other bad value.
    if (!json::isInteger(*value) || json::toInteger(*value) < std::numeric_limits<int>::min() ||
        json::toInteger(*value) > std::numeric_limits<int>::max())
        throw mistyped(key);
    return int(json::toInteger(*value));
}

bool boolOr(const Json& record, std::string_view key, bool fallback)
{
    const Json* value = json::present(record, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        throw mistyped(key);
    return value->get<bool>();
}

QString stringOr(const Json& record, std::string_view key, const QString& fallback)
{
    const Json* value = json::present(record, key);
    if (!value)
        return fallback;
    if (!value->is_string())
        throw mistyped(key);
    return json::qs(value->get<std::string>());
}

const StoryStep& placeholderStep()
{
    static const StoryStep step = [] {
        StoryStep s;
        s.id = -1;
        s.caption = QStringLiteral("No Data");
        s.lines = QStringList{QStringLiteral("データがありません")};
        s.speaker = Speaker::mirka;
        return s;
    }();
    return step;
}

} // namespace

StoryController::StoryController(StorageService& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
{
    // Loading runs from the event loop so that whoever creates the controller can listen to it first.
    QMetaObject::invokeMethod(this, &StoryController::_load, Qt::QueuedConnection);

    m_playTimer = new QTimer(this);
    m_playTimer->setInterval(kPlayTimerPeriodMs);
    connect(m_playTimer, &QTimer::timeout, this, &StoryController::tick);
    m_playTimer->start();
}

const QuestDefinition& StoryController::currentQuest() const
{
    return QuestData::getById(m_chapterId);
}

int StoryController::activeSilverQuota() const
{
    return currentQuest().silverQuota;
}

int StoryController::displayTargetCount() const
{
    if (!m_isAnotherMode)
        return activeSilverQuota();
    return std::clamp(currentQuest().goldTarget - activeSilverQuota(), 0, 999);
}

const StoryStep& StoryController::currentStep() const
{
    const std::vector<StoryStep>& steps = ScenarioMaster::getSteps(m_chapterId);
    if (steps.empty())
        return placeholderStep();
    if (m_stepIndex < 0 || m_stepIndex >= int(steps.size()))
        return steps.back();
    return steps[size_t(m_stepIndex)];
}

void StoryController::tick()
{
    if (_countChapter4Time())
        save();
}

void StoryController::save()
{
    if (!m_isLoaded) {
        // A save before loading has finished would write defaults over the stored progress.
        qDebug().noquote() << QStringLiteral(
            "🛑 [SAVE GUARD] まだロード中だからセーブは中止だぜっ！");
        return;
    }
    if (m_schemaVersionPending) {
        // The stamp goes with the first record written in this version's form.
        const StorageService::Transaction transaction(m_storage);
        writeSchemaVersion();
        m_storage.setJson(StorageKeys::name(StorageKeys::storyProgress), _record());
        return;
    }
    m_storage.setJson(StorageKeys::name(StorageKeys::storyProgress), _record());
}

void StoryController::writeSchemaVersion()
{
    // A load still to come writes its stamp at once.
    m_deferSchemaVersion = false;
    if (!m_schemaVersionPending)
        return;
    m_schemaVersionPending = false;
    m_storage.setInt(StorageKeys::name(StorageKeys::storySchemaVersion), kSchemaVersion);
}

void StoryController::dispose()
{
    if (!m_playTimer)
        return;
    m_playTimer->stop();
    delete m_playTimer;
    m_playTimer = nullptr;
}

void StoryController::_load()
{
    std::optional<qint64> version;
    if (const auto stored = m_storage.get(StorageKeys::name(StorageKeys::storySchemaVersion))) {
        if (const qint64* number = std::get_if<qint64>(&*stored))
            version = *number;
    }
    // Version 1 records read as they are; only the version mark changes.
    if (version.value_or(1) < kSchemaVersion) {
        m_schemaVersionPending = true;
        if (!m_deferSchemaVersion)
            writeSchemaVersion();
    }

    if (const std::optional<Json> record = m_storage.getJson(StorageKeys::name(StorageKeys::storyProgress))) {
        try {
            _readRecord(*record);
        } catch (const RecordError& error) {
            // Stay unloaded for the whole run so that the stored record is never overwritten.
            qDebug().noquote() << QStringLiteral("story progress not loaded:") << error.what();
            return;
        }
    }

    emit changed();
    m_isLoaded = true;
    emit changed();
}

// Takes the members in a fixed order; a mistyped member throws, keeping what was taken before it.
void StoryController::_readRecord(const Json& record)
{
    m_chapterId = intOr(record, "chapterId", 1);
    m_bonusQuota = intOr(record, "bonusQuota", 0);
    m_lastSnapshot = stringOr(record, "lastSnapshot", QString());
    if (json::present(record, "isCurrentChapterCleared"))
        m_isCurrentChapterCleared = boolOr(record, "isCurrentChapterCleared", false);
    else
        m_isCurrentChapterCleared = boolOr(record, "isCh1Cleared", false);
    m_isSilverNotified = boolOr(record, "isSilverNotified", false);
    m_isGoldNotified = boolOr(record, "isGoldNotified", false);
    m_isAnotherMode = boolOr(record, "isAnotherMode", false);
    m_lastExternalPrompt = stringOr(record, "lastExternalPrompt", QString());
    m_silverCount = intOr(record, "silverCount", 0);
    m_goldCount = intOr(record, "goldCount", 0);
    m_chapter2GoldCount = intOr(record, "chapter2GoldCount", 0);
    m_chapter4TimeCount = intOr(record, "chapter4TimeCount", 0);

    // Older records kept one total; split it at the silver quota of the chapter just read.
    if (json::present(record, "genCount") && !json::present(record, "silverCount")) {
        const Json& total = record.at("genCount");
        if (!json::isInteger(total))
            throw mistyped("genCount");
        const qint64 count = json::toInteger(total);
        const qint64 quota = activeSilverQuota();
        m_silverCount = int(std::clamp<qint64>(count, 0, quota));
        m_goldCount = int(std::clamp<qint64>(count - quota, 0, 999));
    }

    if (json::present(record, "lastTime")) {
        const QString text = stringOr(record, "lastTime", QString());
        const auto parsed = Clock::LocalTime::parseIso(text);
        m_lastTime = parsed ? std::optional<Clock::LocalTime>(*parsed) : std::nullopt;
    }
}

// Chapter 4 is counted in minutes of play; gives true when something was counted.
bool StoryController::_countChapter4Time()
{
    if (m_chapterId < 4)
        return false;

    if (m_chapterId > 4) {
        // Chapter 4 lies behind: keep collecting its minutes up to its gold target.
        const int limit = QuestData::getById(4).goldTarget;
        if (m_chapter4TimeCount >= limit)
            return false;
        ++m_chapter4TimeCount;
        if (m_chapter4TimeCount % 10 == 0 || m_chapter4TimeCount == limit)
            emit changed();
        return true;
    }

    // Play time only counts once the chapter's first unit has been earned.
    if (m_silverCount < 1)
        return false;
    if (!_countUnit())
        return false;
    m_lastCountedChapter = 4;
    const bool justReached =
        m_isAnotherMode ? m_goldCount == displayTargetCount() : m_silverCount == activeSilverQuota();
    const int counter = m_isAnotherMode ? m_goldCount : m_silverCount;
    if (counter % 10 == 0 || justReached)
        emit changed();
    return true;
}

// Counts one unit towards silver, or towards gold once silver is full; false when all quotas are met.
bool StoryController::_countUnit()
{
    const int counter = m_isAnotherMode ? m_goldCount : m_silverCount;
    const int stepCount = currentStep().quotaCount;
    const int target = stepCount > 0 ? stepCount : displayTargetCount();

    if (target < 1 || counter < target) {
        if (m_isAnotherMode) {
            ++m_goldCount;
            if (m_chapterId == 2)
                m_chapter2GoldCount = m_goldCount;
        } else {
            ++m_silverCount;
        }
        m_lastCountedChapter = m_chapterId;
        _checkRank();
        return true;
    }

    if (m_isAnotherMode || currentQuest().goldTarget < 1)
        return false;
    m_isAnotherMode = true;
    return _countUnit();
}

void StoryController::_checkRank()
{
    if (m_isAnotherMode) {
        if (m_goldCount >= displayTargetCount() && !m_isGoldNotified) {
            m_isGoldNotified = true;
            emit changed();
        }
    } else if (m_silverCount >= activeSilverQuota() && !m_silverReached) {
        m_silverReached = true;
        emit changed();
    }
}

Json StoryController::_record() const
{
    Json record = Json::object();
    record["chapterId"] = m_chapterId;
    // Progress within a chapter only matters once the chapter is cleared; a run otherwise starts at step 0.
    record["stepIndex"] = m_isCurrentChapterCleared ? m_stepIndex : 0;
    record["silverCount"] = m_silverCount;
    record["goldCount"] = m_goldCount;
    record["chapter2GoldCount"] = m_chapter2GoldCount;
    record["chapter4TimeCount"] = m_chapter4TimeCount;
    record["genCount"] = m_silverCount + m_goldCount;
    record["bonusQuota"] = m_bonusQuota;
    record["lastSnapshot"] = json::ss(m_lastSnapshot);
    record["isCurrentChapterCleared"] = m_isCurrentChapterCleared;
    record["lastTime"] = m_lastTime ? Json(json::ss(m_lastTime->toIso())) : Json(nullptr);
    record["isSilverNotified"] = m_isSilverNotified;
    record["isGoldNotified"] = m_isGoldNotified;
    record["isAnotherMode"] = m_isAnotherMode;
    record["lastExternalPrompt"] = json::ss(m_lastExternalPrompt);
    return record;
}
