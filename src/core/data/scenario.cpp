/*
 * Builds the four chapters of the story as fixed step lists and serves them by chapter number.
 * Each chapter function feeds a ChapterWriter, which appends one StoryStep per line and returns a
 * StepRef so that step can be adjusted by chained calls; take() then yields the finished list.
 * ScenarioMaster::chapters() runs the four functions once, on first use, into a map that
 * getSteps() reads, returning an empty list for any other number. StoryController reads these
 * steps through currentStep(), and a step's quotaCount, when above zero, replaces the chapter's
 * target in its counting.
 */
#include "core/data/scenario.h"

namespace {

using namespace std::chrono_literals;

// Sound paths stored on a step by cue(). The chime path is used by each chime() and by the chapter
// 1 prologue; the second is used by the dressing-up step.
const char* const kChimeSound = "audio/se/se_chime_02.mp3";
const char* const kDressUpSound = "audio/se/se_dressup_01.wav";
// Hint text shared by the opening exchange of chapters 1 and 2.
const char* const kTapHint = "タップで次へ";

// Adjusts the step just written.
class StepRef final {
public:
    // Holds a reference into the writer's vector, so it must be used before the next step is
    // added: a push_back that grows the vector would leave it pointing at released storage. Each
    // setter returns the same StepRef, so calls chain, and a later call wins over an earlier one
    // on the same field.
    explicit StepRef(StoryStep& step)
        : m_step(step)
    {
    }
    StepRef& at(DialoguePosition position)
    {
        m_step.position = position;
        return *this;
    }
    StepRef& caption(const char* text)
    {
        m_step.caption = QString::fromUtf8(text);
        return *this;
    }
    StepRef& hint(const char* text)
    {
        m_step.hint = QString::fromUtf8(text);
        return *this;
    }
    // A value above zero becomes the target StoryController::_countUnit uses while this step is
    // current, in place of displayTargetCount().
    StepRef& count(int quotaCount)
    {
        m_step.quotaCount = quotaCount;
        return *this;
    }
    StepRef& emphasised()
    {
        m_step.emphasis = true;
        return *this;
    }
    StepRef& effect(EffectType effect)
    {
        m_step.effect = effect;
        return *this;
    }
    // Overrides the true that mirka() sets, so a chain can still hide her figure.
    StepRef& character(bool shown)
    {
        m_step.showCharacter = shown;
        return *this;
    }
    StepRef& quota(QuotaType type)
    {
        m_step.quotaType = type;
        return *this;
    }
    // Shown centred and emphasised; moves on by itself after the duration.
    StepRef& timed(std::chrono::milliseconds duration)
    {
        m_step.duration = duration;
        // Because the position is set here, an at() placed before timed() or cue() in a chain is
        // lost, while one placed after it wins.
        m_step.position = DialoguePosition::center;
        m_step.emphasis = true;
        return *this;
    }
    StepRef& cue(const char* sound, std::chrono::milliseconds duration)
    {
        // The sound is set first and then timed() applies the duration, centring and emphasis, so
        // every cue step is also a timed step.
        m_step.sound = QString::fromUtf8(sound);
        return timed(duration);
    }
    StepRef& sceneChange()
    {
        m_step.sceneChange = true;
        return *this;
    }
    StepRef& onFloor(AppFloor floor)
    {
        m_step.floor = floor;
        return *this;
    }

private:
    StoryStep& m_step;
};

// Writes one chapter in order; a step's id is its position. Chapter 1 heads its steps with the
// scene, later chapters with the speaker's name.
class ChapterWriter final {
public:
    // Every builder except title() and system() takes its caption from heading(); those two use
    // the caption they are given.
    explicit ChapterWriter(bool sceneHeadings)
        : m_sceneHeadings(sceneHeadings)
    {
    }

    void scene(const char* heading) { m_scene = QString::fromUtf8(heading); }

