/*
 * Turns the atelier screen's commands into dialogs and the dialogs' results into calls on the
 * controller. Each method checks the screen and any index, builds a dialog parented to the screen,
 * and shows it without blocking through presentDialog. When the dialog is accepted, a handler tied
 * to the screen rechecks the captured screen pointer and only then changes the controller. The
 * controller's mode decides whether containers are categories (materials) or work folders, and
 * every container index refers to the list that containersOf returns at that moment.
 */
#include "desktop/atelier/atelier_actions.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_records.h"
#include "core/controllers/library_rules.h"
#include "desktop/atelier/category_edit_dialog.h"
#include "desktop/atelier/delete_confirm_dialog.h"
#include "desktop/atelier/folder_name_dialog.h"
#include "desktop/atelier/move_target_dialog.h"
#include "desktop/atelier/prompt_edit_dialog.h"
#include "desktop/atelier/work_detail_dialog.h"
#include "desktop/dialogs/copy_notice.h"
#include "desktop/dialogs/dialog_barrier.h"
#include "desktop/dialogs/notice.h"

#include <QStringList>
#include <QWidget>

namespace {

constexpr quint32 kCategoryGrey = 0xFF9E9E9Eu;

// The list that every container index in this file refers to. Materials mode gives the categories;
// any other mode gives the work folders.
const AtelierController::JsonList& containersOf(const AtelierController& c)
{
    return c.mode() == AtelierMode::materials ? c.categories() : c.workFolders();
}

// Only the three edited texts go to the controller, each "" when absent.
Json itemTexts(const Json& result)
{
    Json texts = Json::object();
    texts["l"] = json::stringOr(result, "l");
    texts["v"] = json::stringOr(result, "v");
    texts["memo"] = json::stringOr(result, "memo");
    return texts;
}

// The dialog's record with its negative switch turned into the change the category needs: the
// member is written only where the name alone would say otherwise, or where it is already kept.
Json withNegative(const Json& category, Json result)
{
    // Only a boolean true counts as negative: a missing flag, or one of another type, reads as
    // false.
    const Json* flag = json::find(result, "isNegative");
    const bool negative = flag && flag->is_boolean() && flag->get<bool>();
    // The switch itself never reaches the controller. Only the members that negativeChange returns
    // do, and on a clash they overwrite the dialog's own members.
    result.erase("isNegative");
    const Json change = library::negativeChange(category, json::qs(json::stringOr(result, "name")), negative);
    for (const auto& [key, value] : change.items())
        result[key] = value;
    return result;
}

} // namespace

AtelierActions::AtelierActions(AtelierController& controller, QWidget* screen)
    : QObject(screen)
    , m_controller(controller)
    , m_screen(screen)
{
}

void AtelierActions::addContainer()
{
    // Without the screen there is no parent for the dialog, so nothing opens.
    if (!m_screen)
        return;
    if (m_controller.mode() == AtelierMode::materials) {
        // Every starting value is empty for a new category, and false is passed where
        // editContainer passes true.
        auto* dialog = new CategoryEditDialogDesktop(std::nullopt, std::nullopt, std::nullopt, false, m_screen);
        connect(dialog, &QDialog::accepted, m_screen, [this, screen = m_screen, dialog] {
            // The screen is checked again because the dialog can be accepted later than the moment
            // it was opened.
            if (screen)
                m_controller.addCategoryData(withNegative(Json::object(), dialog->resultRecord()));
        });
        presentDialog(dialog);
        return;
    }
    auto* dialog = new FolderNameDialog(QStringLiteral("新規フォルダ"), QStringLiteral("名前"), QString(),
                                        QStringLiteral("作成"), m_screen);
    connect(dialog, &QDialog::accepted, m_screen, [this, screen = m_screen, dialog] {
        // Folder names are kept exactly as typed, spaces included.
        const QString name = dialog->text();
        // An empty name is dropped. Folders go through the same addCategoryData call as
        // categories.
        if (screen && !name.isEmpty())
            m_controller.addCategoryData(Json{{"name", name.toStdString()}});
    });
    presentDialog(dialog);
}

