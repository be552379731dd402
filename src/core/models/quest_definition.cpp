/*
 * Holds the fixed quest table, built on the first call to quests() and kept in a function-local
 * static, and looks quests up by chapter id. buildQuests lists the quests through a helper that
 * turns UTF-8 literals into QString.
 */
#include "core/models/quest_definition.h"

namespace {

std::vector<QuestDefinition> buildQuests()
{
    // Arguments follow the QuestDefinition field order, with reserved fixed at 1 between goal and
    // quotaLabel.
    auto q = [](int id, const char* title, const char* goal, const char* quotaLabel, int silverQuota, int goldTarget,
                const char* clearMessage, const char* silverMessage, const char* goldMessage) {
        return QuestDefinition{id,
                               QString::fromUtf8(title),
                               QString::fromUtf8(goal),
                               1,
                               QString::fromUtf8(quotaLabel),
                               silverQuota,
                               goldTarget,
                               QString::fromUtf8(clearMessage),
                               QString::fromUtf8(silverMessage),
                               QString::fromUtf8(goldMessage)};
    };
    // The first quest has goldTarget 0 and an empty gold message: it has no gold rank.
    return {
        q(1, "始まりのアトリエ", "チュートリアル", "異なるAI画像を作成", 2, 0,
          "やったねロウェン君！\n次は一人で魔法を錬成してみてね✨",
          "すごーい！シルバーランク達成おめでとうっ✨\nこの調子でどんどんいっちゃおう！", ""),
        q(2, "ストーリ地図", "地図の機能を確認する", "異なるAI画像を作成", 5, 35, "地図の使い方はバッチリだね！",
          "だいぶ慣れてきたみたいだね♪\nこの調子で、新しい魔法にも挑戦してみよう！",
          "惚れ惚れしちゃう、君こそ\n外部工房のプロ職人さんだぜっ！"),
        q(3, "外出", "工房の設定と移動を完了する", "GeminiでAI画像を作成する", 5, 35,
          "これからは外の工房独自の\nルールに慣れる練習だよ。\n頑張ってね✨",
          "新しいルールの工房にも\nすっかり慣れたね！\nさすがロウェン君、すごいよ✨",
          "流石の適応力だね。\nもうどんな場所も思いのまま！\n外部工房のマスターだね！"),
        q(4, "第4話『ささやき水晶』", "ささやき水晶を使いこなす", "プレイ時間（分）", 10, 300,
          "これからは困ったときは呼んでね", "このお店でたくさんお仕事がんばったね", "店主顔負けの仕事ぶりだね！！"),
    };
}

} // namespace

const std::vector<QuestDefinition>& QuestData::quests()
{
    static const std::vector<QuestDefinition> quests = buildQuests();
    return quests;
}

const QuestDefinition& QuestData::getById(int id)
{
    // Linear scan; the list is short and fixed.
    for (const QuestDefinition& quest : quests()) {
        if (quest.id == id)
            return quest;
    }
    // An unknown id, such as 0 or 99, yields the first quest rather than failing.
    return quests().front();
}
