/*
 * Drives the options screen, ManageDesktop, through the fixture's helpers and checks how each
 * click shows up in the puzzle and atelier controllers and in the key-value store. Each test first
 * seeds the store where it needs to, then calls start() to build the screen, opens a section by
 * its menu entry name, and clicks widgets found by object name. Data-driven cases pair a _data
 * method, which declares the columns and rows, with a test method that QFETCHes them, so every row
 * runs as its own case between init and cleanup. m_dataChanged is read through count() to check
 * how many data-change reports a step produced.
 */
#include "desktop/options/manage_desktop.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_service.h"
#include "core/utils/cartridge_share.h"
#include "desktop/options/option_buttons.h"
#include "desktop/widgets/styled_parts.h"
#include "desktop/dialogs/notice.h"
#include "desktop/options/options_dialogs.h"
#include "desktop/options/cartridge_section.h"
#include "desktop/options/cartridge_share_ui.h"
#include "desktop/options/theme_section.h"
#include "desktop/style/ui_scale.h"
#include "support/core/http_endpoint.h"
#include "support/desktop/manage_screen.h"
#include "support/desktop/widget_helpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace CS = CartridgeShare;

// The options screen: cartridges and their names, the default data, themes, the scale and the
// endpoint of the dispatch.
class TestManageDesktop : public QObject, protected ManageScreenFixture {
    Q_OBJECT

private slots:
    // QVERIFY inside init fails the case and skips its body if the fixture's setUp fails, so no
    // test runs on a half-built fixture.
    void init() { QVERIFY(setUp()); }
    // Runs after every test function and after every data row, so each row starts from a fresh
    // fixture.
    void cleanup() { tearDown(); }

    // ---- cartridges and the name field ----

    void tilesSwitchCartridges()
    {
        // Nothing is seeded here, so the defaults apply: cartridge A is current and its tile
        // carries the name checked next.
        start();
        QVERIFY(openSection("entryCartridge"));
        QCOMPARE(find<CartridgeTile>("cartridgeTileA")->name(), QStringLiteral("画像生成"));
        QVERIFY(find<CartridgeTile>("cartridgeTileA")->isCurrent());
        // Clicking the tile that is already current must report no data change, so the count stays
        // 0.
        QVERIFY(clickWidget(find("cartridgeTileA")));
        QCOMPARE(m_dataChanged->count(), 0);

        // Switching to B reports exactly one change, and the new id must reach the puzzle
        // controller, the atelier controller and the stored current_cartridge_id alike.
        QVERIFY(clickWidget(find("cartridgeTileB")));
        QCOMPARE(m_dataChanged->count(), 1);
        QCOMPARE(m_puzzle->cartridgeId(), QStringLiteral("B"));
        QCOMPARE(m_atelier->currentCartridgeId(), QStringLiteral("B"));
        QCOMPARE(m_store->getString("current_cartridge_id").value_or(QString()), QStringLiteral("B"));
        QVERIFY(find<CartridgeTile>("cartridgeTileB")->isCurrent());
        QVERIFY(!find<CartridgeTile>("cartridgeTileA")->isCurrent());
        // The name field and the header follow the new current cartridge, not the one the screen
        // was opened on.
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
        QVERIFY(openSection("entryCartridge"));
        // A cartridge without a name gets one placeholder on its tile and a different one in the
        // header and the reset button, while the name field stays empty.
        QCOMPARE(find<CartridgeTile>("cartridgeTileC")->name(), QStringLiteral("未設定"));
        QCOMPARE(text("currentCartridgeHeader"), QStringLiteral("現在のカートリッジ: 未定"));
        QCOMPARE(nameField()->text(), QString());
        QCOMPARE(find<QPushButton>("resetCartridgeButton")->text(), QStringLiteral("「未定」を初期化"));
    }

