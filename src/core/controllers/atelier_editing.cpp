/*
 * Edits the controller's library in its current mode: categories in materials mode, folders
 * otherwise, and the items inside them. Each public edit opens an AtelierStep with a caption, then
 * changes currentList() or, for items, goes through currentTracked(). It then fixes the selected
 * container and the item selection, calls saveAll and emits changed. Built-in records are refused
 * by container updates, deletions and reordering, and through _isEditableItem by item updates,
 * deletions and moves. Deleted items go to the toy box, and moved ones are appended to the target
 * through _appendItem.
 */
#include "core/controllers/atelier_controller.h"

#include "core/controllers/atelier_records.h"
#include "core/controllers/atelier_undo.h"
#include "core/controllers/library_rules.h"

#include <algorithm>

// Editing the library: categories, folders and their items.

// ---- containers ----

void AtelierController::addCategoryData(const Json& data)
{
    const AtelierStep step(*this, m_mode == AtelierMode::materials ? QStringLiteral("カテゴリを追加")
                                                                   : QStringLiteral("フォルダを追加"));
    const Json* name = json::find(data, "name");
    Json container = Json::object();
    // A missing name becomes an empty string. Color and isNegative are read only for categories,
    // and slotId and sortOrder only for folders.
    container["name"] = name ? *name : Json("");
    JsonList& list = currentList();
    int position;
    if (m_mode == AtelierMode::materials) {
        const Json* color = json::present(data, "color");
        container["color"] = color ? *color : Json(atelier::kCategoryGrey);
        container["items"] = Json::array();
        container["isDefault"] = false;
        // Kept only when given: without it the name decides whether the category is negative.
        if (const Json* negative = json::present(data, "isNegative"); negative && negative->is_boolean())
            container["isNegative"] = *negative;
        list.push_back(std::move(container));
        position = int(list.size()) - 1;
    } else {
        const Json* slotId = json::present(data, "slotId");
        const Json* sortOrder = json::present(data, "sortOrder");
        container["slotId"] = slotId ? *slotId : Json("G");
        container["sortOrder"] = sortOrder ? *sortOrder : Json(1);
        container["items"] = Json::array();
        container["isDefault"] = false;
        list.push_back(std::move(container));
        // A user who has ordered the folders finds the new one at the end, where it was made.
        position = library::userOrdersFolders(m_storage, m_currentCartridgeId)
                       ? int(list.size()) - 1
                       : _sortWorkFoldersTracking(int(list.size()) - 1);
    }
    // The item selection is cleared because its indexes belonged to the previously selected
    // container.
    currentSelectedIndex() = position;
    currentSelection().clear();
    saveAll();
    emit changed();
}

void AtelierController::updateCategory(int index, const Json& changes)
{
    JsonList& list = currentList();
    // Out-of-range indexes and built-in records return before any step is opened.
    if (index < 0 || index >= int(list.size()) || atelier::isDefaultRecord(list[index]))
        return;
    const AtelierStep step(*this, m_mode == AtelierMode::materials ? QStringLiteral("カテゴリを編集")
                                                                   : QStringLiteral("フォルダを編集"));
    list[index] = library::applyEdit(list[index], changes);
    if (m_mode == AtelierMode::works && !library::userOrdersFolders(m_storage, m_currentCartridgeId)) {
        // A renamed folder takes the place every load gives it; the selection goes along.
        const int selected = m_selectedFolderIndex.value_or(-1);
        const int moved = _sortWorkFoldersTracking(selected);
        if (moved >= 0)
            m_selectedFolderIndex = moved;
    }
    saveAll();
    emit changed();
}

void AtelierController::deleteCategory(int index)
{
    JsonList& list = currentList();
    if (index < 0 || index >= int(list.size()) || atelier::isDefaultRecord(list[index]))
        return;
    // Taking items along is what the user may regret: that step offers its undo in a notice.
    const Json* items = json::find(list[index], "items");
    // A container whose items field is missing, not an array or empty counts as holding nothing,
    // so its deletion is an ordinary step.
    const bool holdsItems = items && items->is_array() && !items->empty();
    const AtelierStep step(
        *this, m_mode == AtelierMode::materials ? QStringLiteral("カテゴリを消去") : QStringLiteral("フォルダを消去"),
        holdsItems ? AtelierStep::Destructive : AtelierStep::Ordinary,
        QStringLiteral("「%1」を消去しました").arg(atelier::textOf(list[index], {"name"})));
    list.erase(list.begin() + index);
    // After a deletion the first container is selected, or none when the list is now empty.
    currentSelectedIndex() = list.empty() ? std::nullopt : std::optional<int>(0);
    currentSelection().clear();
    saveAll();
    emit changed();
}

