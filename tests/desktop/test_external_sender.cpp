/*
 * Tests the desktop panel that copies, saves and sends the studio slot sets. It covers the group
 * copy buttons, the favorites and history side bars, the slot pickers, drops onto slot cards and
 * the keep area, the failure notice when the store cannot be written, and the mini-remote window
 * mode. Each test builds an AtelierFixture or AtelierScreen, constructs ExternalSenderDesktop on
 * its controller and store, and shows it. It then drives child widgets found by object name and
 * checks the controller, the clipboard, the stored lists and the Notice the panel shows. Slot
 * contents are written through the controller, so each check also shows that the panel follows
 * controller changes made while it is visible.
 */
#include "core/controllers/atelier_controller.h"
#include "core/services/storage_service.h"
#include "desktop/atelier/atelier_item_area.h"
#include "desktop/widgets/drag_payload.h"
#include "desktop/studio/desktop_slot_card.h"
#include "desktop/studio/external_sender_desktop.h"
#include "desktop/studio/studio_copy_button.h"
#include "desktop/dialogs/notice.h"
#include "desktop/style/tone.h"
#include "support/core/atelier_fixtures.h"
#include "support/core/http_endpoint.h"
#include "support/core/json_records.h"
#include "support/desktop/atelier_screen.h"
#include "support/core/store_helpers.h"
#include "support/desktop/widget_helpers.h"

#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Store keys for the favorites and history string lists. Tests seed them through the fixture
// callback before the panel exists and read them back from the store or from an on-disk snapshot.
const QString kFavorites = QStringLiteral("studio_favorites");
const QString kHistory = QStringLiteral("studio_history");

// The slots as JSON texts, "" for an empty slot.
QStringList slotTexts(const AtelierController& controller)
{
    // An empty optional becomes a null QString, so expected lists can use QString() for empty
    // slots and compare whole records as dumped text.
    QStringList out;
    for (const auto& slot : controller.studioSlots())
        out << (slot ? QString::fromStdString(slot->dump()) : QString());
    return out;
}

// Text i goes to slot i through the controller, and an empty string clears that slot. A list
// shorter than the slot count leaves the later slots untouched, so three entries change only slots
// 0 to 2.
void fillSlots(AtelierController& controller, const QStringList& texts)
{
    for (int i = 0; i < int(texts.size()); ++i)
        controller.updateStudioSlot(i, texts[i].isEmpty() ? std::nullopt : std::optional<Json>(record(texts[i])));
}

// The visible lines of a side bar list, top to bottom.
QList<QWidget*> listLines(QWidget* list)
{
    QList<QWidget*> lines;
    // Lines are found by object name anywhere below the list, and hidden ones are left out so only
    // what the user sees is counted.
    for (QWidget* line : list->findChildren<QWidget*>(QStringLiteral("studioListLine"))) {
        if (!line->isHidden())
            lines << line;
    }
    // Sorting by y gives screen order, whatever order findChildren returns the children in.
    std::sort(lines.begin(), lines.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return lines;
}

QStringList lineTexts(QWidget* list)
{
    // Each visible line contributes the text of its studioListText label, top to bottom, so a
    // set's line is checked by the label summary it displays.
    QStringList texts;
    for (QWidget* line : listLines(list))
        texts << line->findChild<QLabel*>(QStringLiteral("studioListText"))->text();
    return texts;
}

} // namespace