    void nameChange_data()
    {
        // Columns: the typed text, whether it is submitted with Enter instead of the submit
        // button, whether the dialog is confirmed, and the name expected afterwards.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withEnter");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("stored");
        // The typed text has ASCII spaces in front and an ideographic space behind;
        // QString::trimmed treats both as whitespace, so the dialog text and the stored name both
        // come out as the bare name.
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
        QVERIFY(openSection("entryCartridge"));
        // setText alone submits nothing; only the Enter key or the submit button starts the
        // confirmation.
        nameField()->setText(typed);
        if (withEnter)
            QTest::keyClick(nameField(), Qt::Key_Return);
        else
            QVERIFY(clickWidget(find("cartridgeNameSubmit")));
        // The dialog exists exactly when the trimmed text is non-empty, which is what the next
        // line checks.
        auto* dialog = visibleChild<NameChangeDialog>(m_screen.get());
        QCOMPARE(bool(dialog), !typed.trimmed().isEmpty());
        if (dialog) {
            QCOMPARE(dialog->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("📝 カートリッジ名の変更確認"));
            QCOMPARE(dialog->findChild<QLabel*>("dialogText")->text(),
                     "現在のカートリッジ名を『" + typed.trimmed() + "』に変更してもいいかな？");
            // Either button closes the dialog, and only the confirm button commits the name.
            QVERIFY(clickWidget(dialog->findChild<QPushButton*>(confirm ? "confirmButton" : "cancelButton")));
            QVERIFY(!dialog->isVisible());
        }
        // The resulting name is checked in four places at once: the controller, the tile, the
        // header and the reset button label.
        QCOMPARE(m_puzzle->currentCartridgeName(), stored);
        QCOMPARE(find<CartridgeTile>("cartridgeTileA")->name(), stored);
        QCOMPARE(text("currentCartridgeHeader"), "現在のカートリッジ: " + stored);
        QCOMPARE(find<QPushButton>("resetCartridgeButton")->text(), "「" + stored + "」を初期化");
        // A confirmed change also shows in the field, shows an 800 ms notice and is written into
        // the global settings JSON.
        if (confirm) {
            QCOMPARE(nameField()->text(), stored);
            QVERIFY(noticeShown());
            QCOMPARE(notice()->message(), QStringLiteral("✨ カートリッジ名を新世界に同期したぜっ！"));
            QCOMPARE(notice()->durationMs(), 800);
            QVERIFY(m_store->getString("global_settings_data")->contains(stored));
        } else {
            // Cancelling or entering blank text must not show any notice.
            QVERIFY(!noticeShown());
        }
    }

    void backDiscardsUnconfirmedName()
    {
        start();
        QSignalSpy back(m_screen.get(), &ManageDesktop::backRequested);
        QVERIFY(openSection("entryCartridge"));
        QCOMPARE(nameField()->text(), QStringLiteral("画像生成"));
        nameField()->setText(QStringLiteral("未確定の名前"));
        // Going back emits backRequested once and puts the committed name back into the field,
        // while the controller never sees the unconfirmed text.
        QVERIFY(clickWidget(find("backButton")));
        QCOMPARE(back.count(), 1);
        QCOMPARE(nameField()->text(), QStringLiteral("画像生成"));
        QCOMPARE(m_puzzle->currentCartridgeName(), QStringLiteral("画像生成"));
        // The screen keeps its section while it is away.
        m_screen->hide();
        // The section checked here is the one opened through entryCartridge.
        m_screen->show();
        QCOMPARE(m_screen->selectedSection(), int(ManageDesktop::cartridgeSelection));
    }

    // ---- default data ----

    void defaultDataCardOnlyForA_data()
    {
        // Columns: the cartridge made current before start and whether the default data card is
        // then visible.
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
        QVERIFY(openSection("entryCartridge"));
        QCOMPARE(find("defaultDataCard")->isVisible(), shown);
        // Switches to a different cartridge (B when starting on A, otherwise A), and the card must
        // flip, so its visibility follows the current cartridge rather than the one the screen
        // started with.
        QVERIFY(clickWidget(find(id == "A" ? "cartridgeTileB" : "cartridgeTileA")));
        QCOMPARE(find("defaultDataCard")->isVisible(), !shown);
    }