void AtelierActions::editContainer(int index)
{
    const auto& containers = containersOf(m_controller);
    // The index is checked against the list for the current mode. Negative or past-the-end indices
    // do nothing.
    if (!m_screen || index < 0 || index >= int(containers.size()))
        return;
    const Json& container = containers[index];
    const Json* name = json::present(container, "name");
    if (m_controller.mode() == AtelierMode::materials) {
        const Json* color = json::present(container, "color");
        const Json* white = json::present(container, "isWhiteText");
        // A missing name gives no name, a colour that is not an integer gives the grey, and a
        // missing or non-boolean text flag gives white text.
        auto* dialog = new CategoryEditDialogDesktop(
            name ? std::optional<QString>(json::toText(*name)) : std::nullopt,
            color && json::isInteger(*color) ? quint32(json::toInteger(*color)) : kCategoryGrey,
            white && white->is_boolean() ? white->get<bool>() : true, true, m_screen);
        dialog->setNegative(library::isNegativeCategory(container));
        // The container is copied into the handler, so withNegative compares against the category
        // as it was when the dialog opened. The index from that moment is used as it stands.
        connect(dialog, &QDialog::accepted, m_screen, [this, screen = m_screen, dialog, index, container] {
            if (screen)
                m_controller.updateCategory(index, withNegative(container, dialog->resultRecord()));
        });
        presentDialog(dialog);
        return;
    }
    auto* dialog = new FolderNameDialog(QStringLiteral("フォルダ名変更"), QString(),
                                        name ? json::toText(*name) : QString(), QStringLiteral("変更"), m_screen);
    connect(dialog, &QDialog::accepted, m_screen, [this, screen = m_screen, dialog, index] {
        const QString text = dialog->text();
        if (screen && !text.isEmpty())
            m_controller.updateCategory(index, Json{{"name", text.toStdString()}});
    });
    presentDialog(dialog);
}

void AtelierActions::deleteContainer(int index)
{
    const auto& containers = containersOf(m_controller);
    if (!m_screen || index < 0 || index >= int(containers.size()))
        return;
    // This is a copy, not a reference, because the handler compares it with the list later, after
    // the list may have changed.
    const Json container = containers[size_t(index)];
    const Json* items = json::find(container, "items");
    // A container whose items member is missing or not an array counts as empty and is deleted at
    // once, without a dialog.
    const int count = items && items->is_array() ? int(items->size()) : 0;
    if (count == 0) {
        m_controller.deleteCategory(index);
        return;
    }
    // Items go with their container: the user is told how many before they do.
    const AtelierMode mode = m_controller.mode();
    const bool materials = mode == AtelierMode::materials;
    auto* dialog =
        new DeleteConfirmDialog(materials ? QStringLiteral("カテゴリを消去") : QStringLiteral("フォルダを消去"),
                                QStringLiteral("「%1」を消去すると、中の%2件の%3も一緒に消えます。よろしいですか？")
                                    .arg(atelier::textOf(container, {"name"}))
                                    .arg(count)
                                    .arg(materials ? QStringLiteral("素材") : QStringLiteral("作品")),
                                m_screen);
    connect(dialog, &QDialog::accepted, m_screen, [this, screen = m_screen, index, container, mode] {
        // The list may have changed under the dialog: only the container the user was asked about goes.
        const auto& now = containersOf(m_controller);
        // For example, if container 2 was removed while the dialog was open, index 2 now holds a
        // different container. The equality check fails and nothing is deleted. A change of mode
        // stops the delete in the same way.
        if (screen && m_controller.mode() == mode && index < int(now.size()) && now[size_t(index)] == container)
            m_controller.deleteCategory(index);
    });
    presentDialog(dialog);
}

