/*
 * Tests the desktop puzzle canvas screen that CanvasScreenFixture opens at 1290x1600 in init and
 * closes in cleanup. Each test drives the PuzzleController through c() and checks widgets it finds
 * by object name. Many tests write straight to the settings store through m_store and then check
 * that the view, the sidebar or a separate AtelierController follows the change. Dialog tests open
 * a dialog from a button, wait for it with waitForDialog and click its named buttons, while
 * notices are read back with shownNoticeText. Drag tests give piece mime data to dropOn or send
 * raw drag events, and the last tests check piece painting, text colour and layout without any
 * widget.
 */
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "desktop/canvas/canvas_sidebar.h"
#include "desktop/canvas/desktop_piece.h"
#include "desktop/widgets/drag_payload.h"
#include "desktop/canvas/draggable_tag.h"
#include "desktop/canvas/piece_canvas.h"
#include "desktop/canvas/tag_board.h"
#include "desktop/canvas/prompt_view.h"
#include "desktop/canvas/toy_box_strip.h"
#include "desktop/canvas/canvas_dialogs.h"
#include "desktop/dialogs/notice.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/style/ui_scale.h"
#include "support/core/puzzle_helpers.h"
#include "support/core/store_helpers.h"
#include "support/desktop/widget_helpers.h"
#include "support/desktop/canvas_screen.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// Gets its controller, view and store from CanvasScreenFixture, which openCanvas sets up before
// each test.
class TestPuzzleView : public QObject, public CanvasScreenFixture {
    Q_OBJECT

    PuzzleController& c() { return *m_controller; }
    PuzzleViewDesktop& view() { return *m_view; }
    // Looks up a push button anywhere under the view by its object name; findChild returns nullptr
    // when nothing matches.
    QPushButton* button(const char* name) { return m_view->findChild<QPushButton*>(name); }

private slots:
    void init() { QVERIFY(openCanvas(1290, 1600)); }
    void cleanup() { closeCanvas(); }

    // The third piece is locked, so the batch buttons can be checked against a selection that
    // mixes locked and unlocked pieces.
    void batchButtonStates()
    {
        for (const char* id : {"a", "b"})
            c().addTag(piece(id));
        c().addTag(piece("L", true));
        QPushButton* lock = button("batchLockButton");
        QPushButton* del = button("batchDeleteButton");
        QVERIFY(!lock->isEnabled());
        QVERIFY(!del->isEnabled());
        QCOMPARE(lock->text(), QStringLiteral("一括ロック"));

        // With only the locked piece selected, lock is enabled and shows the release label, while
        // delete stays off because nothing deletable is selected.
        c().toggleSelection("L");
        QVERIFY(lock->isEnabled());
        QCOMPARE(lock->text(), QStringLiteral("一括解除"));
        QVERIFY(!del->isEnabled());

        c().toggleSelection("a");
        QVERIFY(del->isEnabled());
        // With a and L selected, the delete removes only the unlocked a, which leaves the order
        // "b,L".
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(order(c()), QStringLiteral("b,L"));
        QCOMPARE(shownNoticeText(&view()), QStringLiteral("選択アイテムを消去しました"));
        // Batch notices stay up for 4000 ms, while the copy notice in promptAndCopy lasts 1000 ms.
        QCOMPARE(Notice::current(&view())->durationMs(), 4000);

        c().toggleSelection("b");
        // Once the lock is applied, b, now the first piece, is locked, and the lock button is
        // disabled afterwards.
        QTest::mouseClick(lock, Qt::LeftButton);
        QVERIFY(c().pieces().first()->isLocked);
        QCOMPARE(shownNoticeText(&view()), QStringLiteral("選択アイテムをロックしました"));
        QVERIFY(!lock->isEnabled());
    }