    void defaultDataSwitch()
    {
        start();
        QVERIFY(openSection("entryCartridge"));
        auto* toggle = find<ToggleSwitch>("useDefaultSwitch");
        QVERIFY(toggle->isChecked());
        // The built-in materials count is kept so it can be compared after the data is turned back
        // on.
        const QString builtIn = text("materialsCount");
        QVERIFY(builtIn != QStringLiteral("0 個"));

        // Turning it off asks first; cancelling changes nothing.
        QVERIFY(clickWidget(toggle));
        // The toggle stays on while the dialog is open; it only turns off after the off button is
        // pressed.
        auto* dialog = waitForDialog<DefaultDataOffDialog>(m_screen.get());
        QVERIFY(dialog);
        QVERIFY(toggle->isChecked());
        QVERIFY(clickWidget(dialog->findChild<QPushButton*>("cancelButton")));
        // Cancelling writes no use_default_A key at all, not even true.
        QVERIFY(!m_store->contains("use_default_A"));
        QCOMPARE(m_dataChanged->count(), 0);
        QVERIFY(toggle->isChecked());

        QVERIFY(clickWidget(toggle));
        dialog = waitForDialog<DefaultDataOffDialog>(m_screen.get());
        QVERIFY(dialog);
        QVERIFY(clickWidget(dialog->findChild<QPushButton*>("offButton")));
        // value_or(true) makes a missing key fail the check, so only a stored false passes.
        QCOMPARE(m_store->getBool("use_default_A").value_or(true), false);
        QCOMPARE(m_dataChanged->count(), 1);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(notice()->message(), QStringLiteral("初期データをOFFにしました"));
        QCOMPARE(notice()->durationMs(), 800);
        // With the defaults off, the materials count drops to zero.
        QCOMPARE(text("materialsCount"), QStringLiteral("0 個"));

        // Turning the data back on needs no dialog; value_or(false) makes a missing key fail, so a
        // stored true is required, and the count returns to the remembered value.
        QVERIFY(clickWidget(toggle));
        QCOMPARE(m_store->getBool("use_default_A").value_or(false), true);
        QVERIFY(toggle->isChecked());
        QCOMPARE(notice()->message(), QStringLiteral("初期データを使用します"));
        QCOMPARE(text("materialsCount"), builtIn);
    }

    // A pack can hide the built-ins of A: the switch then shows off, and turning it on shows them.
    void defaultDataSwitchFollowsAPacksHideSwitch()
    {
        // The pack's hide flag is seeded before start so the switch reads it while the screen is
        // built.
        m_store->setBool("A_hide_default", true);
        start();
        QVERIFY(openSection("entryCartridge"));
        auto* toggle = find<ToggleSwitch>("useDefaultSwitch");
        QVERIFY(!toggle->isChecked());
        QCOMPARE(text("materialsCount"), QStringLiteral("0 個"));
        QVERIFY(clickWidget(toggle));
        QVERIFY(toggle->isChecked());
        // Turning the switch on removes the hide flag rather than writing false, and both
        // controllers then see the same category count.
        QVERIFY(!m_store->contains("A_hide_default"));
        QCOMPARE(m_atelier->categories().size(), size_t(14));
        QCOMPARE(m_puzzle->categories().size(), size_t(14));
    }

    // ---- themes ----