void AtelierActions::addItem()
{
    if (!m_screen)
        return;
    auto* dialog = new CommonPromptEditDialog(std::nullopt, m_screen);
    connect(dialog, &QDialog::accepted, m_screen, [this, screen = m_screen, dialog] {
        if (screen)
            m_controller.addItemData(itemTexts(dialog->resultRecord()));
    });
    presentDialog(dialog);
}

void AtelierActions::editItem(int index)
{
    const Json& items = m_controller.currentItems();
    if (!m_screen || index < 0 || index >= int(items.size()))
        return;
    // The dialog gets its own copy of the item, so later changes to the list do not reach it.
    auto* dialog = new CommonPromptEditDialog(Json(items[index]), m_screen);
    connect(dialog, &QDialog::accepted, m_screen, [this, screen = m_screen, dialog, index] {
        if (screen)
            m_controller.updateItem(index, itemTexts(dialog->resultRecord()));
    });
    presentDialog(dialog);
}

void AtelierActions::moveSelected()
{
    if (!m_screen)
        return;
    QStringList names;
    // The names follow the order of the list, so the index the dialog emits is a position in
    // containersOf. A container without a name is shown as 無題.
    for (const Json& container : containersOf(m_controller))
        names << atelier::textOf(container, {"name"}, QStringLiteral("無題"));
    auto* dialog = new MoveTargetDialog(names, m_screen);
    connect(dialog, &MoveTargetDialog::chosen, m_screen, [this, screen = m_screen](int target) {
        if (screen)
            m_controller.moveSelectedItemsToCategory(target);
    });
    presentDialog(dialog);
}

void AtelierActions::confirmDeleteItem(int index)
{
    confirmDelete(index, false);
}

void AtelierActions::confirmDeleteSelected()
{
    confirmDelete(-1, true);
}

// For a selection, callers pass -1 and the index is never read. Only the dialog's texts and the
// controller call differ between the two cases.
void AtelierActions::confirmDelete(int index, bool selection)
{
    if (!m_screen)
        return;
    const bool materials = m_controller.mode() == AtelierMode::materials;
    // The title depends on the mode, but both modes end in the same delete calls on the
    // controller.
    auto* dialog = new DeleteConfirmDialog(
        materials ? QStringLiteral("おもちゃ箱へ移動") : QStringLiteral("消去の確認"),
        selection ? QStringLiteral("選択中の項目を処理しますか？") : QStringLiteral("この項目を処理しますか？"),
        m_screen);
    connect(dialog, &QDialog::accepted, m_screen, [this, screen = m_screen, index, selection] {
        if (!screen)
            return;
        if (selection)
            m_controller.deleteSelectedItems();
        else
            m_controller.deleteItem(index);
    });
    presentDialog(dialog);
}

void AtelierActions::showWorkDetail(int index)
{
    const Json& items = m_controller.currentItems();
    if (!m_screen || index < 0 || index >= int(items.size()))
        return;
    presentDialog(new WorkDetailDialog(items[index], m_screen));
}

void AtelierActions::sendToCanvas()
{
    Notice::show(m_screen, QStringLiteral("キャンバスへ送信（未実装）"), 4000);
}

void AtelierActions::copySpell(int index)
{
    const Json& items = m_controller.currentItems();
    if (!m_screen || index < 0 || index >= int(items.size()))
        return;
    // The spell is the item's "v" text, and it goes to the clipboard with a notice on the screen.
    copyWithNotice(m_screen, atelier::textOf(items[index], {"v"}));
}

void AtelierActions::copySelectedSpells()
{
    const Json& items = m_controller.currentItems();
    QStringList spells;
    // Indices outside the current items are skipped. Spells keep the order in which the controller
    // lists the selected indices.
    for (int index : m_controller.currentSelectedIndices())
        if (index >= 0 && index < int(items.size()))
            spells.append(atelier::textOf(items[index], {"v"}));
    // With nothing valid selected, nothing is copied and no notice appears.
    if (!m_screen || spells.isEmpty())
        return;
    copyWithNotice(m_screen, spells.join(QStringLiteral(", ")));
}