    // A chapter's opening card: the label is its caption in either heading mode, and it moves on
    // by itself after two seconds.
    StepRef title(const char* label, const char* line)
    {
        return add(Speaker::title, QString::fromUtf8(label), line).timed(2s);
    }
    // The bell line with its sound, shown for two seconds under the current scene or an empty
    // caption.
    StepRef chime() { return add(Speaker::others, heading(""), "カランカラン...").cue(kChimeSound, 2s); }
    // Her lines show her figure unless a later character(false) hides it.
    StepRef mirka(const char* line) { return add(Speaker::mirka, heading("ミルカ"), line).character(true); }
    StepRef rowen(const char* line) { return add(Speaker::rowen, heading("ロウェン"), line); }
    StepRef narration(const char* line) { return add(Speaker::others, heading(""), line); }
    StepRef system(const char* caption, const char* line)
    {
        return add(Speaker::system, QString::fromUtf8(caption), line);
    }
    // The owner steps aside so that the screen she talks about stays visible.
    StepRef aside(const char* line)
    {
        return add(Speaker::mirka, heading("ミルカ"), line).at(DialoguePosition::bottom);
    }
    StepRef tutorial(QuotaType type, const char* line)
    {
        return add(Speaker::mirka, heading("ミルカ"), line).quota(type);
    }

    // Moves the list out, so call it once and last; afterwards the writer's vector is left
    // moved-from.
    std::vector<StoryStep> take() { return std::move(m_steps); }

private:
    // Example: in chapter 1, the narration after scene() for the prologue takes that scene text as
    // its caption; in chapter 2 each chime() gets an empty caption.
    QString heading(const char* name) const { return m_sceneHeadings ? m_scene : QString::fromUtf8(name); }

    // Sets only caption, one line, speaker and id; every other field keeps StoryStep's default
    // until a StepRef call changes it.
    StepRef add(Speaker speaker, const QString& caption, const char* line)
    {
        StoryStep step;
        // The id is the list size before the push, so it equals the step's index, which is what
        // StoryController's stepIndex selects. The title of every chapter gets 0, and chapter 1's
        // generate step gets 57.
        step.id = int(m_steps.size());
        step.caption = caption;
        step.lines = QStringList{QString::fromUtf8(line)};
        step.speaker = speaker;
        m_steps.push_back(std::move(step));
        return StepRef(m_steps.back());
    }