    void themeSwatches_data()
    {
        // Columns: the swatch clicked, the index then passed to setCurrentThemeIndex, and the only
        // swatch expected marked.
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
        // The theme colours section is the one selected when the screen starts, so no section
        // needs opening.
        QCOMPARE(m_screen->selectedSection(), int(ManageDesktop::themeColours));
        QSignalSpy chosen(m_screen.get(), &ManageDesktop::themeChangeRequested);
        // The click only emits themeChangeRequested with the swatch index; the mark checked
        // afterwards follows setCurrentThemeIndex.
        QVERIFY(clickWidget(find(QStringLiteral("themeSwatch%1").arg(pressed))));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), pressed);
        m_screen->setCurrentThemeIndex(applied);
        for (int i = 0; i < 11; ++i)
            QCOMPARE(find<ThemeSwatch>(QStringLiteral("themeSwatch%1").arg(i))->isSelected(), i == marked);
    }

    void followsTheScale()
    {
        start();
        // 645 is half of 1290; at 1290 the menu width equals the unscaled 250, so 1290 acts as the
        // base width here.
        UiScale::instance().updateForWidth(645);
        QCOMPARE(find("optionsMenu")->minimumWidth(), scaled(250));
        QCOMPARE(find("optionsTitleBar")->height(), scaled(56));
        UiScale::instance().updateForWidth(1290);
        QCOMPARE(find("optionsMenu")->minimumWidth(), 250);
    }

    // ---- endpoint ----

    void endpointSetting_data()
    {
        // Columns: the list seeded into global_external_urls, the text typed, whether Clear is
        // pressed instead of Save, the list expected afterwards, and whether a failure notice is
        // expected.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QStringList>("after"); // empty: key absent
        QTest::addColumn<bool>("refused");
        // Three entries with an empty third: saving or clearing touches only entry 0 and keeps the
        // rest in place.
        const QStringList later{"http://old", "https://second.example", ""};
        // Surrounding spaces are trimmed while the trailing slash is kept.
        QTest::newRow("first address") << QStringList() << "  http://127.0.0.1:8188/ " << false
                                       << QStringList{"http://127.0.0.1:8188/"} << false;
        QTest::newRow("later entries kept")
            << later << "https://new.example/api" << false
            << QStringList{"https://new.example/api", "https://second.example", ""} << false;
        // Each refused row leaves the stored list exactly as it was seeded.
        QTest::newRow("ftp refused") << later << "ftp://files.example" << false << later << true;
        QTest::newRow("file refused") << later << "file:///etc/passwd" << false << later << true;
        QTest::newRow("no scheme refused") << later << "localhost:8188" << false << later << true;
        QTest::newRow("no host refused") << later << "http://" << false << later << true;
        // Clearing blanks entry 0 but keeps the list length when later entries exist; with a
        // single entry the key goes away entirely (next row).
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
        // An empty list means nothing is seeded, so the screen starts with no key at all.
        if (!before.isEmpty())
            m_store->setStringList("global_external_urls", before);
        start();
        QVERIFY(openSection("entryEndpoint"));
        auto* field = find<QLineEdit>("endpointField");
        // QStringList::value(0) returns an empty string for an empty list, so an unset endpoint
        // shows an empty field.
        QCOMPARE(field->text(), before.value(0));
        if (clear) {
            QVERIFY(clickWidget(find("endpointClear")));
        } else {
            field->setText(typed);
            QVERIFY(clickWidget(find("endpointSave")));
        }
        QCOMPARE(m_store->getStringList("global_external_urls").value_or(QStringList()), after);
        QVERIFY(noticeShown());
        // A refusal is recognised two ways: the message starts with the cross mark and the notice
        // uses the CartridgeShare failure background.
        QCOMPARE(notice()->message().startsWith(QStringLiteral("❌")), refused);
        QCOMPARE(notice()->background() == CS::failureBackground(), refused);
        // Only on success is the field rewritten to the new first entry.
        if (!refused)
            QCOMPARE(field->text(), after.value(0));
    }

    void endpointUsedByDispatch()
    {
        // A local HttpEndpoint is started first so its base address can be saved through the
        // screen as the dispatch target.
        HttpEndpoint endpoint;
        QVERIFY(endpoint.listen());
        start();
        QVERIFY(openSection("entryEndpoint"));
        find<QLineEdit>("endpointField")->setText(endpoint.base());
        QVERIFY(clickWidget(find("endpointSave")));
        // Slot 0 gets a label and a value; the request body later carries the value, not the
        // label.
        m_atelier->updateStudioSlot(0, Json{{"l", "猫"}, {"v", "cat"}});
        QString message;
        m_atelier->dispatchDualStream([&message](const QString& m) { message = m; });
        // The dispatch answers through its callback, so the test polls up to 15 s for the message
        // to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!message.isEmpty(), 15000);
        QCOMPARE(endpoint.method(), QByteArray("POST"));
        QCOMPARE(endpoint.path(), QByteArray("/prompt"));
        const auto body = json::parse(QString::fromUtf8(endpoint.body()));
        QVERIFY(body);
        // The POST to /prompt must carry the slot's value as the positive text.
        QCOMPARE((*body)["positive"].get<std::string>(), std::string("cat"));
        QCOMPARE(message, QStringLiteral("🚀 AIへ指令を送信しました！"));
    }
};

// QTEST_MAIN builds the application object and runs each private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestManageDesktop)
#include "test_manage_desktop.moc"