// Qt Test case for ExternalSenderDesktop. Each private slot is one test, and a slot named X_data
// supplies the rows that X runs once each.
class TestExternalSender : public QObject {
    Q_OBJECT

private slots:
    void smartCopy_data()
    {
        // mode 2 selects the modeBc button and any other value selects modeSingle. button names
        // the group copy button, and slotRecords fills slots from index 0.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("slotRecords");
        QTest::addColumn<QString>("copied"); // empty: nothing to copy
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("durationMs");
        // An invalid QColor in a row makes smartCopy skip the background check.
        QTest::addColumn<QColor>("background");
        const QColor blue(0xFF2196F3);
        const QColor teal(0xFF009688);
        // Only slot 0 holds a value, so PRIME copies just "a" and shows the 4000 ms notice in the
        // first colour.
        QTest::newRow("filled group") << 0 << QStringLiteral("groupButton_PRIME")
                                      << QStringList{QStringLiteral(R"({"l":"A","v":"a"})"), QString()}
                                      << QStringLiteral("a") << QStringLiteral("🚀 PRIME を射出しました") << 4000
                                      << blue;
        // Slots 0 and 1 are empty and only slot 2 has a value, yet PRIME finds nothing to copy.
        // Slot 2 therefore lies outside PRIME in single mode, and the short 500 ms warning is
        // expected.
        QTest::newRow("empty group") << 0 << QStringLiteral("groupButton_PRIME")
                                     << QStringList{QString(), QString(), QStringLiteral(R"({"v":"elsewhere"})")}
                                     << QString() << QStringLiteral("⚠️ コピーする内容がありません")
                                     << 500 << QColor();
        // Copying prefers v and falls back to spell, joined by ", ": the first record gives "x"
        // and the second "z". The dispatch prompt checked in smartCopy prefers spell instead and
        // yields "y, z".
        QTest::newRow("v before spell") << 0 << QStringLiteral("groupButton_PRIME")
                                        << QStringList{QStringLiteral(R"({"v":"x","spell":"y"})"),
                                                       QStringLiteral(R"({"spell":"z"})")}
                                        << QStringLiteral("x, z") << QStringLiteral("🚀 PRIME を射出しました") << 4000
                                        << blue;
        // In mode 2 NUANCE_ADJUST yields "b, , t". Slot 0's "p" is absent, and an empty part
        // stands between b and t rather than being dropped.
        QTest::newRow("merged sector")
            << 2 << QStringLiteral("groupButton_NUANCE_ADJUST")
            << QStringList{QStringLiteral(R"({"v":"p"})"),        QString(),
                           QStringLiteral(R"({"v":"b"})"),        QString(),
                           QStringLiteral(R"({"l":"no spell"})"), QStringLiteral(R"({"v":"t"})")}
            << QStringLiteral("b, , t") << QStringLiteral("🚀 NUANCE ADJUST を射出しました") << 4000 << teal;
    }
    // Runs one smartCopy_data row: it picks the mode, presses the named group button and checks
    // the clipboard and the notice.
    void smartCopy()
    {
        QFETCH(int, mode);
        QFETCH(QString, button);
        QFETCH(QStringList, slotRecords);
        QFETCH(QString, copied);
        QFETCH(QString, notice);
        QFETCH(int, durationMs);
        QFETCH(QColor, background);
        AtelierFixture atelier;
        ExternalSenderDesktop panel(*atelier.controller, atelier.store);
        panel.show();
        // Slots are filled after show(), so the copy must read the controller's current slots, not
        // a state captured at construction.
        fillSlots(*atelier.controller, slotRecords);
        // The clipboard is primed so that a press that copies nothing can be told apart from one
        // that copies text.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        // The mode is switched before the copy button is looked up, because the group buttons
        // offered depend on the mode.
        panel.findChild<QPushButton*>(mode == 2 ? QStringLiteral("modeBc") : QStringLiteral("modeSingle"))->click();
        auto* copy = panel.findChild<StudioCopyButton*>(button);
        QVERIFY(copy);
        copy->click();

        // A row whose copied column is empty expects the primed text to survive untouched.
        QCOMPARE(QGuiApplication::clipboard()->text(), copied.isEmpty() ? QStringLiteral("before") : copied);
        Notice* shown = shownNotice(&panel);
        QVERIFY(shown);
        QCOMPARE(shown->message(), notice);
        QCOMPARE(shown->durationMs(), durationMs);
        if (background.isValid())
            QCOMPARE(shown->background(), background);
        // Only this row checks the prompt, because it is the one row where the copy and the
        // dispatch choose different fields.
        if (QTest::currentDataTag() == QByteArray("v before spell"))
            QCOMPARE(atelier.controller->fullPrompt(), QStringLiteral("y, z")); // the dispatch reads "spell" first
    }

