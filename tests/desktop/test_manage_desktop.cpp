#include "desktop/options/manage_desktop.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_service.h"
#include "core/utils/cartridge_share.h"
#include "desktop/options/option_buttons.h"
#include "desktop/widgets/styled_parts.h"
#include "desktop/dialogs/file_dialogs.h"
#include "desktop/dialogs/notice.h"
#include "desktop/options/options_dialogs.h"
#include "desktop/options/cartridge_section.h"
#include "desktop/options/cartridge_share_ui.h"
#include "desktop/options/theme_section.h"
#include "desktop/style/ui_scale.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <map>
#include <memory>

namespace CS = CartridgeShare;

namespace {

using Snapshot = std::map<QString, StoredValue>;

Snapshot snapshot(const StorageService& s)
{
    Snapshot values;
    for (const QString& key : s.keys())
        values.emplace(key, *s.get(key));
    return values;
}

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
    Json list = Json::array();
    for (int i = 0; i < items; ++i)
        list.push_back(Json{{"l", "素材" + std::to_string(i)}, {"v", "spell" + std::to_string(i)}});
    return json::dumpQ(Json::array({Json{{"name", "テスト"}, {"colorValue", 4283215696}, {"items", list}}}));
}

QString foldersText(int items)
{
    Json list = Json::array();
    for (int i = 0; i < items; ++i)
        list.push_back(Json{{"l", "作品" + std::to_string(i)}, {"v", "work" + std::to_string(i)}});
    return json::dumpQ(Json::array({Json{{"name", "マイフォルダ"}, {"items", list}}}));
}

template <typename D> D* openDialog(QObject* root)
{
    for (D* d : root->findChildren<D*>())
        if (d->isVisible())
            return d;
    return nullptr;
}

// A one-shot HTTP endpoint that records the first request and answers 200.
class Endpoint : public QObject {
public:
    QByteArray method;
    QByteArray path;
    QByteArray body;

    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void read(QTcpSocket* socket)
    {
        m_buffer += socket->readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : m_buffer.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (m_buffer.size() < end + 4 + length)
            return;
        const QList<QByteArray> request = m_buffer.left(m_buffer.indexOf('\r')).split(' ');
        method = request.value(0);
        path = request.value(1);
        body = m_buffer.mid(end + 4, length);
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_buffer;
};

} // namespace

