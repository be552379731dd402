/*
 * Drives the backup section of the options screen through its widgets and checks the effects on
 * the shared store, both controllers and the notice. Each test seeds store keys prefixed by a
 * cartridge id, then calls start() from ManageScreenFixture, opens sections by their entry objects
 * and clicks buttons found by object name. FileDialogs is told in advance which name its next
 * dialog returns, with an empty name meaning cancelled, so export and import run without user
 * input. Results are checked on the store itself, often against a snapshot taken before the
 * action, and on the count held by m_dataChanged.
 */
#include "desktop/options/manage_desktop.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_service.h"
#include "core/utils/cartridge_share.h"
#include "desktop/dialogs/file_dialogs.h"
#include "desktop/dialogs/notice.h"
#include "desktop/options/options_dialogs.h"
#include "desktop/options/cartridge_section.h"
#include "desktop/options/cartridge_share_ui.h"
#include "support/core/store_helpers.h"
#include "support/desktop/manage_screen.h"
#include "support/desktop/widget_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

namespace CS = CartridgeShare;

namespace {

// Serialises one canvas piece as JSON text, the form in which the canvas and history string lists
// hold each entry.
QString pieceText(const QString& id, const QString& name, const QString& spell)
{
    PromptPiece piece;
    piece.id = id;
    piece.name = name;
    piece.spell = spell;
    return json::dumpQ(piece.toJson());
}

// One category of `items` materials, as the atelier stores it.
QString categoriesText(int items)
{
    // Each item carries an l label and a v value; the counts checked later come from how many
    // items these lists hold, so categoriesText(3) gives a materials count of 3.
    Json list = Json::array();
    for (int i = 0; i < items; ++i)
        list.push_back(Json{{"l", "素材" + std::to_string(i)}, {"v", "spell" + std::to_string(i)}});
    return json::dumpQ(Json::array({Json{{"name", "テスト"}, {"colorValue", 4283215696}, {"items", list}}}));
}

// Same shape as categoriesText, but one named folder of works, so foldersText(2) shows as 2 works.
QString foldersText(int items)
{
    Json list = Json::array();
    for (int i = 0; i < items; ++i)
        list.push_back(Json{{"l", "作品" + std::to_string(i)}, {"v", "work" + std::to_string(i)}});
    return json::dumpQ(Json::array({Json{{"name", "マイフォルダ"}, {"items", list}}}));
}

} // namespace

// The backup section of the options screen: exporting and importing packs, and the reset.
class TestManageBackup : public QObject, protected ManageScreenFixture {
    Q_OBJECT

private slots:
    // QVERIFY here fails each test at once if the fixture cannot set up its store and screen.
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    // ---- export ----