    // tick says whether the "skipConfirm" box is clicked, and confirm picks the clear button or
    // the cancel button.
    void clearAsksFirst_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel") << false << false;
        QTest::newRow("clear") << false << true;
        QTest::newRow("clear and stop asking") << true << true;
    }
    void clearAsksFirst()
    {
        QFETCH(bool, tick);
        QFETCH(bool, confirm);
        // The piece is locked, so a confirmed clear must also remove locked pieces, as the dialog
        // text warns.
        c().addTag(piece("a", true));
        QTest::mouseClick(view().findChild<QToolButton*>("allClearButton"), Qt::LeftButton);
        auto* dialog = waitForDialog<ClearConfirmDialog>(&view());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("全消去の確認"));
        QCOMPARE(dialog->findChild<QLabel*>("dialogText")->text(),
                 QStringLiteral("鍵がかかっているものも含め、\nすべて白紙に戻しますか？"));
        auto* box = dialog->findChild<QCheckBox*>("skipConfirm");
        QVERIFY(!box->isChecked());
        if (tick)
            box->click();
        QTest::mouseClick(dialog->findChild<QPushButton*>(confirm ? "clearButton" : "cancelButton"), Qt::LeftButton);
        // The canvas ends up empty exactly when the clear button was pressed, and a cancel leaves
        // it untouched.
        QCOMPARE(c().pieces().isEmpty(), confirm);
        QCOMPARE(shownNoticeText(&view()), confirm ? QStringLiteral("キャンバスを浄化しました") : QString());
        // The skip setting is stored only when the box was ticked; value_or(false) reads a missing
        // key as still asking.
        QCOMPARE(m_store->getBool("skip_delete_confirm").value_or(false), tick);
    }

    // A click on the barrier closes the clear confirmation without clearing and takes the barrier
    // away with it, but it leaves the save dialog open.
    void clickOutsideClosesOnlyDismissibleDialogs()
    {
        c().addTag(piece("a"));
        QTest::mouseClick(view().findChild<QToolButton*>("allClearButton"), Qt::LeftButton);
        QVERIFY(waitForDialog<ClearConfirmDialog>(&view()));
        auto* barrier = view().findChild<QWidget*>("dialogBarrier");
        QVERIFY(barrier);
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!view().findChild<ClearConfirmDialog*>());
        QTRY_VERIFY(!view().findChild<QWidget*>("dialogBarrier"));
        QCOMPARE(c().pieces().size(), 1);

        QTest::mouseClick(button("saveAsWorkButton"), Qt::LeftButton);
        auto* save = waitForDialog<SaveWorkDialog>(&view());
        QVERIFY(save);
        QTest::mouseClick(view().findChild<QWidget*>("dialogBarrier"), Qt::LeftButton, {}, QPoint(5, 5));
        // Lets a close that may have been queued happen before checking that the save dialog is
        // still visible.
        QCoreApplication::processEvents();
        QVERIFY(save->isVisible());
        // Rejects the save dialog so that cleanup starts with no dialog open.
        save->reject();
    }

    void clearWithoutAskingOnceTold()
    {
        // With the skip flag already stored, the clear button empties the canvas at once and shows
        // only the notice.
        m_store->setBool("skip_delete_confirm", true);
        c().addTag(piece("a"));
        QTest::mouseClick(view().findChild<QToolButton*>("allClearButton"), Qt::LeftButton);
        QVERIFY(c().pieces().isEmpty());
        QVERIFY(!view().findChild<ClearConfirmDialog*>());
        QCOMPARE(shownNoticeText(&view()), QStringLiteral("キャンバスを浄化しました"));
    }

    void customEntry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spell");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("pieceName");
        QTest::addColumn<QString>("pieceSpell");
        // With an empty name, the spell is used as the piece name as well.
        QTest::newRow("spell only") << ""
                                    << "blue sky" << false << "blue sky"
                                    << "blue sky";
        QTest::newRow("name and spell") << "空"
                                        << "blue sky" << false << "空"
                                        << "blue sky";
        QTest::newRow("blanks removed, Enter") << "  空 "
                                               << "  blue sky  " << true << "空"
                                               << "blue sky";
        // A blank spell adds nothing, even when a name is given.
        QTest::newRow("name only adds nothing") << "空"
                                                << "   " << false << ""
                                                << "";
    }
    void customEntry()
    {
        QFETCH(QString, name);
        QFETCH(QString, spell);
        QFETCH(bool, enter);
        QFETCH(QString, pieceSpell);
        auto* nameField = view().findChild<QLineEdit*>("displayNameField");
        auto* spellField = view().findChild<QLineEdit*>("spellField");
        nameField->setText(name);
        spellField->setText(spell);
        if (enter)
            QTest::keyClick(spellField, Qt::Key_Return);
        else
            QTest::mouseClick(button("addCustomButton"), Qt::LeftButton);
        // An empty expected spell marks a row where nothing may be added; both fields must keep
        // what was typed.
        if (pieceSpell.isEmpty()) {
            QVERIFY(c().pieces().isEmpty());
            QCOMPARE(nameField->text(), name);
            QCOMPARE(spellField->text(), spell);
            return;
        }
        QCOMPARE(c().pieces().size(), 1);
        const PiecePtr p = c().pieces().first();
        // QTEST compares directly against the "pieceName" column of the current row.
        QTEST(p->name, "pieceName");
        QCOMPARE(p->spell, pieceSpell);
        // Custom pieces get an id starting with "custom_" and the fixed grey 0xFF9E9E9E, the same
        // grey that tagTextColourByLuminance checks.
        QVERIFY(p->id.startsWith("custom_"));
        QCOMPARE(p->colorValue, 0xFF9E9E9Eu);
        QVERIFY(nameField->text().isEmpty());
        QVERIFY(spellField->text().isEmpty());
    }

    void saveAsWork()
    {
        QTest::mouseClick(button("saveAsWorkButton"), Qt::LeftButton);
        // On an empty canvas, saving only shows a notice and opens no dialog.
        QCOMPARE(shownNoticeText(&view()), QStringLiteral("キャンバスが空です"));
        QVERIFY(!view().findChild<SaveWorkDialog*>());

        c().addTag(piece("x"));
        c().addTag(piece("y"));
        // Every folder is an initial one: the list is empty, and without a new folder saving is
        // refused inside the dialog.
        QTest::mouseClick(button("saveAsWorkButton"), Qt::LeftButton);
        auto* dialog = waitForDialog<SaveWorkDialog>(&view());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("作品として保存"));
        QCOMPARE(dialog->findChild<QLineEdit*>("workTitle")->placeholderText(), QStringLiteral("タイトルを入力..."));
        QCOMPARE(dialog->findChild<QComboBox*>("workFolder")->count(), 0);
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
        // The title is checked first; the folder error appears only after a title is set and the
        // new folder name is cleared.
        QCOMPARE(dialog->errorText(), QStringLiteral("作品名を入力してください"));
        dialog->findChild<QLineEdit*>("workTitle")->setText("作品1");
        dialog->findChild<QLineEdit*>("newFolderName")->clear();
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
        QCOMPARE(dialog->errorText(), QStringLiteral("保存先フォルダを選ぶか、新しいフォルダを作成してください"));
        QVERIFY(dialog->isVisible());
        // A refused save writes nothing under the works key, and the dialog stays open.
        QVERIFY(!m_store->contains("A_atelier_works_data"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!view().findChild<SaveWorkDialog*>());

        // A user folder, stored by the atelier after the canvas took its copy.
        Json folders = c().workFolders();
        folders.push_back(
            Json{{"name", "Mine"}, {"slotId", "G"}, {"sortOrder", 1}, {"items", Json::array()}, {"isDefault", false}});
        // The dialog reads the folders from the store when it opens, so the next one offers "Mine"
        // as its only choice.
        m_store->setString("A_atelier_works_data", json::dumpQ(folders));
        QTest::mouseClick(button("saveAsWorkButton"), Qt::LeftButton);
        dialog = waitForDialog<SaveWorkDialog>(&view());
        QVERIFY(dialog);
        auto* combo = dialog->findChild<QComboBox*>("workFolder");
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->currentText(), QStringLiteral("Mine"));
        // Spaces around the title are trimmed before it is stored.
        dialog->findChild<QLineEdit*>("workTitle")->setText("  作品1 ");
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
        QCOMPARE(shownNoticeText(&view()), QStringLiteral("「Mine」に保存しました！"));
        QTRY_VERIFY(!view().findChild<SaveWorkDialog*>());
        // "Mine" was appended after the folders the controller held, so it sits at index 3. Its
        // new item repeats the title and the spells joined by ", " under "l" and "v", and carries
        // a fixed memo.
        const Json stored = *json::parse(*m_store->getString("A_atelier_works_data"));
        QCOMPARE(
            stored[3]["items"][0],
            (Json{
                {"name", "作品1"}, {"spell", "x, y"}, {"memo", "メイン画面から保存"}, {"l", "作品1"}, {"v", "x, y"}}));
    }

    void cartridgeSwitchDialog()
    {
        auto* combo = view().findChild<QComboBox*>("cartridgeSelector");
        QCOMPARE(combo->itemText(0), QStringLiteral("画像生成"));
        QCOMPARE(combo->itemText(2), QStringLiteral("動画生成"));
        QSignalSpy spy(&view(), &PuzzleViewDesktop::cartridgeChangeRequested);
        // Asking to switch to "A" opens no dialog, which matches the dialog text naming the item
        // at index 0 as the current one.
        view()._confirmCartridgeSwitch("A");
        QVERIFY(!view().findChild<CartridgeSwitchDialog*>());

        view()._confirmCartridgeSwitch("C");
        auto* dialog = waitForDialog<CartridgeSwitchDialog>(&view());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("世界移動"));
        QCOMPARE(dialog->findChild<QLabel*>("dialogText")->text(),
                 QStringLiteral("『動画生成』に移動します。\n今の『画像生成』は自動保存されます。"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("yesButton"), Qt::LeftButton);
        // Confirming emits cartridgeChangeRequested once, with the target id as its argument.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), QStringLiteral("C"));
        QCOMPARE(shownNoticeText(&view()), QStringLiteral("『動画生成』に到着しました！"));

        view()._confirmCartridgeSwitch("B");
        dialog = waitForDialog<CartridgeSwitchDialog>(&view());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        // Cancelling emits nothing more, so the count stays at 1.
        QCOMPARE(spy.count(), 1);
    }

    // Names stored after the drop-down was first shown still fit it, whole.
    void cartridgeSelectorFitsStoredNames()
    {
        auto* combo = view().findChild<QComboBox*>("cartridgeSelector");
        GlobalSettings settings = c().globalSettings();
        settings.setName("B", QStringLiteral("ImageLab ずっと長いカートリッジの名前"));
        // Renames "B" in the stored global settings, and initApp then reloads them into the
        // selector that already exists.
        m_store->setString("global_settings_data", QString::fromStdString(settings.toJson().dump()));
        c().initApp();
        QCOMPARE(combo->itemText(1), QStringLiteral("ImageLab ずっと長いカートリッジの名前"));
        const int textWidth = combo->fontMetrics().horizontalAdvance(combo->itemText(1));
        // The width is polled because the combo box may resize later; on failure the message shows
        // the width it had.
        QTRY_VERIFY2(combo->width() > textWidth, qPrintable(QString::number(combo->width())));
    }

    void dropsReorder_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("expected");
        // The canvas holds a,b,c,d, and each row gives where the drop lands and which piece is
        // dragged.
        QTest::newRow("start zone") << "start"
                                    << "c" << -1 << "c,a,b,d";
        // Once a is taken out, b,c,d remain, and inserting it at index 2 gives b,c,a,d.
        QTest::newRow("onto a cell") << "cell"
                                     << "a" << 2 << "b,c,a,d";
        QTest::newRow("onto its own cell") << "cell"
                                           << "b" << 1 << "a,b,c,d";
        QTest::newRow("end zone") << "end"
                                  << "a" << -1 << "b,c,d,a";
        // A drop below the row, between cells, leaves the order as it was.
        QTest::newRow("between cells") << "gap"
                                       << "a" << -1 << "a,b,c,d";
    }
    void dropsReorder()
    {
        QFETCH(QString, zone);
        QFETCH(QString, dragged);
        QFETCH(int, cell);
        for (const char* id : {"a", "b", "c", "d"})
            c().addTag(piece(id));
        PieceCanvas* canvas = view().canvas();
        QPointF at;
        if (zone == "start")
            at = canvas->startZoneRect().center();
        else if (zone == "end")
            at = canvas->endZoneRect().center();
        else if (zone == "cell")
            at = canvas->pieceRect(cell).center();
        else
            at = canvas->pieceRect(3).bottomLeft() + QPointF(2, 6); // below the row
        dropOn(canvas, LumivoxMimeData::forPieceId(dragged), at);
        QTEST(order(c()), "expected");
        // Every kind of drop must end the drag-over state.
        QVERIFY(!canvas->isDragOver());
    }

    void hoverOpensGapAndWidensEndZone()
    {
        for (const char* id : {"a", "b"})
            c().addTag(piece(id));
        PieceCanvas* canvas = view().canvas();
        std::unique_ptr<QMimeData> data(LumivoxMimeData::forPieceId("a"));
        // Hovering a over b's cell opens a gap keyed on b.
        QDragEnterEvent enter(canvas->pieceRect(1).center().toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &enter);
        QVERIFY(canvas->isDragOver());
        QCOMPARE(canvas->gapTargetId(), QStringLiteral("b"));
        const double width = PieceTheme::getWidth();
        // The end zone must be pushed right by at least one piece width plus 100 scaled pixels; it
        // is polled because the move may be animated.
        QTRY_VERIFY(canvas->endZoneRect().left() >= canvas->pieceRect(1).left() + width + 100 * uiScale());
        QDragMoveEvent own(canvas->pieceRect(0).center().toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &own);
        QCOMPARE(canvas->gapTargetId(), QString()); // its own cell opens nothing
        QDragMoveEvent end(canvas->endZoneRect().center().toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &end);
        QVERIFY(canvas->isEndZoneHovered());
        // The width is rounded to the nearest pixel before it is compared: a hovered end zone is
        // 120 scaled pixels wide and a plain one 60.
        QTRY_COMPARE(int(canvas->endZoneRect().width() + 0.5), scaled(120));
        QDragLeaveEvent leave;
        QApplication::sendEvent(canvas, &leave);
        QTRY_COMPARE(int(canvas->endZoneRect().width() + 0.5), scaled(60));
    }

    void newPieceDropAddsThatPiece()
    {
        const PiecePtr fresh = piece("drag_1", false, "new spell");
        // This drop carries a whole piece, not an id, and the canvas must add that same piece
        // object, which is why the pointers are compared.
        dropOn(view().canvas(), LumivoxMimeData::forPiece(fresh), QPointF(600, 400));
        QCOMPARE(c().pieces().size(), 1);
        QCOMPARE(c().pieces().first(), fresh);
        QCOMPARE(c().toyBox().size(), 1); // unknown spell captured
    }

    void toyBoxRefusesSameSpell()
    {
        auto* box = view().findChild<ToyBoxStrip*>();
        dropOn(box, LumivoxMimeData::forPiece(piece("t1", false, "kept")), QPointF(40, 60));
        QCOMPARE(c().toyBox().size(), 1);
        // A second piece with a different id but the same spell is refused both on entering and on
        // dropping.
        std::unique_ptr<QMimeData> same(LumivoxMimeData::forPiece(piece("t2", false, "kept")));
        QDragEnterEvent enter(QPoint(40, 60), Qt::CopyAction, same.get(), Qt::LeftButton, {});
        QApplication::sendEvent(box, &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(40, 60), Qt::CopyAction, same.get(), Qt::LeftButton, {});
        QApplication::sendEvent(box, &drop);
        QCOMPARE(c().toyBox().size(), 1);
        QTRY_COMPARE(box->findChildren<ToyChip*>().size(), 1);
        QCOMPARE(box->findChildren<ToyChip*>().first()->piece()->name, QStringLiteral("t1"));
        // The stored toy box also still holds one entry.
        QCOMPARE(m_store->getStringList("A_toybox_data")->size(), 1);
    }

    // A right click on a toy box chip offers "削除"; the removal is saved at once and the atelier,
    // which keeps its own copy of the toy box, follows without a reload.
    void toyChipMenuRemovesThatPiece()
    {
        // A separate AtelierController on the same store, loaded before the toy box changes.
        AtelierController atelier(*m_store);
        atelier.init();
        auto* box = view().findChild<ToyBoxStrip*>();
        for (const char* spell : {"first", "second", "third"})
            QVERIFY(c().dropIntoToyBox(piece(spell, false, spell)));
        // The atelier sees all three additions without being loaded again.
        QCOMPARE(atelier.toyBox().size(), size_t(3));
        QTRY_COMPARE(box->findChildren<ToyChip*>().size(), 3);
        ToyChip* chip = nullptr;
        // The chip is picked by its spell, not by its position in the strip.
        for (ToyChip* candidate : box->findChildren<ToyChip*>())
            if (candidate->piece()->spell == QLatin1String("second"))
                chip = candidate;
        QVERIFY(chip);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), chip->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(chip, &event);
        auto* menu = box->findChild<QMenu*>("toyChipMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("削除"));
        // The action is triggered directly instead of clicked, and the menu is closed afterwards.
        menu->actions().first()->trigger();
        menu->close();

        QStringList left;
        for (const PiecePtr& p : c().toyBox())
            left << p->spell;
        QCOMPARE(left, (QStringList{"first", "third"}));
        QCOMPARE(m_store->getStringList("A_toybox_data")->size(), 2);
        QStringList atelierLeft;
        // The atelier keeps toy box entries as JSON and holds each spell under "v".
        for (const Json& entry : atelier.toyBox())
            atelierLeft << json::qs(json::stringOr(entry, "v"));
        QCOMPARE(atelierLeft, (QStringList{"first", "third"}));
        QTRY_COMPARE(box->findChildren<ToyChip*>().size(), 2);
    }

    void clicksSelectLockAndDelete()
    {
        c().addTag(piece("a"));
        c().addTag(piece("b"));
        PieceCanvas* canvas = view().canvas();
        const QPoint a = canvas->pieceRect(0).center().toPoint();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, a);
        QVERIFY(c().selectedIds().contains("a"));
        // A left click selects the piece and a right click on the same spot locks it.
        QTest::mouseClick(canvas, Qt::RightButton, {}, a);
        QVERIFY(c().pieces().first()->isLocked);
        const QRectF box = canvas->pieceRect(0);
        // The delete mark is laid out for a selected piece of the cell's size, then moved into
        // canvas coordinates.
        const QRectF mark =
            DesktopPiece::layout(*c().pieces().first(), true, box.size()).deleteMark.translated(box.topLeft());
        QTest::mouseClick(canvas, Qt::LeftButton, {}, mark.center().toPoint());
        QCOMPARE(order(c()), QStringLiteral("b"));
    }

    void promptAndCopy()
    {
        c().addTag(piece("x"));
        // A piece with an empty spell still takes its slot, which gives the empty part between the
        // commas in "x, , y".
        c().addTag(piece("e", false, ""));
        c().addTag(piece("y"));
        QCOMPARE(view().findChild<PromptView*>("generatedPrompt")->text(), QStringLiteral("x, , y"));
        QTest::mouseClick(button("copyButton"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("x, , y"));
        QCOMPARE(shownNoticeText(&view()), QStringLiteral("📋 コピーしました"));
        QCOMPARE(shownNotice(&view())->durationMs(), 1000);
    }

    void gachaSlider()
    {
        auto* slider = view().findChild<QSlider*>("gachaSlider");
        // The slider runs from 3 to 15 and starts at 6.
        QCOMPARE(slider->minimum(), 3);
        QCOMPARE(slider->maximum(), 15);
        QCOMPARE(slider->value(), 6);
        slider->setValue(12);
        QCOMPARE(c().gachaCount(), 12.0);
        QCOMPARE(view().findChild<QLabel*>("gachaValue")->text(), QStringLiteral("12"));
        QTest::mouseClick(button("rollButton"), Qt::LeftButton);
        // The canvas starts empty, so rolling adds exactly the chosen 12 pieces.
        QCOMPARE(c().pieces().size(), 12);
    }

    void sidebarListsCategoriesAndWorks()
    {
        auto* sidebar = view().findChild<CanvasSidebar*>();
        TagBoard* board = sidebar->tagBoard();
        // Polled because the board may fill in its categories after the screen opens.
        QTRY_COMPARE(board->categoryCount(), 14);
        sidebar->setCurrentTab(1);
        QCOMPARE(sidebar->findChildren<ExpandableSection*>("folderSection").size(), 3);
        QCOMPARE(board->categoryTitle(0), QStringLiteral("画風"));
        QVERIFY(board->shownTags().isEmpty());
        const qsizetype widgets = sidebar->findChildren<QWidget*>().size();
        board->setExpanded(0, true);
        // Opening the first category shows its 20 tags, and the first one is checked by spell.
        QCOMPARE(board->shownTags().size(), 20);
        QCOMPARE(board->spell(board->shownTags().first()), QStringLiteral("dark background"));
        // The tags are painted by the board: opening a category makes no widget per material.
        QCOMPARE(sidebar->findChildren<QWidget*>().size(), widgets);
        // A click on a work expands it onto the canvas.
        // The folders stand in the atelier's order: by name, so the one with this work is the last.
        ExpandableSection* folder = sidebar->findChildren<ExpandableSection*>("folderSection").last();
        QCOMPARE(folder->title(), QStringLiteral("Positive (Style/Quality)"));
        folder->setExpanded(true);
        QWidget* line = folder->findChild<QWidget*>("workLine");
        QVERIFY(line);
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(c().generatedPrompt(), QStringLiteral("masterpiece, best quality, ultra-detailed"));
        // Each part keeps the label of the material it names.
        QCOMPARE(c().pieces().first()->name, QStringLiteral("傑作"));
    }

    // The works page is a widget per folder: an edit of the materials keeps it, open folder and
    // all, while a change of the works rebuilds it.
    void worksPageFollowsTheWorksOnly()
    {
        auto* sidebar = view().findChild<CanvasSidebar*>();
        QTRY_COMPARE(sidebar->tagBoard()->categoryCount(), 14);
        sidebar->setCurrentTab(1);
        // A QPointer turns null when the section is deleted, which is how the test tells a kept
        // page from a rebuilt one.
        const QPointer<ExpandableSection> folder = sidebar->findChildren<ExpandableSection*>("folderSection").first();
        folder->setExpanded(true);

        Json categories = Json::array();
        for (const Json& category : c().categories())
            categories.push_back(category);
        categories.push_back(Json{{"name", "追加"}, {"color", 1}, {"items", Json::array()}, {"isDefault", false}});
        m_store->setString("A_material_data", json::dumpQ(categories));
        // A store write of the materials reaches the board at once, with one extra category.
        QCOMPARE(sidebar->tagBoard()->categoryCount(), 15);
        // Runs pending deleteLater calls, so a section scheduled for deletion is already gone
        // before it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(folder);
        QVERIFY(folder->isExpanded());
        QCOMPARE(sidebar->findChildren<ExpandableSection*>("folderSection").size(), 3);

        Json folders = Json::array();
        for (const Json& f : c().workFolders())
            folders.push_back(f);
        folders.push_back(Json{{"name", "新しいフォルダ"}, {"items", Json::array()}, {"isDefault", false}});
        m_store->setString("A_atelier_works_data", json::dumpQ(folders));
        // Adding a folder rebuilds the page; this is polled because the old section is deleted
        // later.
        QTRY_VERIFY(!folder);
        QStringList titles;
        for (ExpandableSection* section : sidebar->findChildren<ExpandableSection*>("folderSection"))
            titles << section->title();
        QCOMPARE(titles.size(), 4);
        QVERIFY(titles.contains(QStringLiteral("新しいフォルダ")));
    }

    // The works page is built when its tab is shown, with the works as they are then; changes of
    // the works while it is hidden build nothing.
    void worksPageBuiltWhenShown()
    {
        auto* sidebar = view().findChild<CanvasSidebar*>();
        QTRY_COMPARE(sidebar->tagBoard()->categoryCount(), 14);
        // Until its tab is shown, the works page has no folder sections.
        QVERIFY(sidebar->findChildren<ExpandableSection*>("folderSection").isEmpty());
        Json folders = Json::array();
        for (const Json& f : c().workFolders())
            folders.push_back(f);
        folders.push_back(Json{{"name", "新しいフォルダ"}, {"items", Json::array()}, {"isDefault", false}});
        m_store->setString("A_atelier_works_data", json::dumpQ(folders));
        // The controller takes in the new folder while the page stays unbuilt.
        QTRY_COMPARE(c().workFolders().size(), folders.size());
        QVERIFY(sidebar->findChildren<ExpandableSection*>("folderSection").isEmpty());

        sidebar->setCurrentTab(1);
        QStringList titles;
        for (ExpandableSection* section : sidebar->findChildren<ExpandableSection*>("folderSection"))
            titles << section->title();
        QCOMPARE(titles.size(), int(folders.size()));
        QVERIFY(titles.contains(QStringLiteral("新しいフォルダ")));
        // Shown again after a look at the materials: the same page, nothing built again.
        const QPointer<ExpandableSection> first = sidebar->findChildren<ExpandableSection*>("folderSection").first();
        sidebar->setCurrentTab(0);
        sidebar->setCurrentTab(1);
        // Runs pending deletions before checking that the first section survived switching tabs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first);
    }

    void emptyLibraryTexts()
    {
        // Turning off the default data and syncing leaves no materials and no works, so both empty
        // texts must appear.
        m_store->setBool("use_default_A", false);
        c().syncData();
        auto* sidebar = view().findChild<CanvasSidebar*>();
        sidebar->setCurrentTab(1);
        QStringList texts;
        for (QLabel* l : sidebar->findChildren<QLabel*>("emptyText"))
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("素材がありません\nアトリエで追加してください")));
        QVERIFY(texts.contains(QStringLiteral("作品データはありません\nアトリエで確認してください")));
    }

    void painterAlphaAndOutline()
    {
        const PiecePainter plain{0xFF2196F3u, PieceDesign::hexagon, false};
        const PiecePainter selected{0xFF2196F3u, PieceDesign::hexagon, true};
        // An unselected piece is filled at alpha 204, and a selected one is opaque.
        QCOMPARE(plain.fillColor().alpha(), 204);
        QCOMPARE(selected.fillColor().alpha(), 255);
        QVERIFY(plain.shouldRepaint(selected));
        // A change of selection requires a repaint, but a change of design alone does not.
        QVERIFY(!plain.shouldRepaint(PiecePainter{0xFF2196F3u, PieceDesign::oval, false}));
        const QPolygonF hex = plain.path(QSizeF(90, 80)).toFillPolygon();
        // For a 90x80 box the hexagon's corners are at a quarter and three quarters of the width
        // on the top and bottom edges (22.5 and 67.5), and at half the height on the sides (40).
        for (const QPointF& p : {QPointF(22.5, 0), QPointF(67.5, 0), QPointF(90, 40), QPointF(67.5, 80),
                                 QPointF(22.5, 80), QPointF(0, 40)})
            QVERIFY(hex.contains(p));

        // Selected: a white rim outside the shape; unselected: nothing outside it.
        auto render = [](const PiecePainter& painter) {
            QImage image(120, 110, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            // The 15-pixel margin leaves room to see a rim drawn outside the shape.
            p.translate(15, 15);
            painter.paint(p, QSizeF(90, 80));
            return image;
        };
        const QImage a = render(plain), b = render(selected);
        QCOMPARE(qAlpha(a.pixel(15 + 45, 15 + 40)), 204);
        // The pixel one above the flat top edge, at mid width, is transparent when unselected and
        // white when selected.
        QCOMPARE(qAlpha(a.pixel(15 + 45, 15 - 1)), 0);
        QCOMPARE(QColor(b.pixel(15 + 45, 15 - 1)).lightness(), 255);
    }

    void tagTextColourByLuminance_data()
    {
        QTest::addColumn<quint32>("color");
        QTest::addColumn<bool>("dark");
        QTest::newRow("pale yellow") << 0xFFFFF59Du << true;
        QTest::newRow("dark blue") << 0xFF0D47A1u << false;
        QTest::newRow("white") << 0xFFFFFFFFu << true;
        // Chosen by contrast: black reads on mid grey (6.6:1), white does not (2.7:1).
        QTest::newRow("mid grey") << 0xFF9E9E9Eu << true;
    }
    void tagTextColourByLuminance()
    {
        QFETCH(quint32, color);
        QFETCH(bool, dark);
        // dark means the tag text colour is exactly 0xDD000000; any other colour counts as light.
        QCOMPARE(DraggableTag::textColorFor(color) == QColor::fromRgba(0xDD000000u), dark);
    }

    void pieceViewLayout()
    {
        UiScale::instance().updateForWidth(645);
        // At a width of 645 the piece theme is 58.5 by 52.
        QCOMPARE(PieceTheme::getWidth(), 58.5);
        QCOMPARE(PieceTheme::getHeight(), 52.0);
        // Restores the scale for the fixture's width of 1290 before the layout checks.
        UiScale::instance().updateForWidth(1290);
        // A locked piece with a 60-character name, long enough to need more than two lines.
        PromptPiece p{"x", QString(60, QChar('W')), "s", 0xFF000000u, true, 0, "A", {}};
        const auto l = DesktopPiece::layout(p, true, QSizeF(90, 80));
        QVERIFY(!l.lockIcon.isEmpty());
        QVERIFY(!l.deleteMark.isEmpty());
        // Lock icon, name and delete mark sit left to right without overlapping.
        QVERIFY(l.lockIcon.right() < l.name.left());
        QVERIFY(l.name.right() < l.deleteMark.left());
        QCOMPARE(l.lines.size(), 2);
        // The name is cut to two lines, and the last one ends with an ellipsis (U+2026).
        QVERIFY(l.lines.last().endsWith(QChar(0x2026)));
        // The delete mark stays inside an 8-pixel right margin, with 0.01 of float tolerance.
        QVERIFY(l.deleteMark.right() <= 90 - 8 + 0.01);
        // The copyWith(false) copy, laid out unselected, has neither a lock icon nor a delete
        // mark.
        const auto plain = DesktopPiece::layout(p.copyWith(false), false, QSizeF(90, 80));
        QVERIFY(plain.lockIcon.isEmpty());
        QVERIFY(plain.deleteMark.isEmpty());
    }
};

QTEST_MAIN(TestPuzzleView)
#include "test_puzzle_view.moc"