    void loadSet_data()
    {
        // Each row stores one favorite set text. The test first fills all seven slots with "old",
        // so expected shows which slots a load replaced, cleared (empty string) or left alone.
        QTest::addColumn<QString>("set");
        QTest::addColumn<QStringList>("expected");
        const QString old = QStringLiteral(R"({"l":"old"})");
        const QString a = QStringLiteral(R"({"l":"A","v":"a"})");
        const QString c = QStringLiteral(R"({"l":"C","v":"c"})");
        // Nulls clear their slots and records replace them. The seventh element G is not applied
        // and slot 6 keeps "old", so a load covers only the first six slots.
        QTest::newRow("favorite with nulls")
            << QStringLiteral(R"([{"l":"A","v":"a"},null,{"l":"C","v":"c"},null,null,{"l":"F"},{"l":"G"}])")
            << QStringList{a, QString(), c, QString(), QString(), QStringLiteral(R"({"l":"F"})"), old};
        // Missing elements clear slots 1 to 5 just as nulls would, while slot 6 again keeps "old".
        QTest::newRow("short array") << QStringLiteral(R"([{"l":"A","v":"a"}])")
                                     << QStringList{a, QString(), QString(), QString(), QString(), QString(), old};
        // Text that does not parse as JSON is ignored and leaves every slot as it was.
        QTest::newRow("not JSON ignored") << QStringLiteral("[{") << QStringList{old, old, old, old, old, old, old};
        // A JSON object instead of an array is ignored in the same way.
        QTest::newRow("not an array ignored")
            << QStringLiteral(R"({"l":"A"})") << QStringList{old, old, old, old, old, old, old};
        // Loading stops at the first element that is neither a record nor null. A and the null are
        // applied, while the 5 and everything after it leave "old" in place.
        QTest::newRow("broken element stops") << QStringLiteral(R"([{"l":"A","v":"a"},null,5,null])")
                                              << QStringList{a, QString(), old, old, old, old, old};
    }
    void loadSet()
    {
        QFETCH(QString, set);
        QFETCH(QStringList, expected);
        // The favorite is seeded in the store before the controller and panel read it, so the side
        // bar shows exactly one line.
        AtelierFixture atelier([&](StorageService& store) { store.setStringList(kFavorites, {set}); });
        AtelierController& controller = *atelier.controller;
        ExternalSenderDesktop panel(controller, atelier.store);
        panel.show();
        const QString old = QStringLiteral(R"({"l":"old"})");
        fillSlots(controller, QStringList(7, old));

        const auto lines = listLines(panel.findChild<QWidget*>(QStringLiteral("favoritesList")));
        QCOMPARE(int(lines.size()), 1);
        // A left click on the line is what loads the set into the slots.
        QTest::mouseClick(lines.first(), Qt::LeftButton);
        QCOMPARE(slotTexts(controller), expected);
    }

    void deleteFavoriteThenSaveAgain()
    {
        AtelierFixture atelier;
        AtelierController& controller = *atelier.controller;
        ExternalSenderDesktop panel(controller, atelier.store);
        panel.show();
        auto* favorites = panel.findChild<QWidget*>(QStringLiteral("favoritesList"));
        auto* save = panel.findChild<QToolButton*>(QStringLiteral("saveFavoriteButton"));
        // The list's placeholder label is shown while the list has no lines, and it appears again
        // after the last line is deleted.
        auto* empty = favorites->findChild<QLabel*>(QStringLiteral("studioListEmpty"));
        QCOMPARE(empty->text(), QStringLiteral("データなし"));
        QVERIFY(empty->isVisible());

        // Saving with every slot empty is refused with the same message as a duplicate.
        save->click();
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("既に登録済みか、空です"));

