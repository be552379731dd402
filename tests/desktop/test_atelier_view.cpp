/*
 * Exercises the desktop atelier view through AtelierScreen. It covers the protection rule, the
 * context menus and header buttons, and drops onto container tiles and the item area. It also
 * covers the delete, move, edit, folder-name and category dialogs, and the layout and scaling of
 * the container list and the item grid. Each test builds a fresh screen and usually adds a user
 * container named Alpha holding ねこ/cat, いぬ/dog and 既定/preset, the last one protected. Widgets are
 * found by object name, and outcomes are checked both in the widgets and in the data returned by
 * a.c(). Lambdas passed to AtelierScreen write storage values, such as a cartridge id or material
 * data, that the screen then shows.
 */
#include "core/controllers/atelier_controller.h"
#include "desktop/atelier/atelier_item_area.h"
#include "desktop/atelier/atelier_models.h"
#include "desktop/atelier/atelier_view_desktop.h"
#include "desktop/widgets/drag_payload.h"
#include "desktop/atelier/category_edit_dialog.h"
#include "desktop/atelier/delete_confirm_dialog.h"
#include "desktop/atelier/folder_name_dialog.h"
#include "desktop/atelier/move_target_dialog.h"
#include "desktop/dialogs/notice.h"
#include "desktop/atelier/prompt_edit_dialog.h"
#include "desktop/atelier/work_detail_dialog.h"
#include "desktop/style/ui_scale.h"
#include "support/desktop/atelier_screen.h"
#include "support/desktop/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

