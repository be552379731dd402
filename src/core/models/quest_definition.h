#pragma once

#include <QString>

#include <vector>

// The quotas of one chapter.
struct QuestDefinition {
    int id = 0;
    QString title;
    QString goal;
    // 1 in every quest; nothing reads it.
    int reserved = 1;
    QString quotaLabel;
    int silverQuota = 0;
    // The total target, silver included; 0 when the chapter has no gold rank.
    int goldTarget = 0;
    QString clearMessage;
    QString silverMessage;
    QString goldMessage;
};

// The quest of each chapter. Created once; read-only.
class QuestData final {
public:
    static const std::vector<QuestDefinition>& quests();
    // The quest of the chapter, or the first quest when the chapter has none.
    static const QuestDefinition& getById(int id);
};
