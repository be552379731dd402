#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

enum class Speaker { title, mirka, rowen, system, others };

enum class Expression { defaultFace };

enum class DialoguePosition { top, center, bottom };

enum class AppFloor { studio };

enum class EffectType { none, shout, guideSwipeMirka };

// The user action a step waits for.
enum class QuotaType {
    none,
    openSlotA,
    openSlotB,
    openSlotC,
    openSlotD,
    openSlotE,
    openSlotF,
    selectItemA,
    selectItemB,
    selectItemC,
    selectItemD,
    selectItemE,
    selectItemF,
    generatePrompt,
    openStoryMap,
    closeStoryMap,
    openSettings,
    expandGate2,
    openPresetPicker,
    selectGemini,
    saveGateSettings,
    selectGate2Main,
    openHistory,
    selectHistoryItem,
    swipeMirkaOption,
    openManual,
};

// One step of the scenario. Only handed out as const: the scenario is fixed data.
struct StoryStep {
    int id = 0;
    QString caption;
    QStringList lines;
    QuotaType quotaType = QuotaType::none;
    // 0: the quest's target applies.
    int quotaCount = 0;
    Expression expression = Expression::defaultFace;
    std::optional<QString> sound;
    Speaker speaker = Speaker::others;
    bool emphasis = false;
    bool showCharacter = false;
    DialoguePosition position = DialoguePosition::top;
    // The step advances by itself after this time.
    std::optional<std::chrono::milliseconds> duration;
    std::optional<AppFloor> floor;
    bool sceneChange = false;
    std::optional<QString> hint;
    EffectType effect = EffectType::none;
};