void AtelierController::reorderList(int oldIndex, int newIndex)
{
    JsonList& list = currentList();
    if (oldIndex < 0 || oldIndex >= int(list.size()) || atelier::isDefaultRecord(list[oldIndex]))
        return;
    const AtelierStep step(*this, QStringLiteral("並べ替え"));
    // newIndex is a drop position in the list before removal, so past the old place it shifts down
    // by one. For example, with [a, b, c, d], moving 0 to 3 gives 2, and a lands between c and d.
    if (oldIndex < newIndex)
        --newIndex;
    // The selected container is followed to its new place, so that the items on screen and a
    // batch operation on the selection keep meaning the same container.
    std::optional<int>& selected = currentSelectedIndex();
    const bool selectedValid = selected && *selected >= 0 && *selected < int(list.size());
    // order[i] holds the original index of the container now at i. It is erased and inserted along
    // with the list so that the selection can be found again.
    std::vector<int> order(list.size());
    for (int i = 0; i < int(order.size()); ++i)
        order[size_t(i)] = i;
    Json moved = std::move(list[oldIndex]);
    list.erase(list.begin() + oldIndex);
    order.erase(order.begin() + oldIndex);
    newIndex = std::clamp(newIndex, 0, int(list.size()));
    list.insert(list.begin() + newIndex, std::move(moved));
    order.insert(order.begin() + newIndex, oldIndex);
    // Continuing the example with b selected (index 1), order becomes [1, 2, 0, 3], so the
    // selection becomes 0.
    if (selectedValid)
        selected = int(std::find(order.begin(), order.end(), *selected) - order.begin());
    {
        // Folders are otherwise sorted by name on every load, which would undo the user's order;
        // the flag and the list are one change.
        const StorageService::WriterScope writer(m_storage, this);
        StorageService::Transaction transaction(m_storage);
        if (m_mode == AtelierMode::works)
            m_storage.setBool(key(StorageKeys::folderOrder), true);
        saveAll();
    }
    emit changed();
}

// ---- items ----

bool AtelierController::addItemData(const Json& data)
{
    QString label = atelier::textOf(data, {"l"}).trimmed();
    if (label.isEmpty())
        label = defaultItemLabel();
    // A non-object argument is replaced by an empty object so that the keys below can be set. The
    // label is written back trimmed.
    Json item = data.is_object() ? data : Json::object();
    item["l"] = label.toStdString();
    item["isDefault"] = false;
    // Materials never carry a memo, so one given here is dropped.
    if (m_mode == AtelierMode::materials)
        item.erase("memo");

    const auto selected = currentSelectedIndex();
    const AtelierStep step(*this, m_mode == AtelierMode::materials ? QStringLiteral("素材を追加")
                                                                   : QStringLiteral("作品を追加"));
    // Fails with no selected container, or when _appendItem finds no array and itemsOf gives none.
    if (!selected || !_appendItem(*selected, std::move(item)))
        return false;
    saveAll();
    emit changed();
    return true;
}

void AtelierController::updateItem(int index, const Json& changes)
{
    if (!_isEditableItem(index))
        return;
    const AtelierStep step(*this, m_mode == AtelierMode::materials ? QStringLiteral("素材を編集")
                                                                   : QStringLiteral("作品を編集"));
    // The memo is stripped from a copy of the changes, so an edit in materials mode cannot add
    // one.
    Json applied = changes;
    if (m_mode == AtelierMode::materials && applied.is_object())
        applied.erase("memo");
    _replaceItem(*currentSelectedIndex(), size_t(index), library::applyEdit(currentItems()[size_t(index)], applied));
    saveAll();
    emit changed();
}

bool AtelierController::_isEditableItem(int index) const
{
    const Json& items = currentItems();
    return index >= 0 && index < int(items.size()) && !atelier::isDefaultRecord(items[size_t(index)]);
}

const Json* AtelierController::_itemArray(int index) const
{
    const JsonList& list = currentList();
    if (index < 0 || index >= int(list.size()))
        return nullptr;
    const Json* items = json::find(list[size_t(index)], "items");
    return items && items->is_array() ? items : nullptr;
}

bool AtelierController::_canHoldItems(int index) const
{
    const JsonList& list = currentList();
    if (index < 0 || index >= int(list.size()))
        return false;
    const Json* items = json::find(list[size_t(index)], "items");
    // A missing or null items field still counts as able to hold items, because _appendItem can
    // fall back to itemsOf with the flag set. Any other type is refused.
    return !items || items->is_null() || items->is_array();
}