        // Slot 1 is empty and slot 2 has no v, yet the line joins the labels of the filled slots
        // as "星, 月".
        fillSlots(controller, {QStringLiteral(R"({"l":"星","v":"star"})"), QString(), QStringLiteral(R"({"l":"月"})")});
        save->click();
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("⭐ お気に入りに追加しました"));
        QCOMPARE(lineTexts(favorites), QStringList{QStringLiteral("星, 月")});
        // Saving the same slots again is refused as a duplicate.
        save->click();
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("既に登録済みか、空です"));

        // The delete button on the line removes the set from the controller and from the store.
        // The store then holds an empty list, not a missing key.
        listLines(favorites).first()->findChild<QToolButton*>(QStringLiteral("favoriteDelete"))->click();
        QVERIFY(controller.studioFavorites().isEmpty());
        QCOMPARE(atelier.store.getStringList(kFavorites), std::optional<QStringList>(QStringList()));
        QVERIFY(lineTexts(favorites).isEmpty());
        QVERIFY(empty->isVisible());

        // Once deleted, the same set is no longer a duplicate, so it is added again and stored as
        // one entry.
        save->click();
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("⭐ お気に入りに追加しました"));
        QCOMPARE(atelier.store.getStringList(kFavorites)->size(), 1);
        QCOMPARE(lineTexts(favorites), QStringList{QStringLiteral("星, 月")});
    }

    // With the store locked by another program, "セット保存" and "SEND TO AI" show the red failure
    // with its retry instead of a success, a second press is not refused as a duplicate, nothing is
    // sent, and the retry writes the set once the lock is gone.
    void saveFailureIsShownWithRetry()
    {
        // The local endpoint becomes the configured external URL, so any send that reaches the
        // network is counted by requests().
        HttpEndpoint endpoint;
        QVERIFY(endpoint.listen());
        AtelierFixture atelier([&](StorageService& store) {
            store.setStringList(QStringLiteral("global_external_urls"), {endpoint.base()});
        });
        AtelierController& controller = *atelier.controller;
        ExternalSenderDesktop panel(controller, atelier.store);
        panel.show();
        auto* save = panel.findChild<QToolButton*>(QStringLiteral("saveFavoriteButton"));
        auto* send = panel.findChild<QToolButton*>(QStringLiteral("sendToAiButton"));
        fillSlots(controller, {QStringLiteral(R"({"l":"星","v":"star"})")});

        // A second SQLite connection to the store's file takes a write lock with BEGIN IMMEDIATE,
        // so the store's own writes fail until COMMIT.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(atelier.store.path().toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Checks the failure notice: the message prefix, the red tone and a retry action button.
        auto expectFailure = [&] {
            Notice* notice = shownNotice(&panel);
            QVERIFY(notice);
            QVERIFY2(notice->message().startsWith(QStringLiteral("⚠️ 保存できませんでした: ")),
                     qPrintable(notice->message()));
            QCOMPARE(notice->background(), Tone::red());
            QVERIFY(notice->actionButton());
            QCOMPARE(notice->actionButton()->text(), QStringLiteral("再試行"));
        };
        save->click();
        expectFailure();
        // The second press fails the same way instead of being refused as a duplicate. The
        // controller still holds one favorite, so the set stays in memory while the write fails.
        save->click();
        expectFailure();
        QCOMPARE(controller.studioFavorites().size(), 1);
        // The send ends with the same failure notice, and the request counter shows that nothing
        // was sent while the store was locked.
        send->click();
        QTRY_VERIFY(!controller.isSending());
        expectFailure();
        QCOMPARE(endpoint.requests(), 0);

        // Committing and closing the other connection releases the lock, so the retry button can
        // write the store.
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        shownNotice(&panel)->actionButton()->click();
        QVERIFY(atelier.store.isSaved());
        // The snapshot is read from the file itself, so it shows that both the favorites and the
        // history were written, not only held in memory.
        const StoreSnapshot disk = snapshotOnDisk(atelier.store.path());
        QCOMPARE(disk.at(kFavorites), StoredValue(controller.studioFavorites()));
        QCOMPARE(disk.at(kHistory), StoredValue(controller.studioHistory()));
        // After the retry the set counts as saved, so a save press is refused and a send now
        // succeeds with exactly one request.
        save->click();
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("既に登録済みか、空です"));
        send->click();
        QTRY_COMPARE_WITH_TIMEOUT(shownNotice(&panel)->message(), QStringLiteral("🚀 AIへ指令を送信しました！"), 10000);
        QCOMPARE(endpoint.requests(), 1);
    }

    void sideBarOrder()
    {
        // Each set has seven entries. A line shows the labels of its records joined by ", ", and a
        // set with no labels, such as middle with only v, shows "(空)".
        const QString oldest = QStringLiteral(R"([{"l":"古"},null,null,null,null,null,null])");
        const QString middle = QStringLiteral(R"([{"v":"no label"},null,null,null,null,null,null])");
        const QString newest = QStringLiteral(R"([{"l":"新"},{"l":"二"},null,null,null,null,null])");
        AtelierFixture atelier([&](StorageService& store) {
            // History is stored as newest, middle, oldest, and favorites include one text that is
            // not a set.
            store.setStringList(kHistory, {newest, middle, oldest});
            store.setStringList(kFavorites, {newest, oldest, QStringLiteral("not a set")});
        });
        ExternalSenderDesktop panel(*atelier.controller, atelier.store);
        panel.show();

        // Favorites appear in stored order, and the unparseable entry still gets a line, shown as
        // "(空)".
        QCOMPARE(lineTexts(panel.findChild<QWidget*>(QStringLiteral("favoritesList"))),
                 (QStringList{QStringLiteral("新, 二"), QStringLiteral("古"), QStringLiteral("(空)")}));
        // History appears in reverse of its stored order, oldest at the top, and its lines offer
        // no delete button.
        panel.findChild<QPushButton*>(QStringLiteral("historyTab"))->click();
        QCOMPARE(panel.sideTab(), ExternalSenderDesktop::SideTab::history);
        auto* history = panel.findChild<QWidget*>(QStringLiteral("historyList"));
        QVERIFY(history->isVisible());
        QCOMPARE(lineTexts(history),
                 (QStringList{QStringLiteral("古"), QStringLiteral("(空)"), QStringLiteral("新, 二")}));
        QVERIFY(!history->findChild<QToolButton*>(QStringLiteral("favoriteDelete")));
    }

    void pickerLeavesOutEmptyFolders()
    {
        AtelierFixture atelier([](StorageService& store) {
            // Two folders have no works, one with an empty items array and one with no items key.
            // The second work in Full has a name but no l.
            store.setString(QStringLiteral("A_atelier_works_data"),
                            QStringLiteral(R"([{"name":"Empty","items":[]},{"name":"NoItems"},)"
                                           R"({"name":"Full","items":[{"l":"W1","v":"w1"},{"name":"N2","v":"w2"}]}])"));
        });
        AtelierController& controller = *atelier.controller;
        ExternalSenderDesktop panel(controller, atelier.store);
        panel.show();
        // Slot 2 is filled first so that the close and clear buttons can be told apart later.
        controller.updateStudioSlot(2, record(QStringLiteral(R"({"l":"kept"})")));

        // Clicking slot card 0 opens the picker as a child dialog of the panel, titled with that
        // slot's name.
        QTest::mouseClick(panel.findChild<QWidget*>(QStringLiteral("slotCard0")), Qt::LeftButton);
        QDialog* picker = nullptr;
        QTRY_VERIFY((picker = panel.findChild<QDialog*>(QStringLiteral("pcPicker"))) && picker->isVisible());
        QCOMPARE(picker->windowTitle(), QStringLiteral("prime を選択"));
        QStringList folders;
        for (QLabel* folder : picker->findChildren<QLabel*>(QStringLiteral("pickerFolder")))
            folders << folder->text();
        // Only the folder that has works is listed, and the work without l is shown by its name.
        QCOMPARE(folders, QStringList{QStringLiteral("Full")});
        QStringList works;
        for (QPushButton* work : picker->findChildren<QPushButton*>(QStringLiteral("pickerWork")))
            works << work->text();
        QCOMPARE(works, (QStringList{QStringLiteral("W1"), QStringLiteral("N2")}));
        // Choosing a work closes the picker and puts the whole record into slot 0.
        picker->findChildren<QPushButton*>(QStringLiteral("pickerWork")).first()->click();
        QTRY_VERIFY(!panel.findChild<QDialog*>(QStringLiteral("pcPicker")));
        QCOMPARE(controller.studioSlots()[0], std::optional<Json>(record(QStringLiteral(R"({"l":"W1","v":"w1"})"))));

        // "閉じる" leaves the slot; "❌ 解除" empties it.
        QTest::mouseClick(panel.findChild<QWidget*>(QStringLiteral("slotCard2")), Qt::LeftButton);
        QTRY_VERIFY((picker = panel.findChild<QDialog*>(QStringLiteral("pcPicker"))));
        QCOMPARE(picker->windowTitle(), QStringLiteral("bridge を選択"));
        // The close button dismisses the picker and slot 2 keeps its record.
        picker->findChild<QPushButton*>(QStringLiteral("pickerClose"))->click();
        QTRY_VERIFY(!panel.findChild<QDialog*>(QStringLiteral("pcPicker")));
        QVERIFY(controller.studioSlots()[2].has_value());
        QTest::mouseClick(panel.findChild<QWidget*>(QStringLiteral("slotCard2")), Qt::LeftButton);
        QTRY_VERIFY((picker = panel.findChild<QDialog*>(QStringLiteral("pcPicker"))));
        // The clear button empties slot 2 at once, with no wait for the dialog to go.
        picker->findChild<QPushButton*>(QStringLiteral("pickerClear"))->click();
        QVERIFY(!controller.studioSlots()[2].has_value());
    }

    void slotCardDropAndRightClick_data()
    {
        // title is the card's title after the drop: the record's l, or the placeholder "名称未設定"
        // when it has no l.
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("title");
        QTest::newRow("work with label") << QStringLiteral(R"({"l":"夕焼け","v":"sunset"})")
                                         << QStringLiteral("夕焼け");
        QTest::newRow("record without label") << QStringLiteral(R"({"v":"sunset"})") << QStringLiteral("名称未設定");
    }
    void slotCardDropAndRightClick()
    {
        QFETCH(QString, dropped);
        QFETCH(QString, title);
        AtelierFixture atelier;
        AtelierController& controller = *atelier.controller;
        ExternalSenderDesktop panel(controller, atelier.store);
        panel.show();
        auto* card = panel.findChild<DesktopSlotCard*>(QStringLiteral("slotCard3"));
        // An empty card shows its slot name as its title.
        QCOMPARE(card->titleText(), QStringLiteral("ディテール"));

        // Data carrying only an item index is refused, and a record is accepted. The second record
        // replaces the first.
        QVERIFY(!dropOn(card, LumivoxMimeData::forItemIndex(0)));
        QVERIFY(dropOn(card, LumivoxMimeData::forRecord(record(QStringLiteral(R"({"l":"first"})")))));
        QVERIFY(dropOn(card, LumivoxMimeData::forRecord(record(dropped))));
        QCOMPARE(controller.studioSlots()[3], std::optional<Json>(record(dropped)));
        QVERIFY(card->isFilled());
        QCOMPARE(card->titleText(), title);
        // Setting a slot shows a short 500 ms notice.
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("セットしました"));
        QCOMPARE(shownNotice(&panel)->durationMs(), 500);

        // The notice is hidden so that the last check can tell whether the second right click
        // shows a new one.
        shownNotice(&panel)->hide();
        // A right click clears the slot and the card goes back to the slot name.
        QTest::mouseClick(card, Qt::RightButton);
        QVERIFY(!controller.studioSlots()[3].has_value());
        QVERIFY(!card->isFilled());
        QCOMPARE(card->titleText(), QStringLiteral("ディテール"));
        // A right click on an empty card changes nothing and shows no notice.
        QTest::mouseClick(card, Qt::RightButton);
        QVERIFY(!controller.studioSlots()[3].has_value());
        QVERIFY(!shownNotice(&panel));
    }

    void sendShowsTheDispatchMessage_data()
    {
        // Without a configured URL, both the send button and ULTIMATE_ALL only record history.
        // With a URL, the success message is expected.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("endpoint");
        QTest::addColumn<QString>("message");
        QTest::newRow("send, no endpoint")
            << QStringLiteral("sendToAiButton") << false << QStringLiteral("URL未設定のため、履歴にのみ保存しました");
        QTest::newRow("ultimate all, no endpoint") << QStringLiteral("groupButton_ULTIMATE_ALL") << false
                                                   << QStringLiteral("URL未設定のため、履歴にのみ保存しました");
        QTest::newRow("ultimate all, endpoint")
            << QStringLiteral("groupButton_ULTIMATE_ALL") << true << QStringLiteral("🚀 AIへ指令を送信しました！");
    }
    void sendShowsTheDispatchMessage()
    {
        QFETCH(QString, button);
        QFETCH(bool, endpoint);
        QFETCH(QString, message);
        HttpEndpoint server;
        QVERIFY(server.listen());
        AtelierFixture atelier([&](StorageService& store) {
            if (endpoint)
                store.setStringList(QStringLiteral("global_external_urls"), {server.base() + QStringLiteral("/")});
        });
        ExternalSenderDesktop panel(*atelier.controller, atelier.store);
        panel.show();
        // The mode is chosen before the slots are filled, so the ULTIMATE_ALL group button exists
        // when it is looked up.
        panel.findChild<QPushButton*>(QStringLiteral("modeAll"))->click();
        fillSlots(*atelier.controller, {QStringLiteral(R"({"l":"星","v":"star"})")});

        auto* trigger = panel.findChild<QAbstractButton*>(button);
        QVERIFY(trigger);
        trigger->click();
        // QTRY is used because the send finishes asynchronously, and the notice is checked for
        // null before its message is read.
        QTRY_VERIFY(shownNotice(&panel) && shownNotice(&panel)->message() == message);
        // Each case adds exactly one history entry, shown in the history tab by the set's label.
        QCOMPARE(atelier.controller->studioHistory().size(), 1);
        panel.findChild<QPushButton*>(QStringLiteral("historyTab"))->click();
        QCOMPARE(lineTexts(panel.findChild<QWidget*>(QStringLiteral("historyList"))),
                 QStringList{QStringLiteral("星")});
    }

    void keepArea()
    {
        AtelierFixture atelier;
        ExternalSenderDesktop panel(*atelier.controller, atelier.store);
        panel.show();
        auto* area = panel.findChild<QWidget*>(QStringLiteral("keepArea"));
        QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("keepEmpty"))->text(),
                 QStringLiteral("作品をここに\nドラッグしてキープ"));

        // Data carrying only an item index is refused, and a dropped record is kept with a 4000 ms
        // notice and a card labelled by its l.
        QVERIFY(!dropOn(area, LumivoxMimeData::forItemIndex(0)));
        QVERIFY(dropOn(area, LumivoxMimeData::forRecord(record(QStringLiteral(R"({"l":"夕焼け","v":"sunset"})")))));
        QCOMPARE(int(panel.keepList().size()), 1);
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("作品をキープしました"));
        QCOMPARE(shownNotice(&panel)->durationMs(), 4000);
        QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("keepCardLabel"))->text(), QStringLiteral("夕焼け"));

        // Removing the only card empties the keep list and brings back the placeholder label.
        panel.findChild<QToolButton*>(QStringLiteral("keepCardRemove"))->click();
        QVERIFY(panel.keepList().empty());
        QVERIFY(panel.findChild<QLabel*>(QStringLiteral("keepEmpty"))->isVisible());
    }

    // Work tiles reach the keep area as copies: the grabbed tile, or the whole selection when a
    // selected tile is dragged; a record already kept is not kept twice.
    void keepAreaTakesWorkTiles()
    {
        AtelierScreen a({}, AtelierMode::works);
        a.addUserContainer(AtelierMode::works); // ねこ, いぬ, and 既定 protected by its id
        ExternalSenderDesktop panel(a.c(), a.store);
        panel.show();
        auto* view = qobject_cast<AtelierItemView*>(a.items());
        QVERIFY(view);
        auto* area = panel.findChild<QWidget*>(QStringLiteral("keepArea"));
        QVERIFY(!area->toolTip().isEmpty());
        // Lists the l of each kept record in keep order.
        auto keptLabels = [&] {
            QStringList labels;
            for (const Json& kept : panel.keepList())
                labels << json::qs(json::stringOr(kept, "l"));
            return labels;
        };

        // With nothing selected, tile 0 carries only itself, and the kept record equals the
        // controller's current item.
        QVERIFY(dropOn(area, view->tileMimeData(0)));
        QCOMPARE(keptLabels(), QStringList{"ねこ"});
        QCOMPARE(panel.keepList().front(), a.c().currentItems().at(0));
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("作品をキープしました"));

        // Dropping the same tile again adds nothing and says it is already kept.
        QVERIFY(dropOn(area, view->tileMimeData(0)));
        QCOMPARE(keptLabels(), QStringList{"ねこ"});
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("キープ済みです"));
        // A kept card dragged back onto the area follows the same rule.
        QVERIFY(dropOn(area, LumivoxMimeData::forRecord(panel.keepList().front())));
        QCOMPARE(keptLabels(), QStringList{"ねこ"});

        // A selection, the protected work included, dragged by one of its tiles.
        for (int i : {0, 1, 2})
            a.c().toggleItemSelection(i);
        // Tiles 0 to 2 are selected, so dragging tile 2 carries all three. ねこ is already kept, so
        // only いぬ and 既定 are added and the notice counts 2.
        QVERIFY(dropOn(area, view->tileMimeData(2)));
        QCOMPARE(keptLabels(), (QStringList{"ねこ", "いぬ", "既定"}));
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("作品をキープしました（2件）"));

        // The kept copy stays as it was when the work is edited afterwards.
        a.c().toggleItemSelection(1);
        a.c().updateItem(1, Json{{"l", "わんこ"}, {"v", "puppy"}, {"memo", ""}});
        QCOMPARE(labelAt(a.c(), 1), std::string("わんこ"));
        QCOMPARE(keptLabels(), (QStringList{"ねこ", "いぬ", "既定"}));
        QCOMPARE(json::qs(json::stringOr(panel.keepList()[1], "v")), QStringLiteral("dog"));

        // A tile outside the selection carries only itself.
        QVERIFY(dropOn(area, view->tileMimeData(1)));
        QCOMPARE(keptLabels(), (QStringList{"ねこ", "いぬ", "既定", "わんこ"}));
    }

    // A built-in work is copied into a slot; it stays as it was in the library and cannot be moved.
    void builtInWorkIntoSlot()
    {
        AtelierScreen a({}, AtelierMode::works);
        ExternalSenderDesktop panel(a.c(), a.store);
        panel.show();
        auto* view = qobject_cast<AtelierItemView*>(a.items());
        QVERIFY(view);
        // The built-in category's first work has isDefault set.
        a.c().selectCategory(a.containerIndex("Positive (Style/Quality)"));
        QVERIFY(!a.c().currentItems().empty());
        const Json builtIn = a.c().currentItems().at(0);
        QVERIFY(builtIn.value("isDefault", false));
        // The work folders are dumped before the drags and compared at the end, so any change to
        // the library would show.
        const std::string before = json::dump(Json(a.c().workFolders()));

        // A built-in tile's data has no item-index format, so dropping it on the container view to
        // move it is refused.
        std::unique_ptr<QMimeData> probe(view->tileMimeData(0));
        QVERIFY(!probe->hasFormat(Mime::itemIndex));
        QVERIFY(!dropOn(a.containers()->viewport(), view->tileMimeData(0)));

        // A slot card accepts the built-in tile and the slot holds a record equal to the
        // library's.
        QVERIFY(dropOn(panel.findChild<QWidget*>(QStringLiteral("slotCard3")), view->tileMimeData(0)));
        QVERIFY(a.c().studioSlots()[3] == std::optional<Json>(builtIn));
        QCOMPARE(shownNotice(&panel)->message(), QStringLiteral("セットしました"));
        QCOMPARE(json::dump(Json(a.c().workFolders())), before);
    }

    void miniRemoteToggles()
    {
        AtelierFixture atelier;
        QWidget window;
        // Distinct minimum and maximum sizes let the test see them replaced and then restored.
        window.setMinimumSize(320, 600);
        window.setMaximumSize(1290, 2160);
        auto* layout = new QVBoxLayout(&window);
        auto* panel = new ExternalSenderDesktop(*atelier.controller, atelier.store, &window);
        layout->addWidget(panel);
        window.resize(1000, 900);
        window.show();
        // QTRY waits until the window system has applied the size.
        QTRY_COMPARE(window.size(), QSize(1000, 900));
        auto* remote = panel->findChild<QToolButton*>(QStringLiteral("miniRemoteButton"));

        // Mini-remote mode fixes the window at 550 by 500 by setting the minimum and maximum to
        // the same size, and it keeps the window on top. Changing window flags hides a widget in
        // Qt, so the visibility checks show it is shown again.
        remote->click();
        QVERIFY(panel->isMiniRemote());
        QTRY_COMPARE(window.size(), QSize(550, 500));
        QCOMPARE(window.minimumSize(), QSize(550, 500));
        QCOMPARE(window.maximumSize(), QSize(550, 500));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());

        // Toggling back restores the earlier size, limits and flags.
        remote->click();
        QVERIFY(!panel->isMiniRemote());
        QTRY_COMPARE(window.size(), QSize(1000, 900));
        QCOMPARE(window.minimumSize(), QSize(320, 600));
        QCOMPARE(window.maximumSize(), QSize(1290, 2160));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());

        // Leaving the works view while small gives the window back as well.
        remote->click();
        QTRY_COMPARE(window.size(), QSize(550, 500));
        // Destroying the panel while it is small restores the size, the maximum and the flags.
        delete panel;
        QTRY_COMPARE(window.size(), QSize(1000, 900));
        QCOMPARE(window.maximumSize(), QSize(1290, 2160));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
};

// QTEST_MAIN creates the application object that widgets and the clipboard need, then runs every
// private slot.
QTEST_MAIN(TestExternalSender)
#include "test_external_sender.moc"
