#pragma once

#include "core/models/json.h"
#include "core/models/quest_definition.h"
#include "core/models/story_step.h"
#include "core/models/clock.h"

#include <QObject>
#include <QString>

#include <optional>

class StorageService;
class QTimer;

// Progress through the tutorial story: chapter, step and the silver and gold quotas of the chapter.
// Counts play time for chapter 4 on a one-minute timer and keeps the progress in the store.
class StoryController final : public QObject {
    Q_OBJECT
public:
    // Loads the stored progress once the event loop runs, and starts the play timer.
    explicit StoryController(StorageService& storage, QObject* parent = nullptr);

    int chapterId() const { return m_chapterId; }
    int silverCount() const { return m_silverCount; }
    int goldCount() const { return m_goldCount; }
    int chapter2GoldCount() const { return m_chapter2GoldCount; }
    int chapter4TimeCount() const { return m_chapter4TimeCount; }
    int bonusQuota() const { return m_bonusQuota; }
    int stepIndex() const { return m_stepIndex; }
    AppFloor floor() const { return m_floor; }
    std::optional<Clock::LocalTime> lastTime() const { return m_lastTime; }
    QString lastSnapshot() const { return m_lastSnapshot; }
    bool silverReached() const { return m_silverReached; }
    bool isSilverNotified() const { return m_isSilverNotified; }
    bool isGoldNotified() const { return m_isGoldNotified; }
    bool isCurrentChapterCleared() const { return m_isCurrentChapterCleared; }
    bool isAnotherMode() const { return m_isAnotherMode; }
    QString lastExternalPrompt() const { return m_lastExternalPrompt; }
    int lastCountedChapter() const { return m_lastCountedChapter; }
    bool isLoaded() const { return m_isLoaded; }
    // Null once disposed.
    const QTimer* playTimer() const { return m_playTimer; }

    const QuestDefinition& currentQuest() const;
    int activeSilverQuota() const;
    // The silver quota, or in gold mode what remains of the gold target above it (0..999).
    int displayTargetCount() const;
    // The step at stepIndex; the chapter's last step when out of range; a placeholder for a chapter without steps.
    const StoryStep& currentStep() const;

    // One period of the play timer: counts a minute where chapter 4 asks for it and saves the change.
    void tick();
    // Writes the progress; dropped until loading has finished.
    void save();
    // Stops the play timer.
    void dispose();

    // With true, a missing or older version stamp found by the load is written later, by
    // writeSchemaVersion() or together with the next save, instead of during the load (a start-up
    // keeps that first write to the file out of its first frame). Older records read as they are.
    void setDeferSchemaVersion(bool defer) { m_deferSchemaVersion = defer; }
    // Writes the version stamp the load left pending; nothing when none is.
    void writeSchemaVersion();

signals:
    void changed();

private:
    void _load();
    void _readRecord(const Json& record);
    bool _countChapter4Time();
    bool _countUnit();
    void _checkRank();
    Json _record() const;

    StorageService& m_storage;
    bool m_deferSchemaVersion = false;
    bool m_schemaVersionPending = false;
    int m_chapterId = 1;
    int m_silverCount = 0;
    int m_goldCount = 0;
    int m_chapter2GoldCount = 0;
    int m_chapter4TimeCount = 0;
    int m_bonusQuota = 0;
    int m_stepIndex = 0;
    AppFloor m_floor = AppFloor::studio;
    std::optional<Clock::LocalTime> m_lastTime;
    QString m_lastSnapshot;
    bool m_silverReached = false;
    bool m_isSilverNotified = false;
    bool m_isGoldNotified = false;
    bool m_isCurrentChapterCleared = false;
    bool m_isAnotherMode = false;
    QString m_lastExternalPrompt;
    int m_lastCountedChapter = 0;
    bool m_isLoaded = false;
    QTimer* m_playTimer = nullptr;
};