bool AtelierController::_appendItem(int index, Json item)
{
    if (const Json* items = _itemArray(index)) {
        // The new item goes at the end, at position items->size(), through the tracked list.
        currentTracked().insertItem(size_t(index), items->size(), std::move(item));
        return true;
    }
    // This path pushes directly onto the array that itemsOf returns, not through the tracked
    // insert.
    Json* items = itemsOf(index, true);
    if (!items)
        return false;
    items->push_back(std::move(item));
    return true;
}

void AtelierController::_eraseItem(int index, size_t at)
{
    currentTracked().eraseItem(size_t(index), at);
}

void AtelierController::_replaceItem(int index, size_t at, Json item)
{
    currentTracked().replaceItem(size_t(index), at, std::move(item));
}

void AtelierController::_takeItems(const std::set<int>& indexes, const std::function<void(const Json&)>& take)
{
    // Highest first, so that the lower indexes still point at their items.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        // Built-in items in the set are skipped silently and stay in place.
        if (!_isEditableItem(*it))
            continue;
        // take receives the item while it is still in the list, before the erase. For example, {1,
        // 3} erases 3 and then 1, whereas ascending order would turn the old 3 into 2 before
        // reaching it.
        take(currentItems()[size_t(*it)]);
        _eraseItem(*currentSelectedIndex(), size_t(*it));
    }
    // The selection is cleared even when every index was skipped, and the save and signal happen
    // once for the whole batch.
    currentSelection().clear();
    saveAll();
    emit changed();
}

void AtelierController::deleteItem(int index)
{
    if (!_isEditableItem(index))
        return;
    const AtelierStep step(*this, m_mode == AtelierMode::materials ? QStringLiteral("素材を消去")
                                                                   : QStringLiteral("作品を消去"));
    // A deleted item is kept in the toy box rather than dropped, and onAcceptSource can bring it
    // back.
    _takeItems({index}, [this](const Json& item) { _appendToToyBox(item); });
}

void AtelierController::deleteSelectedItems()
{
    // Copied so that the set _takeItems walks is not the one it clears.
    const std::set<int> selection = currentSelection();
    const AtelierStep step(*this, QStringLiteral("一括消去"));
    _takeItems(selection, [this](const Json& item) { _appendToToyBox(item); });
}

void AtelierController::moveItemToCategory(int index, int targetIndex)
{
    const auto selected = currentSelectedIndex();
    // A move into the container the item is already in is ignored.
    if (!_isEditableItem(index) || !selected || targetIndex == *selected)
        return;
    if (!_canHoldItems(targetIndex))
        return;
    const AtelierStep step(*this, QStringLiteral("移動"));
    _takeItems({index}, [this, targetIndex](const Json& item) { _appendItem(targetIndex, item); });
}

void AtelierController::moveSelectedItemsToCategory(int targetIndex)
{
    const auto selected = currentSelectedIndex();
    if (!selected || targetIndex == *selected)
        return;
    if (!_canHoldItems(targetIndex))
        return;
    const AtelierStep step(*this, QStringLiteral("移動"));
    const std::set<int> selection = currentSelection();
    _takeItems(selection, [this, targetIndex](const Json& item) { _appendItem(targetIndex, item); });
}

void AtelierController::onAcceptSource(int toyBoxIndex, int targetIndex)
{
    // An out-of-range toy-box index, or a target that cannot hold items, leaves the toy box
    // untouched.
    if (toyBoxIndex < 0 || toyBoxIndex >= int(m_toyBox.size()))
        return;
    if (!_canHoldItems(targetIndex))
        return;
    const AtelierStep step(*this, QStringLiteral("おもちゃ箱から移送"));
    // The entry is copied and normalized as addItemData does: a trimmed or default label,
    // isDefault false and, for materials, no memo.
    Json item = m_toyBox[toyBoxIndex];
    QString label = atelier::textOf(item, {"l"}).trimmed();
    if (label.isEmpty())
        label = defaultItemLabel();
    item["l"] = label.toStdString();
    item["isDefault"] = false;
    if (m_mode == AtelierMode::materials)
        item.erase("memo");
    _appendItem(targetIndex, std::move(item));
    // The entry leaves the toy box only after the append call.
    m_toyBox.erase(m_toyBox.begin() + toyBoxIndex);
    emit changed();
    saveAll();
}