class TestManageDesktop : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageService> m_store;
    std::unique_ptr<PuzzleController> m_puzzle;
    std::unique_ptr<AtelierController> m_atelier;
    std::unique_ptr<ManageDesktop> m_screen;
    std::unique_ptr<QSignalSpy> m_dataChanged;

    // Controllers and screen over the store as seeded so far, wired as the root wires them.
    void start()
    {
        m_puzzle = std::make_unique<PuzzleController>(*m_store);
        m_atelier = std::make_unique<AtelierController>(*m_store);
        m_puzzle->initApp();
        m_atelier->init();
        m_screen = std::make_unique<ManageDesktop>(*m_puzzle, *m_atelier, *m_store);
        connect(m_screen.get(), &ManageDesktop::dataChanged, m_screen.get(), [this] {
            m_atelier->init();
            m_puzzle->syncData();
        });
        m_dataChanged = std::make_unique<QSignalSpy>(m_screen.get(), &ManageDesktop::dataChanged);
        m_screen->resize(1200, 900);
        m_screen->show();
    }

    template <typename W = QWidget> W* find(const QString& name) { return m_screen->findChild<W*>(name); }
    void click(QWidget* widget)
    {
        QVERIFY(widget);
        QVERIFY(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    void openSection(const char* entry) { click(find(QLatin1String(entry))); }
    QString text(const char* name) { return find<QLabel>(QLatin1String(name))->text(); }
    QLineEdit* nameField() { return find<QLineEdit>(QStringLiteral("cartridgeNameField")); }
    Notice* notice() { return Notice::current(m_screen.get()); }
    bool noticeShown() { return notice() && notice()->isVisible(); }
    QString path(const QString& name) { return m_dir->filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Picks the file through the import card; the dialogs of the flow are left to the caller.
    void importFile(const QString& file)
    {
        openSection("entryBackup");
        FileDialogs::instance().setNextFileName(file);
        click(find(QStringLiteral("importButton")));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_store = std::make_unique<StorageService>();
        QVERIFY(m_store->init(m_dir->filePath(QStringLiteral("preferences.sqlite3"))));
    }

    void cleanup()
    {
        m_dataChanged.reset();
        m_screen.reset();
        m_atelier.reset();
        m_puzzle.reset();
        m_store.reset();
        m_dir.reset();
        // An answer left over by a failed test must not reach the next one.
        FileDialogs::instance().setNextFileName(QString());
        FileDialogs::instance().getOpenFileName(nullptr, QString(), QString(), QString());
    }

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
        m_store->setStringList(id + "_current_canvas", {pieceText("p1", "猫", "cat")});
        m_store->setStringList(id + "_history_data", {"[]"});
        start();
        openSection("entryCartridge");
        if (id != "A")
            click(find(QStringLiteral("cartridgeTile") + id));
        m_puzzle->updateCartridgeName(id, name);

        openSection("entryBackup");
        const QString file = path("out.json");
        FileDialogs::instance().setNextFileName(file);
        click(find(QStringLiteral("exportButton")));

        QCOMPARE(QFileInfo(FileDialogs::instance().lastRequest().path).fileName(),
                 CS::suggestedFileName(CS::packSubject(name)));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const auto pack = json::parse(QString::fromUtf8(written.readAll()));
        QVERIFY(pack && pack->is_object());
        QCOMPARE(json::qs((*pack)["metadata"]["original_id"].get<std::string>()), id);
        QCOMPARE(json::qs((*pack)["metadata"]["original_name"].get<std::string>()), name);
        QCOMPARE(json::dumpQ((*pack)["payload"]), json::dumpQ(CS::buildPack(*m_store, id)["payload"]));
        QVERIFY(!noticeShown());
    }

    void exportCancelledOrFailing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("cancelled") << QString() << QString();
        QTest::newRow("folder missing") << "missing/out.json"
                                        << "❌ 書き出し失敗: ";
    }
    void exportCancelledOrFailing()
    {
        QFETCH(QString, answer);
        QFETCH(QString, notice);
        start();
        openSection("entryBackup");
        FileDialogs::instance().setNextFileName(answer.isEmpty() ? answer : path(answer));
        click(find(QStringLiteral("exportButton")));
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
        m_store->setStringList("A_current_canvas", {pieceText("p1", "猫", "cat"), pieceText("p2", "海", "sea")});
        m_store->setStringList("A_history_data", {"[" + pieceText("h1", "空", "sky") + "]"});
        m_store->setString("A_material_data", categoriesText(3));
        m_store->setString("A_atelier_works_data", foldersText(2));
        m_store->setBool("A_hide_default", true);
        start();
        // Stored as the canvas controller writes it, so that leaving A below rewrites nothing.
        m_puzzle->saveAllData();

        openSection("entryBackup");
        FileDialogs::instance().setNextFileName(path("a.json"));
        click(find(QStringLiteral("exportButton")));

        openSection("entryCartridge");
        click(find(QStringLiteral("cartridgeTileB")));
        QCOMPARE(m_puzzle->cartridgeId(), QStringLiteral("B"));
        QVERIFY(m_puzzle->pieces().isEmpty());
        const int changesBefore = int(m_dataChanged->count());

        importFile(path("a.json"));
        auto* warning = openDialog<OverwriteWarningDialog>(m_screen.get());
        QVERIFY(warning);
        QCOMPARE(warning->findChild<QLabel*>("warningName")->text(), QStringLiteral("名前: 画像生成"));
        const QString date = warning->findChild<QLabel*>("warningDate")->text();
        QVERIFY(date.startsWith(QStringLiteral("日付: ")));
        QVERIFY(!date.contains('T'));
        QCOMPARE(date.size(), QStringLiteral("日付: 2024-01-01").size());
        QVERIFY(warning->findChild<QLabel*>("warningImportant")->text().contains(QStringLiteral("（B）")));
        click(warning->findChild<QPushButton*>("acceptButton"));

        QVERIFY(noticeShown());
        QCOMPARE(notice()->message(), QStringLiteral("✅ インポート完了！"));
        for (const char* suffix :
             {"current_canvas", "history_data", "material_data", "atelier_works_data", "hide_default"})
            QVERIFY2(m_store->get(QStringLiteral("B_") + suffix) == m_store->get(QStringLiteral("A_") + suffix),
                     suffix);
        QCOMPARE(m_dataChanged->count(), changesBefore + 1);
        // Both controllers show the imported cartridge without another load.
        QCOMPARE(m_puzzle->pieces().size(), 2);
        QCOMPARE(m_puzzle->pieces().at(1)->spell, QStringLiteral("sea"));
        QCOMPARE(m_puzzle->history().size(), 1);
        QCOMPARE(m_atelier->currentCartridgeId(), QStringLiteral("B"));
        QCOMPARE(CartridgeSection::countItems(m_atelier->categories()), 3);
        QCOMPARE(CartridgeSection::countItems(m_atelier->workFolders()), 2);
        openSection("entryCartridge");
        QCOMPARE(text("materialsCount"), QStringLiteral("3 個"));
        QCOMPARE(text("worksCount"), QStringLiteral("2 個"));
    }

    void rejectedFileWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<QString>("description");
        const QByteArray metadata = R"("metadata":{"type":"Cartridge_Pack","exported_at":"2024-05-06T07:08:09.123",)"
                                    R"("original_name":"X"})";
        QTest::newRow("no metadata") << QByteArray(R"({"payload":{}})") << false << CS::notPackError();
        QTest::newRow("another type") << QByteArray(R"({"metadata":{"type":"Other"},"payload":{}})") << false
                                      << CS::notPackError();
        QTest::newRow("an array") << QByteArray("[1,2]") << false << QString();
        QTest::newRow("a string") << QByteArray(R"("text")") << false << QString();
        QTest::newRow("no payload") << "{" + metadata + "}" << true << QString();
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
        writeFile("bad.json", bytes);
        start();
        const Snapshot before = snapshot(*m_store);
        const int changesBefore = int(m_dataChanged->count());

        importFile(path("bad.json"));
        auto* warning = openDialog<OverwriteWarningDialog>(m_screen.get());
        QCOMPARE(bool(warning), warns);
        if (warning)
            click(warning->findChild<QPushButton*>("acceptButton"));

        QVERIFY(noticeShown());
        QVERIFY(notice()->message().startsWith(QStringLiteral("❌ 読み込み失敗: ")));
        if (!description.isEmpty())
            QCOMPARE(notice()->message(), CS::failureNotice(description));
        QCOMPARE(notice()->background(), CS::failureBackground());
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
        writeFile("good.json", CS::exportPack(*m_store, "C").text.toUtf8());
        start();
        const Snapshot before = snapshot(*m_store);
        importFile(pickFile ? path("good.json") : QString());
        auto* warning = openDialog<OverwriteWarningDialog>(m_screen.get());
        QCOMPARE(bool(warning), pickFile);
        if (warning) {
            auto* cancel = warning->findChild<QPushButton*>("cancelButton");
            QCOMPARE(cancel->text(), QStringLiteral("やめる"));
            click(cancel);
            QVERIFY(!warning->isVisible());
        }
        QVERIFY(!noticeShown());
        QVERIFY(snapshot(*m_store) == before);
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
        if (id == "B")
            QCOMPARE(works + materials, QStringLiteral("0 個0 個"));

        m_store->setString(id + "_material_data", categoriesText(4));
        m_store->setString(id + "_atelier_works_data", foldersText(5));
        m_store->setStringList(id + "_current_canvas", {pieceText("p1", "猫", "cat")});
        m_store->setStringList("studio_history", {"set1"});
        m_store->setStringList("studio_favorites", {"fav1"});
        start();
        openSection("entryCartridge");
        if (id != "A")
            click(find(QStringLiteral("cartridgeTile") + id));
        QCOMPARE(text("worksCount"), QStringLiteral("5 個"));
        QCOMPARE(text("materialsCount"), QStringLiteral("4 個"));
        const int changesBefore = int(m_dataChanged->count());
        const QString name = m_puzzle->currentCartridgeName();

        openSection("entryBackup");
        auto* button = find<QPushButton>(QStringLiteral("resetCartridgeButton"));
        QCOMPARE(button->text(), "「" + name + "」を初期化");
        click(button);
        auto* dialog = openDialog<ResetConfirmDialog>(m_screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("dialogTitle")->text(), "⚠️「" + name + "」を初期化しますか？");
        QCOMPARE(dialog->findChild<QLabel*>("dialogText")->text(),
                 QStringLiteral("このカートリッジのデータ（素材・作品・おもちゃ箱・キメラ履歴）が全て消去されます。\n"
                                "バックアップをとっていない場合、復元はできません。\n\n"
                                "※お気に入り・履歴は全カートリッジ共通のため消えません。"));
        const Snapshot before = snapshot(*m_store);
        click(dialog->findChild<QPushButton*>("cancelButton"));
        QVERIFY(snapshot(*m_store) == before);
        QCOMPARE(m_puzzle->pieces().size(), 1);

        click(button);
        dialog = openDialog<ResetConfirmDialog>(m_screen.get());
        QVERIFY(dialog);
        click(dialog->findChild<QPushButton*>("resetButton"));
        QVERIFY(!dialog->isVisible());
        QVERIFY(noticeShown());
        QCOMPARE(notice()->message(), QStringLiteral("カートリッジを初期化しました"));
        QCOMPARE(notice()->durationMs(), 4000);
        QVERIFY(m_puzzle->pieces().isEmpty());
        QCOMPARE(m_store->getStringList("studio_history").value_or(QStringList()), QStringList{"set1"});
        QCOMPARE(m_store->getStringList("studio_favorites").value_or(QStringList()), QStringList{"fav1"});
        QCOMPARE(m_dataChanged->count(), changesBefore);
        openSection("entryCartridge");
        QCOMPARE(text("worksCount"), works);
        QCOMPARE(text("materialsCount"), materials);
    }

    // ---- cartridges and the name field ----

    void tilesSwitchCartridges()
    {
        start();
        openSection("entryCartridge");
        QCOMPARE(find<CartridgeTile>("cartridgeTileA")->name(), QStringLiteral("画像生成"));
        QVERIFY(find<CartridgeTile>("cartridgeTileA")->isCurrent());
        click(find("cartridgeTileA"));
        QCOMPARE(m_dataChanged->count(), 0);

        click(find("cartridgeTileB"));
        QCOMPARE(m_dataChanged->count(), 1);
        QCOMPARE(m_puzzle->cartridgeId(), QStringLiteral("B"));
        QCOMPARE(m_atelier->currentCartridgeId(), QStringLiteral("B"));
        QCOMPARE(m_store->getString("current_cartridge_id").value_or(QString()), QStringLiteral("B"));
        QVERIFY(find<CartridgeTile>("cartridgeTileB")->isCurrent());
        QVERIFY(!find<CartridgeTile>("cartridgeTileA")->isCurrent());
        QCOMPARE(nameField()->text(), QStringLiteral("音楽生成"));
        QCOMPARE(text("currentCartridgeHeader"), QStringLiteral("現在のカートリッジ: 音楽生成"));
    }

    void cartridgeWithoutName()
    {
        m_store->setString(
            "global_settings_data",
            R"({"currentCartridgeId":"A","cartridgeNames":{"A":"画像生成","B":"音楽生成"},"externalUrls":[]})");
        m_store->setString("current_cartridge_id", "C");
        start();
        openSection("entryCartridge");
        QCOMPARE(find<CartridgeTile>("cartridgeTileC")->name(), QStringLiteral("未設定"));
        QCOMPARE(text("currentCartridgeHeader"), QStringLiteral("現在のカートリッジ: 未定"));
        QCOMPARE(nameField()->text(), QString());
        QCOMPARE(find<QPushButton>("resetCartridgeButton")->text(), QStringLiteral("「未定」を初期化"));
    }

    void nameChange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withEnter");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trimmed, 登録") << "  夢の世界　 " << false << true << "夢の世界";
        QTest::newRow("Enter") << "新世界" << true << true << "新世界";
        QTest::newRow("キャンセル") << "新世界" << false << false << "画像生成";
        QTest::newRow("only spaces") << "   " << false << false << "画像生成";
    }
    void nameChange()
    {
        QFETCH(QString, typed);
        QFETCH(bool, withEnter);
        QFETCH(bool, confirm);
        QFETCH(QString, stored);
        start();
        openSection("entryCartridge");
        nameField()->setText(typed);
        if (withEnter)
            QTest::keyClick(nameField(), Qt::Key_Return);
        else
            click(find("cartridgeNameSubmit"));
        auto* dialog = openDialog<NameChangeDialog>(m_screen.get());
        QCOMPARE(bool(dialog), !typed.trimmed().isEmpty());
        if (dialog) {
            QCOMPARE(dialog->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("📝 カートリッジ名の変更確認"));
            QCOMPARE(dialog->findChild<QLabel*>("dialogText")->text(),
                     "現在のカートリッジ名を『" + typed.trimmed() + "』に変更してもいいかな？");
            click(dialog->findChild<QPushButton*>(confirm ? "confirmButton" : "cancelButton"));
            QVERIFY(!dialog->isVisible());
        }
        QCOMPARE(m_puzzle->currentCartridgeName(), stored);
        QCOMPARE(find<CartridgeTile>("cartridgeTileA")->name(), stored);
        QCOMPARE(text("currentCartridgeHeader"), "現在のカートリッジ: " + stored);
        QCOMPARE(find<QPushButton>("resetCartridgeButton")->text(), "「" + stored + "」を初期化");
        if (confirm) {
            QCOMPARE(nameField()->text(), stored);
            QVERIFY(noticeShown());
            QCOMPARE(notice()->message(), QStringLiteral("✨ カートリッジ名を新世界に同期したぜっ！"));
            QCOMPARE(notice()->durationMs(), 800);
            QVERIFY(m_store->getString("global_settings_data")->contains(stored));
        } else {
            QVERIFY(!noticeShown());
        }
    }

    void backDiscardsUnconfirmedName()
    {
        start();
        QSignalSpy back(m_screen.get(), &ManageDesktop::backRequested);
        openSection("entryCartridge");
        QCOMPARE(nameField()->text(), QStringLiteral("画像生成"));
        nameField()->setText(QStringLiteral("未確定の名前"));
        click(find("backButton"));
        QCOMPARE(back.count(), 1);
        QCOMPARE(nameField()->text(), QStringLiteral("画像生成"));
        QCOMPARE(m_puzzle->currentCartridgeName(), QStringLiteral("画像生成"));
        // The screen keeps its section while it is away.
        m_screen->hide();
        m_screen->show();
        QCOMPARE(m_screen->selectedSection(), int(ManageDesktop::cartridgeSelection));
    }

    // ---- default data ----

    void defaultDataCardOnlyForA_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("shown");
        QTest::newRow("A") << "A" << true;
        QTest::newRow("B") << "B" << false;
        QTest::newRow("C") << "C" << false;
    }
    void defaultDataCardOnlyForA()
    {
        QFETCH(QString, id);
        QFETCH(bool, shown);
        m_store->setString("current_cartridge_id", id);
        start();
        openSection("entryCartridge");
        QCOMPARE(find("defaultDataCard")->isVisible(), shown);
        click(find(id == "A" ? "cartridgeTileB" : "cartridgeTileA"));
        QCOMPARE(find("defaultDataCard")->isVisible(), !shown);
    }

    void defaultDataSwitch()
    {
        start();
        openSection("entryCartridge");
        auto* toggle = find<ToggleSwitch>("useDefaultSwitch");
        QVERIFY(toggle->isChecked());
        const QString builtIn = text("materialsCount");
        QVERIFY(builtIn != QStringLiteral("0 個"));

        click(toggle);
        QCOMPARE(m_store->getBool("use_default_A").value_or(true), false);
        QCOMPARE(m_dataChanged->count(), 1);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(notice()->message(), QStringLiteral("初期データをOFFにしました"));
        QCOMPARE(notice()->durationMs(), 800);
        QCOMPARE(text("materialsCount"), QStringLiteral("0 個"));

        click(toggle);
        QCOMPARE(m_store->getBool("use_default_A").value_or(false), true);
        QVERIFY(toggle->isChecked());
        QCOMPARE(notice()->message(), QStringLiteral("初期データを使用します"));
        QCOMPARE(text("materialsCount"), builtIn);
    }

    // ---- themes ----

    void themeSwatches_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("applied");
        QTest::addColumn<int>("marked");
        QTest::newRow("first") << 0 << 0 << 0;
        QTest::newRow("dark") << 5 << 5 << 5;
        QTest::newRow("last") << 10 << 10 << 10;
        QTest::newRow("out of range marks the first") << 3 << 11 << 0;
    }
    void themeSwatches()
    {
        QFETCH(int, pressed);
        QFETCH(int, applied);
        QFETCH(int, marked);
        start();
        QCOMPARE(m_screen->selectedSection(), int(ManageDesktop::themeColours));
        QSignalSpy chosen(m_screen.get(), &ManageDesktop::themeChangeRequested);
        click(find(QStringLiteral("themeSwatch%1").arg(pressed)));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), pressed);
        m_screen->setCurrentThemeIndex(applied);
        for (int i = 0; i < 11; ++i)
            QCOMPARE(find<ThemeSwatch>(QStringLiteral("themeSwatch%1").arg(i))->isSelected(), i == marked);
    }

    void followsTheScale()
    {
        start();
        UiScale::instance().updateForWidth(645);
        QCOMPARE(find("optionsMenu")->minimumWidth(), scaled(250));
        QCOMPARE(find("optionsTitleBar")->height(), scaled(56));
        UiScale::instance().updateForWidth(1290);
        QCOMPARE(find("optionsMenu")->minimumWidth(), 250);
    }

    // ---- endpoint ----

    void endpointSetting_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QStringList>("after"); // empty: key absent
        QTest::addColumn<bool>("refused");
        const QStringList later{"http://old", "https://second.example", ""};
        QTest::newRow("first address") << QStringList() << "  http://127.0.0.1:8188/ " << false
                                       << QStringList{"http://127.0.0.1:8188/"} << false;
        QTest::newRow("later entries kept")
            << later << "https://new.example/api" << false
            << QStringList{"https://new.example/api", "https://second.example", ""} << false;
        QTest::newRow("ftp refused") << later << "ftp://files.example" << false << later << true;
        QTest::newRow("file refused") << later << "file:///etc/passwd" << false << later << true;
        QTest::newRow("no scheme refused") << later << "localhost:8188" << false << later << true;
        QTest::newRow("no host refused") << later << "http://" << false << later << true;
        QTest::newRow("clear keeps later entries")
            << later << "" << true << QStringList{"", "https://second.example", ""} << false;
        QTest::newRow("clear the only entry") << QStringList{"http://old"} << "" << true << QStringList() << false;
    }
    void endpointSetting()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, typed);
        QFETCH(bool, clear);
        QFETCH(QStringList, after);
        QFETCH(bool, refused);
        if (!before.isEmpty())
            m_store->setStringList("global_external_urls", before);
        start();
        openSection("entryEndpoint");
        auto* field = find<QLineEdit>("endpointField");
        QCOMPARE(field->text(), before.value(0));
        if (clear) {
            click(find("endpointClear"));
        } else {
            field->setText(typed);
            click(find("endpointSave"));
        }
        QCOMPARE(m_store->getStringList("global_external_urls").value_or(QStringList()), after);
        QVERIFY(noticeShown());
        QCOMPARE(notice()->message().startsWith(QStringLiteral("❌")), refused);
        QCOMPARE(notice()->background() == CS::failureBackground(), refused);
        if (!refused)
            QCOMPARE(field->text(), after.value(0));
    }

    void endpointUsedByDispatch()
    {
        Endpoint endpoint;
        QVERIFY(endpoint.listen());
        start();
        openSection("entryEndpoint");
        find<QLineEdit>("endpointField")->setText(endpoint.base());
        click(find("endpointSave"));
        m_atelier->updateStudioSlot(0, Json{{"l", "猫"}, {"v", "cat"}});
        QString message;
        m_atelier->dispatchDualStream([&message](const QString& m) { message = m; });
        QTRY_VERIFY_WITH_TIMEOUT(!message.isEmpty(), 15000);
        QCOMPARE(endpoint.method, QByteArray("POST"));
        QCOMPARE(endpoint.path, QByteArray("/prompt"));
        const auto body = json::parse(QString::fromUtf8(endpoint.body));
        QVERIFY(body);
        QCOMPARE((*body)["positive"].get<std::string>(), std::string("cat"));
        QCOMPARE(message, QStringLiteral("🚀 AIへ指令を送信しました！"));
    }
};

QTEST_MAIN(TestManageDesktop)
#include "test_manage_desktop.moc"