    bool m_sceneHeadings;
    QString m_scene;
    std::vector<StoryStep> m_steps;
};

// The first day: arrival, the shop, the six material drawers and the first generated picture.
std::vector<StoryStep> chapter1()
{
    // Scene headings are on, so each line below takes the most recent scene() text as its caption;
    // a scene() call must come before the steps it heads.
    ChapterWriter w(true);
    w.title("第1章", "AIはじめました。");
    w.scene("プロローグ");
    // This step, the first after the title, also sets the floor and marks a scene change; cue()
    // makes it a two-second timed step with the chime.
    w.narration("カランカラン...").cue(kChimeSound, 2s).onFloor(AppFloor::studio).sceneChange();

    w.scene("いらっしゃい");
    // Her voice comes from the back room; she only appears with her next line.
    w.mirka("いらっしゃい！").hint(kTapHint).character(false);
    w.rowen("こんにちは！\n今日からお世話になるロウェンです。").hint(kTapHint);
    w.mirka("あなたがロウェン君ね。\n私は店主のミルカ、よろしくね！").hint(kTapHint);
    w.rowen("よろしくお願いします！");

    w.scene("お店の紹介");
    w.mirka("ここは言葉のかけらを組み合わせて、\n魔法の呪文を仕立てるお店なんだ。");
    w.rowen("呪文……ですか？");
    w.mirka("そう。AIに絵を描いてもらうための呪文だよ。\nプロンプトって呼ぶ人もいるね。");
    w.rowen("AIに絵を……なんだか難しそうです。");

    w.scene("お仕事内容");
    w.mirka("大丈夫！お仕事はパズルみたいなものだから。");
    w.mirka("かけらには一つずつ、日本語の名前と\n英語の呪文がセットになってるの。");
    w.rowen("名前と呪文のセット……");
    w.mirka("かけらをキャンバスに並べると、\n呪文が順番につながって一つのプロンプトになるんだよ。");
    w.rowen("並べる順番も大事なんですね。");
    w.mirka("その通り！\n飲み込みが早いね。");

    w.scene("お着替え");
    w.mirka("じゃあ、まずは作業着に着替えてきてね。\n奥の部屋を使っていいよ。");
    // A five-second timed step with its own sound, also marked as a scene change.
    w.narration("（作業着に着替えています……）").cue(kDressUpSound, 5s).sceneChange();
    w.rowen("着替えてきました！");
    w.mirka("うん、よく似合ってる！\nそれじゃあ工房を案内するね。");

    w.scene("工房の案内");
    w.mirka("真ん中の広い場所がキャンバス。\nここにかけらを並べていくよ。");
    w.mirka("横の棚には素材が並んでるの。\nキャラや画風、背景なんかが引き出しごとに分かれてるよ。");
    w.rowen("たくさんありますね……！");
    w.mirka("最初から揃ってる素材だけでも、二百近くあるからね。");
    w.mirka("できあがった呪文は、作品としてアトリエに保存できるよ。");
    w.rowen("アトリエ……作品の保管庫みたいなものですか？");
    w.mirka("そうそう。素材の整理もアトリエでできるんだ。");

    w.scene("最初のお仕事");
    w.mirka("さっそく最初のお仕事をやってみよう！\nお客さんの注文は「女の子の絵」だよ。");
    w.rowen("はい、やってみます！");

    // Steps 29 to 40: open each drawer, then pick one material from it.
    w.scene("キャラを選択");
    // Each open-drawer step is moved to the bottom; each pick step keeps StoryStep's default
    // position.
    w.tutorial(QuotaType::openSlotA, "まずは「キャラ」の引き出しを開けてみて。").at(DialoguePosition::bottom);
    w.tutorial(QuotaType::selectItemA, "好きなキャラを一つ選んでね。");
    w.scene("画風を選択");
    w.tutorial(QuotaType::openSlotB, "次は「画風」の引き出しだよ。").at(DialoguePosition::bottom);
    w.tutorial(QuotaType::selectItemB, "絵の雰囲気を決める素材を選んでね。");
    w.scene("ポーズを選択");
    w.tutorial(QuotaType::openSlotC, "続いて「ポーズ」の引き出しを開けて。").at(DialoguePosition::bottom);
    w.tutorial(QuotaType::selectItemC, "どんなポーズにするか選んでみて。");
    w.scene("衣装を選択");
    w.tutorial(QuotaType::openSlotD, "今度は「衣装」の引き出しだよ。").at(DialoguePosition::bottom);
    w.tutorial(QuotaType::selectItemD, "着せたい服を選んでね。");
    w.scene("背景を選択");
    w.tutorial(QuotaType::openSlotE, "「背景」の引き出しも開けてみよう。").at(DialoguePosition::bottom);
    w.tutorial(QuotaType::selectItemE, "どこにいる絵にするか選んでね。");
    w.scene("ガードを選択");
    w.tutorial(QuotaType::openSlotF, "最後は「ガード」の引き出しだよ。").at(DialoguePosition::bottom);
    w.tutorial(QuotaType::selectItemF, "描いてほしくないものを選んでおこう。");
    w.rowen("描いてほしくないもの……ですか？");
    w.mirka("そう。ガードは、絵に入れたくないものを\nAIに伝えるための呪文なんだ。");

    w.scene("並べ替え");
    w.rowen("キャンバスにかけらが並びました！");
    w.mirka("かけらはドラッグで好きな順番に並べ替えられるよ。\nまとめて選んで動かすこともできるんだ。");
    w.scene("鍵をかける");
    w.mirka("残したいかけらには、鍵をかけておくと安心だよ。");
    w.scene("ガチャ");
    w.mirka("それから、これがガチャ！\n鍵のかかっていない所に、ランダムな素材が入るの。");
    w.rowen("迷ったときに便利そうですね！");
    w.scene("おもちゃ箱");
    w.mirka("使わないかけらは、おもちゃ箱にしまっておけるよ。");

    w.scene("確認");
    w.mirka("キャンバスの下を見て。\nかけらの呪文がつながってるでしょ？").hint("キャンバスの下のプロンプトを見てね");
    w.rowen("本当だ、英語の呪文が一列につながってます！");
    w.mirka("これがお客さんに渡すプロンプトだよ。\n「コピー」ボタンで写し取れるからね。");
    w.rowen("なるほど……！");

    w.scene("仕上げ");
    w.mirka("よし、準備はばっちり。\nあとは魔法を錬成するだけだね。");
    w.rowen("錬成……ドキドキします。");
    w.mirka("大丈夫、失敗しても何度でもやり直せるから。");
    w.rowen("よし……いきます！");

    w.scene("出発！");
    // count(1) makes 1 the target at this step. With silver at 0, the first unit counts. Once
    // silver is 1, the next count here switches to gold mode when the quest has a gold target, or
    // is refused when it has none.
    w.tutorial(QuotaType::generatePrompt, "GENERATEボタンで魔法を錬成しよう！")
        .count(1)
        .hint("下のGENERATEボタンを押してね！");

    w.scene("錬成成功");
    w.rowen("わあ……！本当に絵ができました！");
    w.mirka("おめでとう！\nこれがロウェン君の初めての作品だよ。");
    w.mirka("この調子で、明日からもよろしくね！");
    w.rowen("はい！");
    return w.take();
}

// The end of the first day: the story map.
std::vector<StoryStep> chapter2()
{
    // Speaker-name captions from here on, so narration and chimes carry an empty caption and
    // scene() has no effect.
    ChapterWriter w(false);
    w.title("第2章", "お疲れさまでした。");
    w.mirka("今日は１日お疲れさまでした").hint(kTapHint);
    w.mirka("そろそろ閉店の時間だね。").hint(kTapHint);
    w.rowen("はい。\nお疲れさまでした。").hint(kTapHint);
    w.chime();
    // The same placement and emphasis as a timed step, but no duration is set on it.
    w.mirka("あっ！").at(DialoguePosition::center).emphasised();
    w.rowen("わっ！").at(DialoguePosition::center).emphasised();
    w.mirka("ごめんごめん、風で扉が開いただけみたい。");
    w.rowen("びっくりしました……");
    w.mirka("そうだ、帰る前に渡したいものがあったんだ。");
    w.mirka("はい、これ。ストーリ地図だよ。");
    w.rowen("地図……ですか？");
    w.mirka("ロウェン君のお仕事の道のりが描いてあるの。");
    w.rowen("お仕事の道のり……");
    w.mirka("どこまで進んだか、次に何をするかがひと目でわかるよ。");
    w.aside("画面にある地図のボタンを見てね。");
    // caption() after tutorial() replaces the heading name, while the speaker stays the owner.
    w.tutorial(QuotaType::openStoryMap, "地図のボタンを押して、ストーリ地図を開いてみよう。")
        .caption("システム")
        .at(DialoguePosition::bottom);
    w.rowen("開きました！\n道がずっと続いてます。");
    w.mirka("今いるのが第2章。\n先にある印が、これからのお仕事だよ。");
    w.mirka("ノルマを達成すると、シルバーやゴールドの印がつくんだ。");
    w.tutorial(QuotaType::closeStoryMap, "確認できたら、地図を閉じてね。");
    w.rowen("次はどんなお仕事なんだろう……");
    w.mirka("それは明日のお楽しみ！");
    w.mirka("今日はゆっくり休んでね。");
    w.rowen("はい。お先に失礼します！");
    w.chime();
    w.rowen("明日も頑張るぞ！").at(DialoguePosition::center).emphasised();
    return w.take();
}

// An outing to the external workshop: gate settings, the history and sending from there.
std::vector<StoryStep> chapter3()
{
    ChapterWriter w(false);
    // Same speaker-name captions as chapter 2.
    w.title("第3話", "外出");
    w.chime();
    w.mirka("おはよう、ロウェン君！");
    w.rowen("おはようございます！");
    w.mirka("今日はちょっとお出かけするよ。");
    w.rowen("お出かけ、ですか？");
    w.mirka("うん。外の工房に呪文を届けに行くの。");
    w.mirka("外部工房っていってね、\nうちの呪文を受け取って絵にしてくれる場所なんだ。");
    w.rowen("お店の外にも工房があるんですね。");
    w.mirka("工房ごとに得意なことも、ルールも違うんだよ。");
    w.rowen("ルールが違うと、呪文の書き方も変わるんですか？");
    w.mirka("そういうこと。今日は外への届け方を覚えようね。");
    w.rowen("はい！");
    w.mirka("まずはアトリエの下にある、外部送信の棚を見てみて。");
    w.mirka("六つの枠に作品を入れて、\nまとめて外の工房に送れるんだ。");
    w.rowen("六つも入れられるんですか。");
    w.mirka("キャラ用、背景用みたいに枠を分けておくと便利だよ。");
    w.mirka("枠の組み合わせ方も、四通りから選べるんだ。");
    w.rowen("覚えることがいっぱいだ……");
    w.mirka("一度に全部覚えなくていいよ。\n使いながら慣れていこう。");
    w.mirka("それじゃ、出かけようか。");
    w.rowen("はい！");
    w.narration("（二人は街外れの外部工房へ向かった）");
    w.mirka("着いたよ。ここが外部工房。");
    w.rowen("うちのお店より、ずっと大きいですね。");
    w.mirka("呪文を届ける入口のことを、ここでは門って呼ぶの。");
    w.rowen("門……ですか。");
    w.mirka("どの門に届けるかは、設定で決めておくんだよ。");
    w.rowen("間違えたらどうなるんですか？");
    w.mirka("呪文が届かずに戻ってきちゃうの。\n五秒待って返事がなければ、あきらめて帰ってくるよ。");
    w.rowen("それは困りますね……");
    w.mirka("だから、設定は丁寧にね。");
    w.mirka("届けた呪文は履歴に残るから、あとで見返せるよ。");
    w.rowen("気に入った呪文はどうするんですか？");
    w.mirka("お気に入りに入れておけば、いつでも呼び出せるんだ。");
    w.rowen("便利ですね！");
    w.mirka("ふふ、でしょ？");
    w.mirka("それと、外の工房にはお店の中とは違う癖があるの。");
    w.rowen("癖、ですか？");
    w.mirka("同じ呪文でも、工房によって仕上がりが変わるんだ。");
    w.mirka("だから工房ごとに設定を用意しておくといいよ。");
    w.rowen("なるほど。");
    w.mirka("今日は二番目の門、ゲート2を使えるようにしてみよう。");
    w.rowen("ゲート2ですね。");
    w.mirka("準備はいい？");
    w.rowen("お願いします！");

    // Steps 46 to 51: set up gate 2 and make it the main gate.
    w.tutorial(QuotaType::openSettings, "まずは設定を開いてね。");
    w.tutorial(QuotaType::expandGate2, "「ゲート2」の項目を広げてみて。");
    w.tutorial(QuotaType::openPresetPicker, "プリセットの一覧を開こう。");
    w.tutorial(QuotaType::selectGemini, "一覧から「Gemini」を選んでね。");
    w.tutorial(QuotaType::saveGateSettings, "選べたら、設定を保存しよう。");
    w.tutorial(QuotaType::selectGate2Main, "最後に、ゲート2をメインの門にしてね。");
    w.rowen("できました！");
    w.mirka("ばっちり！\nこれでゲート2に呪文が届くよ。");
    w.mirka("次は、履歴から呪文を選んで送ってみよう。");
    w.rowen("履歴……さっきのお話にあったものですね。");
    w.tutorial(QuotaType::openHistory, "履歴を開いてみて。");
    w.tutorial(QuotaType::selectHistoryItem, "送りたい呪文を一つ選んでね。").at(DialoguePosition::bottom);
    w.rowen("これにします。");
    w.mirka("いいね。\nそれじゃあ、外の工房で錬成してみよう。");
    w.rowen("ドキドキします……");
    // No count() here, so StoryController uses the chapter's display target at this step unless
    // StoryStep's default quotaCount is above zero.
    w.tutorial(QuotaType::generatePrompt, "GENERATEボタンを押してね！");
    w.rowen("できました！\nでも、お店で作ったのと少し雰囲気が違います。");
    w.mirka("それがこの工房の癖だよ。");
    w.mirka("何度も作っているうちに、\nどんな呪文が合うのかわかってくるよ。");
    w.rowen("工房ごとに呪文を調整するんですね。");
    w.mirka("そう。外の工房独自のルールに慣れるのが、次の目標だね。");
    w.rowen("わかりました\n練習あるのみですね");
    return w.take();
}

// Tidying the storeroom: the toy box, chimera fusion and the whispering crystal.
std::vector<StoryStep> chapter4()
{
    // StoryController counts chapter 4 by minutes of play through _countChapter4Time(), which
    // still goes through _countUnit() and so still reads the current step's quotaCount.
    ChapterWriter w(false);
    w.title("第4章", "ささやき水晶");
    w.mirka("ロウェン君、ちょっと手伝ってくれる？");
    w.rowen("はい、何をしましょう？");
    w.mirka("倉庫の片付けをしたいの。\n古い素材がたくさん眠ってるんだ。");
    w.rowen("わかりました！");
    w.mirka("使わなくなった素材は、おもちゃ箱に入れておいてね。");
    w.rowen("捨てないんですか？");
    w.mirka("消した素材もおもちゃ箱に残しておけば、\nあとで取り出せるからね。");
    w.rowen("なるほど、安心ですね。");
    w.mirka("それと、おもちゃ箱の隣にあるのがキメラ合成の釜。");
    w.rowen("キメラ合成……？");
    w.mirka("二つの素材を混ぜて、新しい呪文を作るんだよ。");
    w.mirka("混ぜる割合も変えられるから、いろいろ試してみて。");
    w.rowen("作ったキメラはどこに行くんですか？");
    w.mirka("合成の履歴に、新しいものから十五個まで残るよ。");
    w.rowen("十五個……気に入ったものは早めに残さないとですね。");
    w.mirka("そうだね。アトリエに素材として入れておくといいよ。");
    w.rowen("はい！");
    w.rowen("あれ？この箱、なんだろう……");
    w.mirka("どうしたの？");
    w.rowen("棚の奥に、古い箱がありました。");
    w.mirka("そんな箱、あったかなあ……");
    w.rowen("開けてみてもいいですか？");
    w.mirka("うん、そっとね。");
    w.rowen("中に、光る石が入ってます。");
    w.mirka("きれいな石だね……");
    w.rowen("あれ、何か聞こえる……？");
    w.mirka("……本当だ。石がしゃべってる？");
    w.rowen("耳を近づけてみますね……");
    // A system step whose caption carries both names, shown centred with the shout effect.
    w.system("ロウェン ＆ ミルカ", "あ”！！").at(DialoguePosition::center).effect(EffectType::shout);
    w.mirka("これ、ささやき水晶だよ！");
    w.rowen("ささやき水晶？");
    w.mirka("離れた人と声を届け合える水晶なの。\nずっと探してたんだ！");
    // Narration without a caption, centred like the announcement it is.
    w.narration("ささやき水晶を手に入れた").at(DialoguePosition::center);
    w.rowen("すごいものを見つけちゃいました……");
    w.mirka("お手柄だよ、ロウェン君！");
    w.mirka("この水晶があれば、私が出かけていても話ができるよ。");
    w.rowen("お店に一人のときも安心ですね。");
    w.mirka("そういうこと。\nさっそく使い方を教えるね。");
    w.rowen("お願いします！");
    w.mirka("水晶はいつも、画面の右端に隠れてるの。");
    // This tutorial step carries both a quota type and the swipe guide effect.
    w.tutorial(QuotaType::swipeMirkaOption, "画面の右端を左にスワイプしてみて").effect(EffectType::guideSwipeMirka);
    w.aside("出てきたね。これが私を呼ぶためのメニューだよ。");
    w.aside("わからないことがあったら、ここからいつでも聞いてね。");
    w.aside("使い方の説明書も、ここから読めるんだ。");
    w.tutorial(QuotaType::openManual, "説明書を開いてみよう。").at(DialoguePosition::bottom);
    w.rowen("いろいろ書いてありますね。");
    w.mirka("困ったときは、まずここを見てね。");
    w.mirka("それでもわからなかったら、水晶で私を呼んで。");
    w.rowen("わかりました。");
    return w.take();
}

} // namespace

// Built on the first call; later calls return the same map, and C++ runs this one-time
// initialisation only once even if first calls overlap. The keys are 1 to 4, so StoryController's
// chapter numbers above 4 find nothing here.
const std::map<int, std::vector<StoryStep>>& ScenarioMaster::chapters()
{
    static const std::map<int, std::vector<StoryStep>> chapters{
        {1, chapter1()},
        {2, chapter2()},
        {3, chapter3()},
        {4, chapter4()},
    };
    return chapters;
}

const std::vector<StoryStep>& ScenarioMaster::getSteps(int chapter)
{
    // A static empty list lets the function return a reference for every chapter number. Example:
    // getSteps(5) returns it, and StoryController::currentStep() then falls back to its
    // placeholder step with id -1.
    static const std::vector<StoryStep> none;
    const auto& all = chapters();
    const auto it = all.find(chapter);
    return it == all.end() ? none : it->second;
}
