/*
 * Exercises PromptLabScreen, which parses a pasted chat-AI answer (label and spell lines, fenced
 * JSON, CSV, or a comma-separated prompt) into an ImportPreviewModel and then either registers the
 * ticked rows into an atelier category or lays them out as puzzle pieces. Each test gets a new
 * SQLite-backed StorageService in a temporary directory, an AtelierController and a
 * PuzzleController over that store, and a shown screen over both controllers. Pasting goes through
 * the input widget so the screen's own reading runs; tests wait on previewReady when they need the
 * preview, or click Register at once to check that registering reads the paste by itself. Pastes
 * longer than kReadAtOnceLimit are read on a thread, visible through isReading() and the progress
 * bar.
 */
#include "desktop/lab/prompt_lab_screen.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"
#include "desktop/canvas/canvas_sidebar.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/canvas/tag_board.h"
#include "desktop/dialogs/notice.h"
#include "desktop/lab/import_destination.h"
#include "desktop/lab/import_preview_model.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/menu_button.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString materialKey()
{
    // The material data key of cartridge A; stored() reads it to tell whether registering wrote
    // anything.
    return StorageKeys::name(StorageKeys::materialData, QStringLiteral("A"));
}

// A chat AI's answer: a line of talk, `count` rows in the given line format, a line of talk.
QString chatAnswer(int count, const QString& format = QStringLiteral("%1: %2"))
{
    // For count 2 and the default format the result is four lines: the opening talk, 素材0:
    // generated spell 0, 素材1: generated spell 1, and the closing talk.
    QStringList lines{QStringLiteral("はい、素材リストを作りました。")};
    for (int i = 0; i < count; ++i)
        lines.append(format.arg(QStringLiteral("素材%1").arg(i), QStringLiteral("generated spell %1").arg(i)));
    lines.append(QStringLiteral("ほかにも必要なら言ってくださいね！"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Holds the store, both controllers and the screen for one case; init builds them anew and cleanup
// tears them down.
class TestPromptLab : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts init calls so each case and data row opens its own database file, and no case reopens
    // a file an earlier one wrote.
    int m_runs = 0;
    // The controllers take the store by reference and the screen takes both controllers by
    // reference (see init), so each must outlive what refers to it; cleanup resets them in reverse
    // order.
    std::unique_ptr<StorageService> m_store;
    std::unique_ptr<AtelierController> m_atelier;
    std::unique_ptr<PuzzleController> m_puzzle;
    std::unique_ptr<PromptLabScreen> m_screen;

    template <typename W = QWidget> W* find(const char* name)
    {
        // Looks a child up by object name; the result is null when no child of that type has the
        // name.
        return m_screen->findChild<W*>(QLatin1StringView(name));
    }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    QString notice()
    {
        Notice* n = Notice::current(m_screen.get());
        // A hidden notice counts as none, so comparing against a message also proves the notice is
        // on screen.
        return n && n->isVisible() ? n->message() : QString();
    }
    ImportPreviewModel* model() { return m_screen->preview(); }
    QTableView* table() { return find<QTableView>("labPreviewTable"); }
    // index().data() reads the DisplayRole text of that cell.
    QString cell(int row, int column) { return model()->index(row, column).data().toString(); }
    // Pastes over the whole field; unless told not to, waits until the preview shows the paste.
    void paste(const QString& text, bool waitForPreview = true)
    {
        // The spy is made before the insert so a previewReady emitted during insertPlainText is
        // still counted, which is why count() is checked before waiting.
        QSignalSpy ready(m_screen.get(), &PromptLabScreen::previewReady);
        QPlainTextEdit* input = m_screen->input();
        input->setFocus();
        // Selecting all first makes the insert replace the whole field, as a paste over existing
        // text would.
        input->selectAll();
        input->insertPlainText(text);
        // Up to 60 s are allowed for the preview when the caller asks to wait.
        if (waitForPreview)
            QVERIFY(ready.count() > 0 || ready.wait(60000));
    }
    // Yields an empty string while the key is absent, so before and after values compare even when
    // nothing was ever stored.
    QString stored() const { return m_store->getString(materialKey()).value_or(QString()); }

private slots:
    void init()
    {
        // UiScale::instance() is shared by the whole process, so every case resets it to the base
        // width before building the screen.
        UiScale::instance().updateForWidth(1290);
        m_store = std::make_unique<StorageService>();
        // The pre-increment gives the first case store1.sqlite3, the second store2.sqlite3, and so
        // on.
        QVERIFY(m_store->init(m_dir.filePath(QStringLiteral("store%1.sqlite3").arg(++m_runs))));
        m_atelier = std::make_unique<AtelierController>(*m_store);
        // Both controllers are initialised before the screen is built over them.
        m_atelier->init();
        m_puzzle = std::make_unique<PuzzleController>(*m_store);
        m_puzzle->initApp();
        m_screen = std::make_unique<PromptLabScreen>(*m_atelier, *m_puzzle);
        m_screen->resize(1200, 900);
        m_screen->show();
        // Waiting for exposure makes sure focus, clicks and keys reach shown widgets.
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
    }
    void cleanup()
    {
        // The screen goes first because it refers to both controllers, and the controllers go
        // before the store they refer to.
        m_screen.reset();
        m_puzzle.reset();
        m_atelier.reset();
        m_store.reset();
    }

    void texts_data()
    {
        // Each row checks one label by object name; the rest of the body repeats the fixed button
        // texts, the input placeholder and the destination defaults for every row.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("title") << QStringLiteral("labTitle") << QStringLiteral("PROMPT LAB");
        QTest::newRow("header") << QStringLiteral("labHeader") << QStringLiteral("🔬 AI素材・一括インポート");
        QTest::newRow("subtitle") << QStringLiteral("labSubtitle")
                                  << QStringLiteral("AIが生成したテキストやJSONを貼り付けて、一気に素材登録するぜっ！");
        QTest::newRow("preview title") << QStringLiteral("labPreviewTitle")
                                       << QStringLiteral("📋 抽出された素材（プレビュー）");
        QTest::newRow("preview placeholder")
            << QStringLiteral("labPreviewPlaceholder") << QStringLiteral("ここに自動解析されたピースが並ぶんだぉ！");
        QTest::newRow("destination") << QStringLiteral("labDestinationCaption") << QStringLiteral("登録先");
    }
    void texts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        auto* label = m_screen->findChild<QLabel*>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(m_screen->input()->placeholderText(),
                 QStringLiteral("ここにAIの回答を貼り付けてね...\n例：[{'l': '赤色', 'v': 'red'}, ...]"));
        QCOMPARE(find<QPushButton>("labRegisterButton")->text(), QStringLiteral("アトリエに一括登録するぜっ！"));
        QCOMPARE(find<QPushButton>("labCanvasButton")->text(), QStringLiteral("キャンバスに展開"));
        QCOMPARE(find<QPushButton>("labCopyRequestButton")->text(), QStringLiteral("📋 AIへの依頼文をコピー"));
        QCOMPARE(find<QPushButton>("labClearButton")->text(), QStringLiteral("クリア"));
        QCOMPARE(find<MenuButton>("labBackButton")->text(), QStringLiteral("戻る"));
        QCOMPARE(m_screen->destination()->list()->itemText(0), QStringLiteral("＋ 新しいカテゴリ"));
        QCOMPARE(m_screen->destination()->nameField()->text(), QStringLiteral("AIインポート"));
    }

    void clear_data()
    {
        // The typed text ranges from nothing, through plain ASCII, to Japanese text with a line
        // break.
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty stays empty") << QString();
        QTest::newRow("typed") << QStringLiteral("[{'l': 'red', 'v': 'red'}]");
        QTest::newRow("pasted lines") << QStringLiteral("[{'l': '赤色', 'v': 'red'}]\n2行目");
    }
    void clear()
    {
        QFETCH(QString, typed);
        QPlainTextEdit* input = m_screen->input();
        input->setFocus();
        // Japanese text and line breaks arrive by pasting; plain ASCII is typed.
        if (typed.contains(QLatin1Char('\n')))
            input->insertPlainText(typed);
        else
            QTest::keyClicks(input, typed);
        QCOMPARE(input->toPlainText(), typed);
        click("labClearButton");
        QCOMPARE(input->toPlainText(), QString());
        // Clear also empties the preview model and brings the first placeholder back.
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(find<QLabel>("labPreviewPlaceholder")->text(),
                 QStringLiteral("ここに自動解析されたピースが並ぶんだぉ！"));
        // Both buttons stay enabled after clearing, even with nothing left to register.
        QVERIFY(find("labClearButton")->isEnabled());
        QVERIFY(find("labRegisterButton")->isEnabled());
    }

    void textSurvivesLeavingTheScreen()
    {
        QSignalSpy back(m_screen.get(), &PromptLabScreen::backRequested);
        m_screen->input()->setPlainText(QStringLiteral("貼り付けた回答"));
        // Pressing back emits backRequested, yet the pasted text survives the hide and show that
        // follow.
        QTest::mouseClick(find("labBackButton"), Qt::LeftButton);
        QCOMPARE(back.count(), 1);
        m_screen->hide();
        m_screen->show();
        QCOMPARE(m_screen->input()->toPlainText(), QStringLiteral("貼り付けた回答"));
    }

    void nothingReadableWritesNothing_data()
    {
        QTest::addColumn<QString>("text");
        // Columns: the pasted text and the placeholder expected after Register has been tried.
        QTest::addColumn<QString>("placeholder");
        const QString nothing = QStringLiteral("読み取れる素材がありません");
        // Empty or blank-only text keeps the initial placeholder, while text that has content but
        // no readable row switches it to the nothing-readable message.
        QTest::newRow("empty") << QString() << QStringLiteral("ここに自動解析されたピースが並ぶんだぉ！");
        QTest::newRow("blank lines") << QStringLiteral("  \n\n\t\n")
                                     << QStringLiteral("ここに自動解析されたピースが並ぶんだぉ！");
        QTest::newRow("only talk") << QStringLiteral("ごめんなさい、よくわかりません。\nもう一度教えてください！")
                                   << nothing;
        // A heading ending in a colon with nothing after it yields no row.
        QTest::newRow("a heading only") << QStringLiteral("素材リスト:") << nothing;
    }
    void nothingReadableWritesNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, placeholder);
        // All keys and the material data are kept so the test can prove that neither Register nor
        // the canvas button writes to the store.
        const QStringList keys = m_store->keys();
        const QString before = stored();
        paste(text, false);
        click("labRegisterButton");
        QCOMPARE(notice(), QStringLiteral("読み取れる素材がありません"));
        QCOMPARE(find<QLabel>("labPreviewPlaceholder")->text(), placeholder);
        click("labCanvasButton");
        QCOMPARE(notice(), QStringLiteral("読み取れる素材がありません"));
        QVERIFY(m_puzzle->pieces().isEmpty());
        QCOMPARE(m_store->keys(), keys);
        QCOMPARE(stored(), before);
        // A failed attempt leaves the pasted text in the input.
        QCOMPARE(m_screen->input()->toPlainText(), text);
    }

    // The chat answer as a user pastes it: prose, fifty rows, prose; one click registers them.
    void pasteAndRegisterIntoNewCategory_data()
    {
        QTest::addColumn<QString>("answer");
        // All three formats carry the same 50 labels and spells, so one set of checks covers them.
        QTest::newRow("label: spell") << chatAnswer(50);
        QStringList json;
        for (int i = 0; i < 50; ++i)
            json.append(QStringLiteral("  {\"l\": \"素材%1\", \"v\": \"generated spell %1\"}").arg(i));
        QTest::newRow("json in a fence") << QStringLiteral("以下がJSONです。\n```json\n[\n") +
                                                json.join(QStringLiteral(",\n")) +
                                                QStringLiteral("\n]\n```\n使ってみてね！");
        QTest::newRow("csv") << chatAnswer(50, QStringLiteral("%1,%2"));
    }
    void pasteAndRegisterIntoNewCategory()
    {
        QFETCH(QString, answer);
        // A canvas view over the same puzzle controller is shown first, so its TagBoard must pick
        // up the new category without being rebuilt.
        auto canvas = std::make_unique<PuzzleViewDesktop>(*m_puzzle);
        canvas->resize(1290, 1000);
        canvas->show();
        ColorSwatches* swatches = m_screen->destination()->swatches();
        QTest::mouseClick(swatches, Qt::LeftButton, Qt::NoModifier, swatches->swatchRect(2).center());
        QCOMPARE(swatches->current(), 2);

        // Registered right after the paste, before the preview had its turn.
        paste(answer, false);
        click("labRegisterButton");
        QCOMPARE(notice(), QStringLiteral("✨ 50 件を登録しました"));
        // The preview holds all 50 rows even though the click came before any wait for
        // previewReady.
        QCOMPARE(model()->rowCount(), 50);
        QCOMPARE(cell(49, ImportPreviewModel::Label), QStringLiteral("素材49"));
        QCOMPARE(cell(49, ImportPreviewModel::Spell), QStringLiteral("generated spell 49"));

        // The new category is appended last and named from the default name field.
        const Json& category = m_atelier->categories().back();
        QCOMPARE(json::qs(json::stringOr(category, "name")), QStringLiteral("AIインポート"));
        QCOMPARE(quint32(json::toInteger(category["color"])), ColorSwatches::colors()[2]);
        QCOMPARE(category["items"].size(), size_t(50));
        QCOMPARE(json::qs(json::stringOr(category["items"][0], "l")), QStringLiteral("素材0"));
        QVERIFY(stored().contains(QStringLiteral("generated spell 49")));
        // After registering, the destination list selects the new category, so a further register
        // goes there.
        QCOMPARE(m_screen->destination()->list()->currentText(), QStringLiteral("AIインポート"));

        // The canvas sidebar lists the new category at once.
        bool listed = false;
        // Any TagBoard under the canvas will do; the loop then scans every category title for the
        // new name.
        const TagBoard* board = canvas->findChild<TagBoard*>();
        QVERIFY(board);
        for (int i = 0; i < board->categoryCount(); ++i)
            listed = listed || board->categoryTitle(i) == QStringLiteral("AIインポート");
        QVERIFY(listed);

        // What was just registered reads as registered, so a second click adds nothing new.
        QTRY_COMPARE(cell(0, ImportPreviewModel::State), QStringLiteral("登録済み（AIインポート）"));
        QVERIFY(!model()->isChecked(0));
        click("labRegisterButton");
        QCOMPARE(notice(), QStringLiteral("登録する行にチェックを入れてね"));
        QCOMPARE(m_atelier->categories().back()["items"].size(), size_t(50));
    }

    void statuses()
    {
        // 1001 characters, one above the 1,000-character limit named in the expected status.
        const QString tooLong(1001, QLatin1Char('a'));
        // Five rows in order: a new row, a spell differing only by case and underscore (which the
        // expected status counts as a duplicate of row 1), an empty spell, the overlong spell, and
        // a spell already held by the category named in the last status.
        paste(QStringLiteral(
                  R"([{"l": "紅玉", "v": "ruby glow"}, {"l": "紅玉2", "v": "Ruby_Glow"}, {"l": "空", "v": ""},)"
                  R"( {"l": "長", "v": "%1"}, {"l": "背景", "v": "dark background"}])")
                  .arg(tooLong));
        // Check-all ticks every tickable row; the refused rows 2 and 3 stay unticked.
        click("labCheckAllButton");
        QCOMPARE(model()->rowCount(), 5);
        const QStringList expected{
            QStringLiteral("✨ 新規"), QStringLiteral("重複（1 行目と同じ）"), QStringLiteral("除外：呪文が空です"),
            QStringLiteral("除外：呪文が1,000文字を超えています"), QStringLiteral("登録済み（画風）")};
        for (int row = 0; row < 5; ++row)
            QCOMPARE(cell(row, ImportPreviewModel::State), expected[row]);
        // Refused rows cannot be ticked.
        QVERIFY(!(model()->flags(model()->index(2, ImportPreviewModel::Check)) & Qt::ItemIsUserCheckable));
        QVERIFY(!model()->isChecked(3));
        // The summary counts 1 new, 1 registered, 1 duplicate and 2 excluded, matching the five
        // statuses.
        QVERIFY(find<QLabel>("labSummary")->text().contains(QStringLiteral("新規 1・登録済み 1・重複 1・除外 2")));

        // Unticking by keyboard in the real table.
        table()->setFocus();
        table()->setCurrentIndex(model()->index(1, ImportPreviewModel::Check));
        // Space on the focused check cell toggles it through the table's own key handling, as a
        // keyboard user would.
        QTest::keyClick(table(), Qt::Key_Space);
        QVERIFY(!model()->isChecked(1));
        table()->setCurrentIndex(model()->index(4, ImportPreviewModel::Check));
        QTest::keyClick(table(), Qt::Key_Space);
        QVERIFY(!model()->isChecked(4));

        // Only row 0 is still ticked, so exactly one item is registered.
        click("labRegisterButton");
        QCOMPARE(notice(), QStringLiteral("✨ 1 件を登録しました"));
        QCOMPARE(m_atelier->categories().back()["items"].size(), size_t(1));
    }

    void editInPlace()
    {
        // Both lines share a spell, so row 1 starts as a duplicate of row 1 and unticked.
        paste(QStringLiteral("紅玉: ruby glow\n紅玉2: ruby glow"));
        QCOMPARE(cell(1, ImportPreviewModel::State), QStringLiteral("重複（1 行目と同じ）"));
        QVERIFY(!model()->isChecked(1));
        const QModelIndex spell = model()->index(1, ImportPreviewModel::Spell);
        table()->setCurrentIndex(spell);
        // edit() opens the delegate's QLineEdit inside the viewport, where the next line finds it.
        table()->edit(spell);
        auto* editor = table()->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("ember tone"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return commits through the event loop, so QTRY waits for the new spell; a unique spell
        // turns the row new and ticks it.
        QTRY_COMPARE(cell(1, ImportPreviewModel::Spell), QStringLiteral("ember tone"));
        QCOMPARE(cell(1, ImportPreviewModel::State), QStringLiteral("✨ 新規"));
        QVERIFY(model()->isChecked(1));

        // A weight that is not a number is not taken.
        QVERIFY(!model()->setData(model()->index(0, ImportPreviewModel::Weight), QStringLiteral("strong")));
        // Labels are trimmed when set, so the stored label has no surrounding spaces.
        QVERIFY(model()->setData(model()->index(0, ImportPreviewModel::Label), QStringLiteral("  真紅 ")));
        QCOMPARE(cell(0, ImportPreviewModel::Label), QStringLiteral("真紅"));

        click("labRegisterButton");
        // Both rows are registered in order, carrying the edited label and the edited spell.
        QCOMPARE(notice(), QStringLiteral("✨ 2 件を登録しました"));
        const Json& items = m_atelier->categories().back()["items"];
        QCOMPARE(json::qs(json::stringOr(items[0], "l")), QStringLiteral("真紅"));
        QCOMPARE(json::qs(json::stringOr(items[1], "v")), QStringLiteral("ember tone"));
    }

    void intoAnExistingCategory()
    {
        // The category is added straight through the controller; the screen's destination list
        // must already list it.
        m_atelier->addCategoryData(Json{{"name", "マイ素材"}, {"color", 4288585374u}});
        ImportDestination* destination = m_screen->destination();
        const int at = destination->list()->findText(QStringLiteral("マイ素材"));
        // Greater than 0 because index 0 is the new-category entry.
        QVERIFY(at > 0);
        destination->list()->setCurrentIndex(at);
        // Choosing an existing category hides the name field, which only a new category needs.
        QVERIFY(!destination->nameField()->isVisible());
        paste(QStringLiteral("深い青緑: deep teal blend"));
        click("labRegisterButton");
        QCOMPARE(notice(), QStringLiteral("✨ 1 件を登録しました"));
        QCOMPARE(json::qs(json::stringOr(m_atelier->categories().back(), "name")), QStringLiteral("マイ素材"));
        // The item goes into the existing category, which is still last, so no category was
        // appended.
        QCOMPARE(m_atelier->categories().back()["items"].size(), size_t(1));

        // A new category needs a name, and not a built-in one.
        destination->list()->setCurrentIndex(0);
        // The list is back on the new-category entry, whose name here collides with a built-in
        // category.
        destination->nameField()->setText(QStringLiteral("背景"));
        paste(QStringLiteral("渦: mint swirl"));
        click("labRegisterButton");
        QCOMPARE(notice(), QStringLiteral("「背景」は標準カテゴリの名前なので使えません"));
        // An empty name gets a different refusal from the built-in name.
        destination->nameField()->clear();
        click("labRegisterButton");
        QCOMPARE(notice(), QStringLiteral("新しいカテゴリの名前を入れてね"));
        // Neither refusal appended a category, so the last one is still the one made at the start.
        QCOMPARE(json::qs(json::stringOr(m_atelier->categories().back(), "name")), QStringLiteral("マイ素材"));
    }

    void promptOntoTheCanvas()
    {
        QSignalSpy shown(m_screen.get(), &PromptLabScreen::canvasRequested);
        // The comma-separated prompt becomes four rows, and the weight column is shown for this
        // kind of paste.
        paste(QStringLiteral("masterpiece, (silver hair:1.2), ((smile)), dark background"));
        QVERIFY(!table()->isColumnHidden(ImportPreviewModel::Weight));
        QCOMPARE(cell(1, ImportPreviewModel::Spell), QStringLiteral("silver hair"));
        // The explicit weight in (silver hair:1.2) is split into its own column, leaving the bare
        // spell.
        QCOMPARE(cell(1, ImportPreviewModel::Weight), QStringLiteral("1.2"));
        QCOMPARE(cell(3, ImportPreviewModel::Label), QStringLiteral("暗い背景")); // from the library
        click("labCanvasButton");
        QCOMPARE(shown.count(), 1);
        QCOMPARE(notice(), QStringLiteral("🧩 4 個のピースをキャンバスに置きました"));
        QCOMPARE(m_puzzle->generatedPrompt(),
                 QStringLiteral("masterpiece, (silver hair:1.2), (smile:1.21), dark background"));
        QCOMPARE(m_puzzle->pieces()[3]->name, QStringLiteral("暗い背景"));
        QCOMPARE(m_puzzle->pieces()[3]->colorValue, 0xFF4D4D00u);
        // A known spell takes its label from the library, while an unknown one keeps its spell as
        // the name and the grey colour.
        QCOMPARE(m_puzzle->pieces()[0]->name, QStringLiteral("傑作"));
        QCOMPARE(m_puzzle->pieces()[1]->name, QStringLiteral("silver hair"));
        QCOMPARE(m_puzzle->pieces()[1]->colorValue, PuzzleController::kGreyColor);
        // Placing pieces registers nothing, so the category count is the same as right after init.
        QCOMPARE(m_atelier->categories().size(), size_t(14)); // nothing registered
    }

    // A pasted prompt takes its labels from the same lookup as an expanded work: the materials,
    // then the works, then the toy box; only an unknown part shows its spell.
    void promptLabelsFromWorksAndToyBox()
    {
        // Works mode is set so the new category and its items go into the works, not the
        // materials.
        m_atelier->setMode(AtelierMode::works);
        m_atelier->addCategoryData(Json{{"name", "マイ作品"}});
        QVERIFY(m_atelier->addItemData(Json{{"l", "夕焼け"}, {"v", "sunset glow"}, {"memo", ""}}));
        QVERIFY(m_atelier->addItemData(Json{{"l", "作品の傑作"}, {"v", "masterpiece"}, {"memo", ""}}));
        m_atelier->addToToyBox(Json{{"l", "箱の夕焼け"}, {"v", "sunset glow"}});
        m_atelier->addToToyBox(Json{{"l", "箱入り"}, {"v", "boxed thing"}, {"color", 0xFF112233u}});
        // Traced lookups: masterpiece finds the material label before the work labelled 作品の傑作,
        // sunset glow finds the work before the toy-box entry, boxed thing is found only in the
        // toy box, and nowhere shows its own spell.
        paste(QStringLiteral("masterpiece, sunset glow, boxed thing, nowhere"));
        QCOMPARE(cell(0, ImportPreviewModel::Label), QStringLiteral("傑作"));
        QCOMPARE(cell(1, ImportPreviewModel::Label), QStringLiteral("夕焼け"));
        QCOMPARE(cell(2, ImportPreviewModel::Label), QStringLiteral("箱入り"));
        QCOMPARE(cell(3, ImportPreviewModel::Label), QStringLiteral("nowhere"));
        click("labCanvasButton");
        QCOMPARE(m_puzzle->pieces().size(), 4);
        QCOMPARE(m_puzzle->pieces()[1]->name, QStringLiteral("夕焼け"));
        QCOMPARE(m_puzzle->pieces()[2]->name, QStringLiteral("箱入り"));
        // A toy-box entry brings its own colour onto the canvas, while the unknown part gets the
        // grey colour.
        QCOMPARE(m_puzzle->pieces()[2]->colorValue, 0xFF112233u);
        QCOMPARE(m_puzzle->pieces()[3]->colorValue, PuzzleController::kGreyColor);
    }

    void copyTheRequest()
    {
        // Clearing the clipboard first proves the text below was written by the click.
        QGuiApplication::clipboard()->clear();
        click("labCopyRequestButton");
        QCOMPARE(QGuiApplication::clipboard()->text(), PromptLabScreen::aiRequestText());
        // The request text shows the JSON row shape the reader accepts.
        QVERIFY(PromptLabScreen::aiRequestText().contains(QStringLiteral("[{\"l\": ")));
        QCOMPARE(notice(), QStringLiteral("📋 AIへの依頼文をコピーしました。チャットAIに貼り付けてね"));
    }

    // A paste too long to read at once is read on a thread while the window keeps answering.
    void longPasteReadsAside()
    {
        // 100000 rows push the answer past kReadAtOnceLimit, which the next line checks, so the
        // reading goes to a thread.
        const QString answer = chatAnswer(100000);
        QVERIFY(answer.size() > PromptLabScreen::kReadAtOnceLimit);
        QSignalSpy ready(m_screen.get(), &PromptLabScreen::previewReady);
        paste(answer, false);
        // Register during the reading is refused with a wait message and adds no category.
        click("labRegisterButton");
        QVERIFY(m_screen->isReading());
        QVERIFY(find<QProgressBar>("labProgress")->isVisible());
        QCOMPARE(notice(), QStringLiteral("まだ読み取り中だぉ…終わるまで待ってね"));
        QCOMPARE(m_atelier->categories().size(), size_t(14));
        // Up to 120 s are allowed for the threaded reading to finish.
        QVERIFY(ready.wait(120000));
        QVERIFY(!m_screen->isReading());
        QVERIFY(!find<QProgressBar>("labProgress")->isVisible());
        QCOMPARE(model()->rowCount(), 100000);
        QCOMPARE(cell(99999, ImportPreviewModel::Spell), QStringLiteral("generated spell 99999"));
        // Once the reading is done the same button registers all 100000 rows into one new
        // category.
        click("labRegisterButton");
        QCOMPARE(notice(), QStringLiteral("✨ 100000 件を登録しました"));
        QCOMPARE(m_atelier->categories().back()["items"].size(), size_t(100000));
    }

    void anotherPasteAbandonsTheReading()
    {
        QSignalSpy ready(m_screen.get(), &PromptLabScreen::previewReady);
        // 50000 rows are enough to start a threaded reading, which QTRY waits to see begin.
        paste(chatAnswer(50000), false);
        QTRY_VERIFY(m_screen->isReading());
        // A second, short paste abandons the running reading; at this point only its preview has
        // arrived, giving one row and one previewReady.
        paste(QStringLiteral("赤: red"));
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(ready.count(), 1);
    }
};

// QTEST_MAIN builds the application object and runs each private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPromptLab)
#include "test_prompt_lab.moc"