// QTest runs each slot with the data rows supplied by the slot of the same name ending in _data,
// one run per row.
class TestAtelierView : public QObject {
    Q_OBJECT

private slots:
    void protectionRule_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<bool>("isProtected");
        // A map record with isDefault true is protected, and so is a record with an id such as
        // default_cat. A record with isDefault false or an id such as tb_123 is not, and a value
        // that is not a map is never protected.
        QTest::newRow("user item") << Json{{"l", "a"}, {"isDefault", false}} << false;
        QTest::newRow("isDefault") << Json{{"l", "a"}, {"isDefault", true}} << true;
        QTest::newRow("default id") << Json{{"id", "default_cat"}} << true;
        QTest::newRow("other id") << Json{{"id", "tb_123"}} << false;
        QTest::newRow("not a map") << Json("default") << false;
    }
    void protectionRule()
    {
        QFETCH(Json, record);
        QFETCH(bool, isProtected);
        // Called through the class name, so the rule is checked without building a screen.
        QCOMPARE(AtelierViewDesktop::_isProtected(record), isProtected);
    }

    void menus_data()
    {
        QTest::addColumn<AtelierMode>("mode");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<bool>("isProtected");
        QTest::addColumn<QStringList>("expected");
        // In the expected lists, - stands for a separator and a leading ! marks the delete
        // entries, which is the form entries() reports.
        const QStringList containerFull{"新規フォルダ作成", "設定の編集", "-", "!フォルダを消去"};
        // A protected container offers only folder creation, while a user container also offers
        // editing and deletion.
        QTest::newRow("default category")
            << AtelierMode::materials << "containerMenu" << true << QStringList{"新規フォルダ作成"};
        QTest::newRow("user category") << AtelierMode::materials << "containerMenu" << false << containerFull;
        QTest::newRow("default folder") << AtelierMode::works << "containerMenu" << true
                                        << QStringList{"新規フォルダ作成"};
        QTest::newRow("user folder") << AtelierMode::works << "containerMenu" << false << containerFull;
        // Protection removes edit and delete from a material item's menu but keeps copy and move.
        // For a work it also removes move, leaving send, detail, copy and new.
        QTest::newRow("protected category item") << AtelierMode::materials << "categoryItemMenu" << true
                                                 << QStringList{"新規作成", "呪文をコピー", "-", "移動"};
        QTest::newRow("category item") << AtelierMode::materials << "categoryItemMenu" << false
                                       << QStringList{"新規作成", "編集", "呪文をコピー", "-", "移動", "!消去"};
        QTest::newRow("protected work") << AtelierMode::works << "workMenu" << true
                                        << QStringList{"キャンバスに送る", "詳細表示", "呪文をコピー", "-", "新規作成"};
        QTest::newRow("work")
            << AtelierMode::works << "workMenu" << false
            << QStringList{
                   "キャンバスに送る", "詳細表示", "呪文をコピー", "-", "新規作成", "編集", "移動", "-", "!消去"};
    }
    void menus()
    {
        QFETCH(AtelierMode, mode);
        QFETCH(QString, menu);
        QFETCH(bool, isProtected);
        QFETCH(QStringList, expected);
        AtelierScreen a;
        a.addUserContainer(mode);
        QMenu* opened = nullptr;
        // The protected containers are the seeded 画風 category in materials mode and the LoRA
        // folder in works mode. The user container in both modes is Alpha.
        if (menu == QLatin1String("containerMenu")) {
            const int row = isProtected ? a.containerIndex(mode == AtelierMode::materials ? "画風" : "LoRA")
                                        : a.containerIndex("Alpha");
            opened = openMenu(a.containers(), row, a.view.get(), "containerMenu");
        } else {
            // In Alpha, row 2 is the protected item and row 0 a user item.
            opened = openMenu(a.items(), isProtected ? 2 : 0, a.view.get(), menu.toLatin1().constData());
        }
        QVERIFY(opened);
        QVERIFY(opened->isVisible());
        QCOMPARE(entries(opened), expected);
        opened->close();
    }

    void protectedSeededItemMenu()
    {
        AtelierScreen a; // the first category is seeded, so its items are protected by "isDefault"
        QMenu* menu = openMenu(a.items(), 0, a.view.get(), "categoryItemMenu");
        QVERIFY(menu);
        // These are the same entries as for Alpha's protected row, so the isDefault flag of the
        // seeded items alone makes them protected.
        QCOMPARE(entries(menu), (QStringList{"新規作成", "呪文をコピー", "-", "移動"}));
        menu->close();
    }

    void headerButtons_data()
    {
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("moveText");
        // Move and bulk delete appear only when the selection is non-empty and holds no protected
        // item. The move label counts the selection, so two items give 2件 移動.
        QTest::newRow("nothing selected") << QList<int>{} << false << QString();
        QTest::newRow("two user items") << QList<int>{0, 1} << true << QStringLiteral("2件 移動");
        QTest::newRow("with a protected item") << QList<int>{0, 2} << false << QString();
        QTest::newRow("only a protected item") << QList<int>{2} << false << QString();
    }
    void headerButtons()
    {
        QFETCH(QList<int>, selection);
        QFETCH(bool, shown);
        QFETCH(QString, moveText);
        AtelierScreen a;
        a.addUserContainer(AtelierMode::materials);
        auto* move = a.find<QPushButton>("moveSelectedButton");
        auto* erase = a.find<QPushButton>("deleteSelectedButton");
        auto* create = a.find<QPushButton>("createItemButton");
        for (int index : selection)
            QTest::mouseClick(a.items()->viewport(), Qt::LeftButton, {}, center(a.items(), index));
        // Clicks add rows to the selection by item index, so the stored set equals the clicked
        // rows, and an empty list gives an empty set.
        QCOMPARE(a.c().selectedMaterialIndices(), std::set<int>(selection.begin(), selection.end()));
        QCOMPARE(move->isVisible(), shown);
        QCOMPARE(erase->isVisible(), shown);
        // The create button stays visible whatever is selected.
        QVERIFY(create->isVisible());
        QCOMPARE(create->text(), QStringLiteral("作成"));
        QCOMPARE(a.find<QLabel>("categoryName")->text(), QStringLiteral("Alpha"));
        if (shown) {
            QCOMPARE(move->text(), moveText);
            QCOMPARE(erase->text(), QStringLiteral("一括消去"));
        }
        // Updated in place: the same widgets serve every notification.
        QCOMPARE(a.find<QPushButton>("moveSelectedButton"), move);
    }

    void emptyState()
    {
        // Selecting cartridge B leaves the container list with zero rows here. Nothing is
        // selected, so the empty text replaces the create button.
        AtelierScreen a(
            [](StorageService& s) { s.setString(QStringLiteral("current_cartridge_id"), QStringLiteral("B")); });
        QVERIFY(a.find<QLabel>("emptyText")->isVisible());
        QCOMPARE(a.find<QLabel>("emptyText")->text(), QStringLiteral("左のメニューから選択してください"));
        QVERIFY(!a.find<QPushButton>("createItemButton")->isVisible());
        QCOMPARE(a.containers()->model()->rowCount(), 0);
        QCOMPARE(a.find<QLabel>("containerCaption")->text(), QStringLiteral("CATEGORY"));
        // The add button still works with no container selected, and in this materials mode it
        // opens the category editor.
        a.find<QToolButton>("addContainerButton")->click();
        QVERIFY(a.view->findChild<CategoryEditDialogDesktop*>());
    }

    void itemDropOnContainerTile_data()
    {
        QTest::addColumn<bool>("ownTile");
        QTest::newRow("another container") << false;
        QTest::newRow("its own container") << true;
    }
    void itemDropOnContainerTile()
    {
        QFETCH(bool, ownTile);
        AtelierScreen a;
        a.addUserContainer(AtelierMode::materials);
        const int alpha = a.containerIndex("Alpha");
        const int target = ownTile ? alpha : a.containerIndex("色");
        // The target's item count is read first so the check below allows for items the target
        // category already holds.
        const size_t targetBefore = a.c().categories()[size_t(target)]["items"].size();
        // Drags item 0 (ねこ) of Alpha with MoveAction onto the centre of the target tile.
        QVERIFY(dropOn(a.containers()->viewport(), LumivoxMimeData::forItemIndex(0),
                       QPointF(center(a.containers(), target)), Qt::MoveAction));
        const Json& source = a.c().categories()[size_t(alpha)]["items"];
        // Dropping on the item's own container does nothing: Alpha keeps three items with ねこ still
        // first. On another tile the item leaves Alpha and is appended to the end of the target.
        if (ownTile) {
            QCOMPARE(source.size(), size_t(3));
            QCOMPARE(source[0]["l"], Json("ねこ"));
        } else {
            QCOMPARE(source.size(), size_t(2));
            const Json& moved = a.c().categories()[size_t(target)]["items"];
            QCOMPARE(moved.size(), targetBefore + 1);
            QCOMPARE(moved.back()["l"], Json("ねこ"));
        }
    }

    void recordDropOnItemArea_data()
    {
        QTest::addColumn<AtelierMode>("mode");
        QTest::addColumn<bool>("piece");
        QTest::addColumn<std::string>("label");
        QTest::addColumn<std::string>("spell");
        QTest::newRow("record, materials")
            << AtelierMode::materials << false << std::string("うさぎ") << std::string("rabbit");
        QTest::newRow("record, works") << AtelierMode::works << false << std::string("うさぎ") << std::string("rabbit");
        QTest::newRow("piece, materials")
            << AtelierMode::materials << true << std::string("きつね") << std::string("fox");
    }
    void recordDropOnItemArea()
    {
        QFETCH(AtelierMode, mode);
        QFETCH(bool, piece);
        QFETCH(std::string, label);
        QFETCH(std::string, spell);
        AtelierScreen a;
        a.addUserContainer(mode);
        QMimeData* data = nullptr;
        // A piece payload is built from a PromptPiece whose name and spell become the new item's
        // label and spell. A record payload carries l, v and color fields directly.
        if (piece) {
            PromptPiece p;
            p.id = QStringLiteral("drag_1");
            p.name = QString::fromStdString(label);
            p.spell = QString::fromStdString(spell);
            data = LumivoxMimeData::forPiece(makePiece(p));
        } else {
            data = LumivoxMimeData::forRecord(Json{{"l", label}, {"v", spell}, {"color", 0xFF9C27B0u}});
        }
        AtelierItemArea* area = a.itemArea();
        const QPoint pos = area->rect().center();
        // owned deletes the mime data when the test returns. The two stack events only hold its
        // pointer.
        std::unique_ptr<QMimeData> owned(data);
        QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &enter);
        // Drag enter must be accepted and switch the highlight on. The drop must switch it off and
        // append the item.
        QVERIFY(enter.isAccepted());
        QVERIFY(area->isDropHighlighted());
        QDropEvent drop(QPointF(pos), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &drop);
        QVERIFY(!area->isDropHighlighted());
        const Json& items = a.c().currentItems();
        // The three seeded items plus the dropped one. The new item is stored unprotected with
        // isDefault false, and the view shows it as a fourth row.
        QCOMPARE(items.size(), size_t(4));
        QCOMPARE(items.back()["l"], Json(label));
        QCOMPARE(items.back()["v"], Json(spell));
        QCOMPARE(items.back()["isDefault"], Json(false));
        QCOMPARE(a.items()->model()->rowCount(), 4);
    }

    void otherDataHighlightsButAddsNothing()
    {
        AtelierScreen a;
        a.addUserContainer(AtelierMode::materials);
        auto* data = new QMimeData;
        data->setText(QStringLiteral("plain"));
        AtelierItemArea* area = a.itemArea();
        QDragEnterEvent enter(area->rect().center(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &enter);
        // Plain text is still accepted on enter and highlighted, so a highlight alone does not
        // mean that a drop will add anything.
        QVERIFY(enter.isAccepted());
        QVERIFY(area->isDropHighlighted());
        QDragLeaveEvent leave;
        QApplication::sendEvent(area, &leave);
        // A drag leave must clear the highlight.
        QVERIFY(!area->isDropHighlighted());
        dropOn(area, data, QPointF(area->rect().center()), Qt::MoveAction);
        // Dropping plain text adds no item, so the count stays at three.
        QCOMPARE(a.c().currentItems().size(), size_t(3));
    }

    void deleteConfirmation_data()
    {
        QTest::addColumn<AtelierMode>("mode");
        QTest::addColumn<bool>("wholeSelection");
        QTest::addColumn<bool>("run");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // one is the prompt for a single item and all is the prompt for the whole selection.
        const QString one = QStringLiteral("この項目を処理しますか？");
        const QString all = QStringLiteral("選択中の項目を処理しますか？");
        // Materials confirm under the move-to-toy-box title and works under the deletion title.
        // The body text depends only on whether one item or the selection is deleted.
        QTest::newRow("item, materials") << AtelierMode::materials << false << true << "おもちゃ箱へ移動" << one;
        QTest::newRow("work") << AtelierMode::works << false << true << "消去の確認" << one;
        QTest::newRow("selection, materials") << AtelierMode::materials << true << true << "おもちゃ箱へ移動" << all;
        QTest::newRow("selection, works") << AtelierMode::works << true << true << "消去の確認" << all;
        QTest::newRow("cancelled") << AtelierMode::works << false << false << "消去の確認" << one;
    }
    void deleteConfirmation()
    {
        QFETCH(AtelierMode, mode);
        QFETCH(bool, wholeSelection);
        QFETCH(bool, run);
        QFETCH(QString, title);
        QFETCH(QString, text);
        AtelierScreen a;
        a.addUserContainer(mode);
        // The selection path marks item 1 through a.c() and uses the header button. The
        // single-item path uses the 消去 entry on row 1's menu.
        if (wholeSelection) {
            a.c().toggleItemSelection(1);
            a.find<QPushButton>("deleteSelectedButton")->click();
        } else {
            QMenu* menu =
                openMenu(a.items(), 1, a.view.get(), mode == AtelierMode::materials ? "categoryItemMenu" : "workMenu");
            QVERIFY(menu);
            QVERIFY(trigger(menu, QStringLiteral("消去")));
        }
        auto* dialog = a.view->findChild<DeleteConfirmDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("deleteConfirmText"))->text(), text);
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), QStringLiteral("キャンセル"));
        QPushButton* button =
            dialog->findChild<QPushButton*>(run ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton"));
        if (run)
            QCOMPARE(button->text(), QStringLiteral("実行"));
        button->click();
        QVERIFY(!dialog->isVisible());
        const Json& items = a.c().currentItems();
        // Cancelling must leave all three items and an empty toy box.
        if (!run) {
            QCOMPARE(items.size(), size_t(3));
            QVERIFY(a.c().toyBox().empty());
            return;
        }
        // Works go to the toy box too, whatever the title says.
        QCOMPARE(items.size(), size_t(2));
        // Item 1 (dog) is gone, so 既定 moves up to index 1, and the toy box holds one record, the
        // removed one with spell dog.
        QCOMPARE(labelAt(a.c(), 1), std::string("既定"));
        QCOMPARE(a.c().toyBox().size(), size_t(1));
        QCOMPARE(a.c().toyBox().front()["v"], Json("dog"));
    }

    void moveDialog_data()
    {
        QTest::addColumn<AtelierMode>("mode");
        QTest::newRow("categories") << AtelierMode::materials;
        QTest::newRow("folders") << AtelierMode::works;
    }
    void moveDialog()
    {
        QFETCH(AtelierMode, mode);
        AtelierScreen a;
        a.addUserContainer(mode);
        // Selecting item 0 makes the move button available.
        a.c().toggleItemSelection(0);
        a.find<QPushButton>("moveSelectedButton")->click();
        auto* dialog = a.view->findChild<MoveTargetDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("移動先のフォルダを選択"));
        const auto& containers = mode == AtelierMode::materials ? a.c().categories() : a.c().workFolders();
        QStringList expected, shown;
        // Buttons are named moveTarget_ followed by the container index, so their texts in index
        // order must equal the container names in order.
        for (const Json& container : containers)
            expected << QString::fromStdString(container["name"].get<std::string>());
        for (int i = 0; i < int(containers.size()); ++i) {
            auto* button = dialog->findChild<QPushButton*>(QStringLiteral("moveTarget_%1").arg(i));
            QVERIFY(button);
            shown << button->text();
        }
        QCOMPARE(shown, expected);
        // Materials move to category 0 and works to the LoRA folder. Either way Alpha loses ねこ,
        // and it is appended to the target.
        const int target = mode == AtelierMode::materials ? 0 : a.containerIndex("LoRA");
        dialog->findChild<QPushButton*>(QStringLiteral("moveTarget_%1").arg(target))->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(a.c().currentItems().size(), size_t(2));
        QCOMPARE(containers[size_t(target)]["items"].back()["l"], Json("ねこ"));
    }

    void addAndEditItem_data()
    {
        QTest::addColumn<AtelierMode>("mode");
        QTest::addColumn<Json>("stored");
        // The dialog has a memo field in both modes, but only works keep the memo in the stored
        // record.
        QTest::newRow("materials drop the memo")
            << AtelierMode::materials << Json{{"l", "とり"}, {"v", "bird"}, {"isDefault", false}};
        QTest::newRow("works keep the memo")
            << AtelierMode::works << Json{{"l", "とり"}, {"v", "bird"}, {"memo", "m"}, {"isDefault", false}};
    }
    void addAndEditItem()
    {
        QFETCH(AtelierMode, mode);
        QFETCH(Json, stored);
        AtelierScreen a;
        a.addUserContainer(mode);
        a.find<QPushButton>("createItemButton")->click();
        auto* dialog = a.view->findChild<CommonPromptEditDialog*>();
        QVERIFY(dialog);
        // The same title is expected in works mode as well.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("素材の新規作成"));
        dialog->findChild<QLineEdit*>(QStringLiteral("nameCtrl"))->setText(QStringLiteral("とり"));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("spellCtrl"))->setPlainText(QStringLiteral("bird"));
        dialog->findChild<QLineEdit*>(QStringLiteral("memoCtrl"))->setText(QStringLiteral("m"));
        dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        // The new item is appended at the end of the container and stored with isDefault false.
        QCOMPARE(a.c().currentItems().back(), stored);
        // Runs before the edit dialog is looked up, so that findChild below does not return the
        // creation dialog.
        flushDeletes();

        QMenu* menu =
            openMenu(a.items(), 0, a.view.get(), mode == AtelierMode::materials ? "categoryItemMenu" : "workMenu");
        QVERIFY(trigger(menu, QStringLiteral("編集")));
        dialog = a.view->findChild<CommonPromptEditDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("素材の編集"));
        // Editing row 0 prefills the name field with the item's current label, ねこ.
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("nameCtrl"))->text(), QStringLiteral("ねこ"));
        dialog->findChild<QLineEdit*>(QStringLiteral("nameCtrl"))->setText(QStringLiteral("ねこ2"));
        dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        QCOMPARE(labelAt(a.c(), 0), std::string("ねこ2"));
    }

    void folderNamesNotTrimmed_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("typed");
        // Names are stored exactly as typed: a new folder named with two spaces is accepted, and
        // the spaces around Beta are kept on rename.
        QTest::newRow("new folder of two spaces") << false << QStringLiteral("  ");
        QTest::newRow("renamed with spaces around") << true << QStringLiteral(" Beta ");
    }
    void folderNamesNotTrimmed()
    {
        QFETCH(bool, rename);
        QFETCH(QString, typed);
        AtelierScreen a;
        a.addUserContainer(AtelierMode::works);
        QCOMPARE(a.find<QLabel>("containerCaption")->text(), QStringLiteral("FOLDER"));
        if (rename) {
            QMenu* menu = openMenu(a.containers(), a.containerIndex("Alpha"), a.view.get(), "containerMenu");
            QVERIFY(trigger(menu, QStringLiteral("設定の編集")));
        } else {
            a.find<QToolButton>("addContainerButton")->click();
        }
        auto* dialog = a.view->findChild<FolderNameDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), rename ? QStringLiteral("フォルダ名変更") : QStringLiteral("新規フォルダ"));
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("folderNameField"));
        QCOMPARE(field->text(), rename ? QStringLiteral("Alpha") : QString());
        field->setText(typed);
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"));
        QCOMPARE(confirm->text(), rename ? QStringLiteral("変更") : QStringLiteral("作成"));
        confirm->click();
        // containerIndex is given the typed text unchanged, so the lookup only succeeds if no
        // spaces were trimmed.
        QVERIFY(a.containerIndex(typed.toStdString()) >= 0);
    }

    void categoryEditAndDelete()
    {
        AtelierScreen a;
        a.addUserContainer(AtelierMode::materials);
        const int alpha = a.containerIndex("Alpha");
        QMenu* menu = openMenu(a.containers(), alpha, a.view.get(), "containerMenu");
        QVERIFY(trigger(menu, QStringLiteral("設定の編集")));
        auto* dialog = a.view->findChild<CategoryEditDialogDesktop*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("設定変更"));
        // The dialog opens on the colour Alpha already has.
        QCOMPARE(dialog->selectedColor(), 0xFF2EE62Eu);
        dialog->findChild<QLineEdit*>(QStringLiteral("nameCtrl"))->setText(QStringLiteral("Beta"));
        dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        const Json& edited = a.c().categories()[size_t(alpha)];
        QCOMPARE(edited["name"], Json("Beta"));
        QCOMPARE(edited["isWhiteText"], Json(true));
        flushDeletes();

        // The count is taken after the rename, so the checks below see only the deletion.
        const size_t before = a.c().categories().size();
        menu = openMenu(a.containers(), alpha, a.view.get(), "containerMenu");
        QVERIFY(trigger(menu, QStringLiteral("フォルダを消去")));
        // It holds items: the user is asked first.
        QCOMPARE(a.c().categories().size(), before);
        // Nothing is removed until the confirm dialog is accepted, and after confirming no
        // container named Beta is left.
        auto* confirm = waitForDialog<DeleteConfirmDialog>(a.view.get());
        QVERIFY(confirm);
        QVERIFY(clickButton(confirm, QStringLiteral("confirmButton")));
        QCOMPARE(a.c().categories().size(), before - 1);
        QCOMPARE(a.containerIndex("Beta"), -1);
    }

    void workMenuEntries()
    {
        AtelierScreen a;
        a.addUserContainer(AtelierMode::works);
        // Gives the work a memo, so the detail dialog has one to show.
        a.c().updateItem(0, Json{{"memo", "覚え書き"}});
        QMenu* menu = openMenu(a.items(), 0, a.view.get(), "workMenu");
        // Sending to the canvas only shows a four-second notice and leaves the items as they were.
        QVERIFY(trigger(menu, QStringLiteral("キャンバスに送る")));
        Notice* notice = Notice::current(a.view.get());
        QVERIFY(notice);
        QCOMPARE(notice->message(), QStringLiteral("キャンバスへ送信（未実装）"));
        QCOMPARE(notice->durationMs(), 4000);
        QCOMPARE(a.c().currentItems().size(), size_t(3));

        // Triggers the same menu a second time. The detail dialog takes the work's label as its
        // title and shows its spell and memo.
        QVERIFY(trigger(menu, QStringLiteral("詳細表示")));
        auto* detail = a.view->findChild<WorkDetailDialog*>();
        QVERIFY(detail);
        QCOMPARE(detail->windowTitle(), QStringLiteral("ねこ"));
        QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("workSpell"))->text(), QStringLiteral("cat"));
        QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("workMemo"))->text(), QStringLiteral("覚え書き"));
        QCOMPARE(detail->findChild<QPushButton*>(QStringLiteral("closeButton"))->text(), QStringLiteral("閉じる"));
    }

    void itemLayoutFollowsMode_data()
    {
        QTest::addColumn<AtelierMode>("startMode");
        QTest::newRow("opened in materials mode") << AtelierMode::materials;
        QTest::newRow("opened in works mode") << AtelierMode::works;
    }
    void itemLayoutFollowsMode()
    {
        QFETCH(AtelierMode, startMode);
        // Runs the screen in each start mode and then switches to the other mode, so the layout is
        // checked both when the screen opens and after a mode change.
        AtelierScreen a({}, startMode);
        for (AtelierMode mode :
             {startMode, startMode == AtelierMode::works ? AtelierMode::materials : AtelierMode::works}) {
            a.c().setMode(mode);
            // Materials lay items out as a wrapping left-to-right grid, and works as a single
            // top-to-bottom list.
            const bool grid = mode == AtelierMode::materials;
            QCOMPARE(a.items()->flow(), grid ? QListView::LeftToRight : QListView::TopToBottom);
            QCOMPARE(a.items()->isWrapping(), grid);
            QCOMPARE(a.find<QLabel>("containerCaption")->text(),
                     grid ? QStringLiteral("CATEGORY") : QStringLiteral("FOLDER"));
        }
    }

    // A container tile is repainted when what it shows changes, and not on every edit: repainting
    // every tile on each item edit cost a large category's edit a frame's share.
    // A container tile is repainted when what it shows changes, and not on every edit: repainting
    // every tile on each item edit cost a large category's edit a frame's share.
    void containerTilesRepaintWhenTheyChange_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("repainted");
        // The repainted column lists the tile rows whose dataChanged must fire. Item edits fire
        // none, and a rename or recolour fires only Alpha. Selecting row 0 fires Alpha and row 0.
        // Deleting Alpha fires Alpha's row, now holding Gamma, and the newly selected row.
        QTest::newRow("item added") << QStringLiteral("addItem") << QStringLiteral("none");
        QTest::newRow("item edited") << QStringLiteral("updateItem") << QStringLiteral("none");
        QTest::newRow("item deleted") << QStringLiteral("deleteItem") << QStringLiteral("none");
        QTest::newRow("renamed") << QStringLiteral("rename") << QStringLiteral("edited");
        QTest::newRow("colour changed") << QStringLiteral("recolour") << QStringLiteral("edited");
        QTest::newRow("another selected") << QStringLiteral("select") << QStringLiteral("edited and first");
        QTest::newRow("deleted: the tile after it moves up")
            << QStringLiteral("deleteCategory") << QStringLiteral("edited and selected");
    }
    void containerTilesRepaintWhenTheyChange()
    {
        QFETCH(QString, edit);
        QFETCH(QString, repainted);
        AtelierScreen a;
        a.addUserContainer(AtelierMode::materials);
        // Gamma goes right after Alpha, so Alpha has a tile on each side.
        a.c().addCategoryData(Json{{"name", "Gamma"}, {"color", 0xFF2196F3u}});
        const int alpha = a.containerIndex("Alpha");
        // Neither the first nor the last, so that the tiles on both sides are checked too.
        QVERIFY(alpha > 0);
        QCOMPARE(a.containerIndex("Gamma"), alpha + 1);
        a.c().selectCategory(alpha);
        QAbstractItemModel* model = a.containers()->model();
        const int rowsBefore = model->rowCount();
        QSet<int> rows;
        // Collects every row inside any dataChanged range. A row reported here but missing from
        // expected fails the comparison.
        connect(model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from, const QModelIndex& to) {
            for (int row = from.row(); row <= to.row(); ++row)
                rows.insert(row);
        });
        if (edit == u"addItem")
            QVERIFY(a.c().addItemData(Json{{"l", "うま"}, {"v", "horse"}}));
        else if (edit == u"updateItem")
            a.c().updateItem(0, Json{{"l", "こねこ"}});
        else if (edit == u"deleteItem")
            a.c().deleteItem(0);
        else if (edit == u"rename")
            a.c().updateCategory(alpha, Json{{"name", "Beta"}});
        else if (edit == u"recolour")
            a.c().updateCategory(alpha, Json{{"color", 0xFF123456u}});
        else if (edit == u"select")
            a.c().selectCategory(0);
        else if (edit == u"deleteCategory")
            a.c().deleteCategory(alpha);
        const int rowsAfter = model->rowCount();
        // Only deleting a category changes the row count, by exactly one.
        QCOMPARE(rowsAfter, edit == u"deleteCategory" ? rowsBefore - 1 : rowsBefore);
        QSet<int> expected;
        if (repainted.startsWith(u"edited"))
            expected.insert(alpha);
        if (repainted.endsWith(u"first"))
            expected.insert(0);
        // The newly selected row is only expected when a selection remains after the deletion.
        if (repainted.endsWith(u"selected") && a.c().selectedCategoryIndex())
            expected.insert(*a.c().selectedCategoryIndex());
        QCOMPARE(rows, expected);
        // What the tiles are painted from is the controller's state.
        for (int row = 0; row < rowsAfter; ++row) {
            const QModelIndex index = model->index(row, 0);
            QCOMPARE(index.data(AtelierRole::Label).toString(),
                     QString::fromStdString(a.c().categories()[size_t(row)].value("name", "")));
            // Comparing the optional index with row is true only on the selected row.
            QCOMPARE(index.data(AtelierRole::Selected).toBool(), a.c().selectedCategoryIndex() == row);
        }
    }

    void containerClickSelects()
    {
        AtelierScreen a;
        // Clicking the third tile selects category 2, and the header name and item list follow
        // that selection.
        QTest::mouseClick(a.containers()->viewport(), Qt::LeftButton, {}, center(a.containers(), 2));
        QCOMPARE(a.c().selectedCategoryIndex(), std::optional<int>(2));
        QCOMPARE(a.find<QLabel>("categoryName")->text(), a.c().currentCategoryName());
        QCOMPARE(a.items()->model()->rowCount(), int(a.c().currentItems().size()));
    }

    void sizesFollowScale()
    {
        AtelierScreen a;
        // Restore resets the scale to width 1290 even when a failed check returns early, so later
        // tests see the normal sizes.
        struct Restore {
            ~Restore() { UiScale::instance().updateForWidth(1290); }
        } restore;
        UiScale::instance().updateForWidth(645); // factor 0.65
        // At 0.65 the 200-pixel panel becomes 130, the 300-pixel studio becomes 195, and a
        // 48-pixel tile becomes 31 (48 × 0.65 = 31.2).
        QCOMPARE(a.find<QWidget>("containerPanel")->width(), 130);
        QCOMPARE(a.find<QWidget>("studioScroll")->height(), 195);
        QCOMPARE(a.containers()->visualRect(a.containers()->model()->index(0, 0)).height(), 31);
        QCOMPARE(a.find<QLabel>("categoryName")->font().pixelSize(), 12);
        UiScale::instance().updateForWidth(1290);
        QCOMPARE(a.find<QWidget>("containerPanel")->width(), 200);
        QCOMPARE(a.containers()->visualRect(a.containers()->model()->index(0, 0)).height(), 48);
    }

    void resultIgnoredWhenScreenGone()
    {
        AtelierScreen a;
        a.addUserContainer(AtelierMode::materials);
        a.find<QPushButton>("createItemButton")->click();
        // QPointer turns null when the dialog is destroyed, so it can still be checked after the
        // view is gone.
        QPointer<CommonPromptEditDialog> dialog = a.view->findChild<CommonPromptEditDialog*>();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("nameCtrl"))->setText(QStringLiteral("とり"));
        // Destroying the view must take its dialog with it and drop the pending result, so とり is
        // never added.
        a.view.reset();
        QVERIFY(dialog.isNull());
        QCOMPARE(a.c().currentItems().size(), size_t(3));
    }

    void studioPanels()
    {
        AtelierScreen a;
        auto* chimera = new QWidget;
        auto* sender = new QWidget;
        a.view->setStudioPanels(chimera, sender);
        auto* studio = a.find<QWidget>("studioScroll");
        // In materials mode only the first panel shows, and the studio is 300 high. In works mode
        // only the second shows, and the height becomes int(1000 / 3.3) = 303.
        QVERIFY(chimera->isVisible());
        QVERIFY(!sender->isVisible());
        QCOMPARE(studio->height(), 300);
        a.c().setMode(AtelierMode::works);
        QVERIFY(!chimera->isVisible());
        QVERIFY(sender->isVisible());
        QCOMPARE(studio->height(), int(1000 / 3.3));
        a.view->acceptToyBoxEntry(0, 0); // an empty toy box: nothing moves, the notice still shows
        QCOMPARE(Notice::current(a.view.get())->message(), QStringLiteral("素材を移送しました"));
        QCOMPARE(Notice::current(a.view.get())->durationMs(), 1000);
    }

    void largeCategoryIsOneView()
    {
        AtelierScreen a([](StorageService& s) {
            // Stores one category of ten thousand items, so the grid is checked at a size where a
            // widget per item would show.
            Json items = Json::array();
            for (int i = 0; i < 10000; ++i)
                items.push_back(Json{{"l", "item " + std::to_string(i)}, {"v", "spell"}, {"isDefault", false}});
            Json categories =
                Json::array({Json{{"name", "大"}, {"color", 0xFF2196F3u}, {"items", items}, {"isDefault", false}}});
            s.setString(QStringLiteral("A_material_data"), QString::fromStdString(categories.dump()));
        });
        QCOMPARE(a.items()->model()->rowCount(), 10000);
        // Fewer than 100 child widgets for 10000 rows means that rows are painted from the model
        // rather than built as widgets.
        QVERIFY(a.view->findChildren<QWidget*>().size() < 100);
        // After scrolling to the bottom, the last row's rectangle must overlap the viewport.
        a.items()->scrollToBottom();
        const QRect last = a.items()->visualRect(a.items()->model()->index(9999, 0));
        QVERIFY(a.items()->viewport()->rect().intersects(last));
        // Three tiles per row, each four times as wide as high once the gap is taken off.
        const QRect first = a.items()->visualRect(a.items()->model()->index(0, 0));
        const QRect fourth = a.items()->visualRect(a.items()->model()->index(3, 0));
        QCOMPARE(fourth.left(), first.left());
        QVERIFY(fourth.top() > first.top());
        // Tile width less 8 is four times tile height less 8. For example, a tile 328 wide gives
        // (328 - 8) / 4 = 80, so its height must be 88.
        QCOMPARE((first.width() - 8) / 4, first.height() - 8);
    }

    // Three tiles share a row at every window width, with the scroll bar shown or not.
    void gridKeepsThreeTilesPerRow_data()
    {
        QTest::addColumn<int>("itemCount");
        // Six items fit without a scroll bar, while 300 need one, which narrows the viewport the
        // tiles must share.
        QTest::newRow("no scroll bar") << 6;
        QTest::newRow("scroll bar") << 300;
    }
    void gridKeepsThreeTilesPerRow()
    {
        QFETCH(int, itemCount);
        AtelierScreen a([itemCount](StorageService& s) {
            Json items = Json::array();
            for (int i = 0; i < itemCount; ++i)
                items.push_back(Json{{"l", "item " + std::to_string(i)}, {"v", "spell"}, {"isDefault", false}});
            Json categories =
                Json::array({Json{{"name", "大"}, {"color", 0xFF2196F3u}, {"items", items}, {"isDefault", false}}});
            s.setString(QStringLiteral("A_material_data"), QString::fromStdString(categories.dump()));
        });
        QListView* grid = a.items();
        // Tries every width from 600 to 1400, so that no width can slip a fourth tile onto the
        // first row or push the third tile down.
        for (int width = 600; width <= 1400; ++width) {
            a.view->resize(width, 900);
            // Lays the items out at once, so the rectangles read below reflect the new width.
            grid->doItemsLayout();
            const QRect first = grid->visualRect(grid->model()->index(0, 0));
            const QRect third = grid->visualRect(grid->model()->index(2, 0));
            const QRect fourth = grid->visualRect(grid->model()->index(3, 0));
            // The third tile on the first row and the fourth below it means exactly three per row.
            // On failure the message gives the window width, viewport width and tile width.
            QVERIFY2(third.top() == first.top() && fourth.top() > first.top(),
                     qPrintable(QStringLiteral("window width %1: grid %2 wide, tile %3")
                                    .arg(width)
                                    .arg(grid->viewport()->width())
                                    .arg(first.width())));
        }
    }
};

QTEST_MAIN(TestAtelierView)
#include "test_atelier_view.moc"