    void exportWritesThePack_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("A") << "A"
                           << "画像生成";
        QTest::newRow("B, renamed") << "B"
                                    << "夜の曲";
    }
    void exportWritesThePack()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        // The keys carry the cartridge id as a prefix, so only this row's cartridge has data to
        // export.
        m_store->setStringList(id + "_current_canvas", {pieceText("p1", "猫", "cat")});
        m_store->setStringList(id + "_history_data", {"[]"});
        start();
        QVERIFY(openSection("entryCartridge"));
        // A is open after start(), so only other ids need their tile clicked before the export.
        if (id != "A")
            QVERIFY(clickWidget(find(QStringLiteral("cartridgeTile") + id)));
        m_puzzle->updateCartridgeName(id, name);

        QVERIFY(openSection("entryBackup"));
        const QString file = path("out.json");
        // The next file dialog returns this path, so the click below writes without user input.
        FileDialogs::instance().setNextFileName(file);
        QVERIFY(clickWidget(find(QStringLiteral("exportButton"))));

        // The name suggested in the dialog follows the renamed cartridge, so the rename must reach
        // the export.
        QCOMPARE(QFileInfo(FileDialogs::instance().lastRequest().path).fileName(),
                 CS::suggestedFileName(CS::packSubject(name)));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const auto pack = json::parse(QString::fromUtf8(written.readAll()));
        QVERIFY(pack && pack->is_object());
        QCOMPARE(json::qs((*pack)["metadata"]["original_id"].get<std::string>()), id);
        QCOMPARE(json::qs((*pack)["metadata"]["original_name"].get<std::string>()), name);
        // The payload must match one built straight from the store, which ties the button to the
        // same pack builder.
        QCOMPARE(json::dumpQ((*pack)["payload"]), json::dumpQ(CS::buildPack(*m_store, id)["payload"]));
        // A successful export shows no notice.
        QVERIFY(!noticeShown());
    }

    void exportCancelledOrFailing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("notice");
        // An empty answer stands for a cancelled dialog.
        QTest::newRow("cancelled") << QString() << QString();
        // The folder does not exist, so writing fails and the notice starts with this prefix.
        QTest::newRow("folder missing") << "missing/out.json"
                                        << "❌ 書き出し失敗: ";
    }
    void exportCancelledOrFailing()
    {
        QFETCH(QString, answer);
        QFETCH(QString, notice);
        start();
        QVERIFY(openSection("entryBackup"));
        FileDialogs::instance().setNextFileName(answer.isEmpty() ? answer : path(answer));
        QVERIFY(clickWidget(find(QStringLiteral("exportButton"))));
        // AllDirs lists directories regardless of the name filter, so this proves that no missing
        // folder was created, as well as no JSON file.
        QCOMPARE(QDir(m_dir->path()).entryList({"*.json"}, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(noticeShown(), !notice.isEmpty());
        if (!notice.isEmpty()) {
            QVERIFY(this->notice()->message().startsWith(notice));
            QCOMPARE(this->notice()->background(), CS::failureBackground());
        }
    }

    // ---- import ----

    void importRoundTripsAndReloads()
    {
        // Every per-cartridge key is filled, so the comparison after the import covers all five of
        // them.
        m_store->setStringList("A_current_canvas", {pieceText("p1", "猫", "cat"), pieceText("p2", "海", "sea")});
        m_store->setStringList("A_history_data", {"[" + pieceText("h1", "空", "sky") + "]"});
        m_store->setString("A_material_data", categoriesText(3));
        m_store->setString("A_atelier_works_data", foldersText(2));
        m_store->setBool("A_hide_default", true);
        start();
        // Stored as the canvas controller writes it, so that leaving A below rewrites nothing.
        m_puzzle->saveAllData();

        QVERIFY(openSection("entryBackup"));
        FileDialogs::instance().setNextFileName(path("a.json"));
        QVERIFY(clickWidget(find(QStringLiteral("exportButton"))));

        QVERIFY(openSection("entryCartridge"));
        // Importing into B while it is empty means every later match with A must come from the
        // pack.
        QVERIFY(clickWidget(find(QStringLiteral("cartridgeTileB"))));
        QCOMPARE(m_puzzle->cartridgeId(), QStringLiteral("B"));
        QVERIFY(m_puzzle->pieces().isEmpty());
        const int changesBefore = int(m_dataChanged->count());

        // The import first shows an overwrite warning with the pack's cartridge name, its export
        // day and the target cartridge.
        QVERIFY(importFile(path("a.json")));
        auto* warning = visibleChild<OverwriteWarningDialog>(m_screen.get());
        QVERIFY(warning);
        QCOMPARE(warning->findChild<QLabel*>("warningName")->text(), QStringLiteral("名前: 画像生成"));
        // Only the day is shown: the text has no time separator and is the same length as a
        // day-only string.
        const QString date = warning->findChild<QLabel*>("warningDate")->text();
        QVERIFY(date.startsWith(QStringLiteral("日付: ")));
        QVERIFY(!date.contains('T'));
        QCOMPARE(date.size(), QStringLiteral("日付: 2024-01-01").size());
        QVERIFY(warning->findChild<QLabel*>("warningImportant")->text().contains(QStringLiteral("（B）")));
        QVERIFY(clickWidget(warning->findChild<QPushButton*>("acceptButton")));

        QVERIFY(noticeShown());
        QCOMPARE(notice()->message(), QStringLiteral("✅ インポート完了！"));
        // Equal store values for each suffix mean the pack carries every key over unchanged.
        for (const char* suffix :
             {"current_canvas", "history_data", "material_data", "atelier_works_data", "hide_default"})
            QVERIFY2(m_store->get(QStringLiteral("B_") + suffix) == m_store->get(QStringLiteral("A_") + suffix),
                     suffix);
        // A successful import raises the change signal exactly once.
        QCOMPARE(m_dataChanged->count(), changesBefore + 1);
        // Both controllers show the imported cartridge without another load.
        QCOMPARE(m_puzzle->pieces().size(), 2);
        QCOMPARE(m_puzzle->pieces().at(1)->spell, QStringLiteral("sea"));
        QCOMPARE(m_puzzle->history().size(), 1);
        QCOMPARE(m_atelier->currentCartridgeId(), QStringLiteral("B"));
        QCOMPARE(CartridgeSection::countItems(m_atelier->categories()), 3);
        QCOMPARE(CartridgeSection::countItems(m_atelier->workFolders()), 2);
        QVERIFY(openSection("entryCartridge"));
        QCOMPARE(text("materialsCount"), QStringLiteral("3 個"));
        QCOMPARE(text("worksCount"), QStringLiteral("2 個"));
    }

    void rejectedFileWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<QString>("description");
        // The metadata is valid, so rows built on it get past the warning and fail only later.
        const QByteArray metadata = R"("metadata":{"type":"Cartridge_Pack","exported_at":"2024-05-06T07:08:09.123",)"
                                    R"("original_name":"X"})";
        // Missing or wrong metadata is reported with the not-a-pack description, and no warning is
        // shown.
        QTest::newRow("no metadata") << QByteArray(R"({"payload":{}})") << false << CS::notPackError();
        QTest::newRow("another type") << QByteArray(R"({"metadata":{"type":"Other"},"payload":{}})") << false
                                      << CS::notPackError();
        // Non-object files fail too; for these rows only the prefix of the message is checked.
        QTest::newRow("an array") << QByteArray("[1,2]") << false << QString();
        QTest::newRow("a string") << QByteArray(R"("text")") << false << QString();
        QTest::newRow("no payload") << "{" + metadata + "}" << true << QString();
        // work_list is a number where the other lists are text, and it follows valid fields; the
        // unchanged snapshot proves those earlier fields were not written either.
        QTest::newRow("mistyped field in the middle")
            << "{" + metadata +
                   R"(,"payload":{"theme_index":1,"hide_default":true,"material_list":"[]","work_list":7,)"
                   R"("canvas_state":[],"history_data":[]}})"
            << true << QString();
    }
    void rejectedFileWritesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, warns);
        QFETCH(QString, description);
        QVERIFY(writeFile("bad.json", bytes));
        start();
        // The snapshot is taken after start(), so any writes start() makes are not counted against
        // the import.
        const StoreSnapshot before = snapshot(*m_store);
        const int changesBefore = int(m_dataChanged->count());

        QVERIFY(importFile(path("bad.json")));
        auto* warning = visibleChild<OverwriteWarningDialog>(m_screen.get());
        QCOMPARE(bool(warning), warns);
        // Accepting the warning is what runs the import, so for these rows the failure comes after
        // it.
        if (warning)
            QVERIFY(clickWidget(warning->findChild<QPushButton*>("acceptButton")));

        QVERIFY(noticeShown());
        QVERIFY(notice()->message().startsWith(QStringLiteral("❌ 読み込み失敗: ")));
        if (!description.isEmpty())
            QCOMPARE(notice()->message(), CS::failureNotice(description));
        QCOMPARE(notice()->background(), CS::failureBackground());
        // Whatever the reason, a rejected file leaves every stored key as it was and signals no
        // change.
        QVERIFY(snapshot(*m_store) == before);
        QCOMPARE(m_dataChanged->count(), changesBefore);
    }

    void cancelledImportWritesNothing_data()
    {
        QTest::addColumn<bool>("pickFile");
        QTest::newRow("やめる") << true;
        QTest::newRow("no file chosen") << false;
    }
    void cancelledImportWritesNothing()
    {
        QFETCH(bool, pickFile);
        // The pack is exported from C before start(), so the file is valid and only the cancel can
        // stop the import.
        QVERIFY(writeFile("good.json", CS::exportPack(*m_store, "C").text.toUtf8()));
        start();
        const StoreSnapshot before = snapshot(*m_store);
        // An empty name means the file dialog was cancelled, so no warning appears.
        QVERIFY(importFile(pickFile ? path("good.json") : QString()));
        auto* warning = visibleChild<OverwriteWarningDialog>(m_screen.get());
        QCOMPARE(bool(warning), pickFile);
        if (warning) {
            auto* cancel = warning->findChild<QPushButton*>("cancelButton");
            QCOMPARE(cancel->text(), QStringLiteral("やめる"));
            QVERIFY(clickWidget(cancel));
            QVERIFY(!warning->isVisible());
        }
        QVERIFY(!noticeShown());
        QVERIFY(snapshot(*m_store) == before);
        // The count must be zero rather than a before-count, so neither start() nor the cancel may
        // signal a change here.
        QCOMPARE(m_dataChanged->count(), 0);
    }

    // ---- reset ----

    void resetFlow_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("A returns to the built-in data") << "A";
        QTest::newRow("B becomes empty") << "B";
    }
    void resetFlow()
    {
        QFETCH(QString, id);
        // What the atelier shows for a cartridge without stored data.
        StorageService fresh;
        QVERIFY(fresh.init(QStringLiteral(":memory:")));
        fresh.setString("current_cartridge_id", id);
        AtelierController reference(fresh);
        reference.init();
        const QString works = QString::number(CartridgeSection::countItems(reference.workFolders())) + " 個";
        const QString materials = QString::number(CartridgeSection::countItems(reference.categories())) + " 個";
        // B has no built-in data, so both of its counts are zero.
        if (id == "B")
            QCOMPARE(works + materials, QStringLiteral("0 個0 個"));

        // Five works and four materials differ from the reference counts, so the counts after the
        // reset show whether the data is really gone.
        m_store->setString(id + "_material_data", categoriesText(4));
        m_store->setString(id + "_atelier_works_data", foldersText(5));
        m_store->setStringList(id + "_current_canvas", {pieceText("p1", "猫", "cat")});
        // These lists are shared by all cartridges and must survive the reset, as the dialog text
        // says.
        m_store->setStringList("studio_history", {"set1"});
        m_store->setStringList("studio_favorites", {"fav1"});
        start();
        QVERIFY(openSection("entryCartridge"));
        if (id != "A")
            QVERIFY(clickWidget(find(QStringLiteral("cartridgeTile") + id)));
        QCOMPARE(text("worksCount"), QStringLiteral("5 個"));
        QCOMPARE(text("materialsCount"), QStringLiteral("4 個"));
        const int changesBefore = int(m_dataChanged->count());
        // The name appears in both the button and the dialog title.
        const QString name = m_puzzle->currentCartridgeName();

        QVERIFY(openSection("entryBackup"));
        auto* button = find<QPushButton>(QStringLiteral("resetCartridgeButton"));
        QCOMPARE(button->text(), "「" + name + "」を初期化");
        QVERIFY(clickWidget(button));
        auto* dialog = visibleChild<ResetConfirmDialog>(m_screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("dialogTitle")->text(), "⚠️「" + name + "」を初期化しますか？");
        QCOMPARE(dialog->findChild<QLabel*>("dialogText")->text(),
                 QStringLiteral("このカートリッジのデータ（素材・作品・おもちゃ箱・キメラ履歴）が全て消去されます。\n"
                                "バックアップをとっていない場合、復元はできません。\n\n"
                                "※お気に入り・履歴は全カートリッジ共通のため消えません。"));
        // The snapshot is taken before cancelling: the cancel must leave the store and the
        // canvas's one piece untouched.
        const StoreSnapshot before = snapshot(*m_store);
        QVERIFY(clickWidget(dialog->findChild<QPushButton*>("cancelButton")));
        QVERIFY(snapshot(*m_store) == before);
        QCOMPARE(m_puzzle->pieces().size(), 1);

        QVERIFY(clickWidget(button));
        // Each click opens the dialog again, so it is looked up afresh.
        dialog = visibleChild<ResetConfirmDialog>(m_screen.get());
        QVERIFY(dialog);
        QVERIFY(clickWidget(dialog->findChild<QPushButton*>("resetButton")));
        QVERIFY(!dialog->isVisible());
        QVERIFY(noticeShown());
        QCOMPARE(notice()->message(), QStringLiteral("カートリッジを初期化しました"));
        QCOMPARE(notice()->durationMs(), 4000);
        QVERIFY(m_puzzle->pieces().isEmpty());
        QCOMPARE(m_store->getStringList("studio_history").value_or(QStringList()), QStringList{"set1"});
        QCOMPARE(m_store->getStringList("studio_favorites").value_or(QStringList()), QStringList{"fav1"});
        // Unlike import, the reset does not raise the change signal counted here.
        QCOMPARE(m_dataChanged->count(), changesBefore);
        QVERIFY(openSection("entryCartridge"));
        // After the reset the counts equal the reference ones: built-in for A, zero for B.
        QCOMPARE(text("worksCount"), works);
        QCOMPARE(text("materialsCount"), materials);
    }
};

QTEST_MAIN(TestManageBackup)
#include "test_manage_backup.moc"
