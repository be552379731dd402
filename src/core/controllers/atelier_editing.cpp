#include "core/controllers/atelier_controller.h"

#include "core/controllers/atelier_records.h"

#include <algorithm>

// Editing the library: categories, folders and their items.

namespace {

Json merged(const Json& record, const Json& changes)
{
    Json copy = record.is_object() ? record : Json::object();
    if (changes.is_object()) {
        for (auto it = changes.begin(); it != changes.end(); ++it)
            copy[it.key()] = it.value();
    }
    return copy;
}

} // namespace

// ---- containers ----

void AtelierController::addCategoryData(const Json& data)
{
    const Json* name = json::find(data, "name");
    Json container = Json::object();
    container["name"] = name ? *name : Json("");
    JsonList& list = currentList();
    int position;
    if (m_mode == AtelierMode::materials) {
        const Json* color = json::present(data, "color");
        container["color"] = color ? *color : Json(atelier::kCategoryGrey);
        container["items"] = Json::array();
        container["isDefault"] = false;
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
        position = _sortWorkFoldersTracking(int(list.size()) - 1);
    }
    currentSelectedIndex() = position;
    currentSelection().clear();
    saveAll();
    emit changed();
}

void AtelierController::updateCategory(int index, const Json& changes)
{
    JsonList& list = currentList();
    if (index < 0 || index >= int(list.size()) || atelier::isDefaultRecord(list[index]))
        return;
    list[index] = merged(list[index], changes);
    saveAll();
    emit changed();
}

void AtelierController::deleteCategory(int index)
{
    JsonList& list = currentList();
    if (index < 0 || index >= int(list.size()) || atelier::isDefaultRecord(list[index]))
        return;
    list.erase(list.begin() + index);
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
    if (oldIndex < newIndex)
        --newIndex;
    Json moved = std::move(list[oldIndex]);
    list.erase(list.begin() + oldIndex);
    newIndex = std::clamp(newIndex, 0, int(list.size()));
    list.insert(list.begin() + newIndex, std::move(moved));
    saveAll();
    emit changed();
}

// ---- items ----

bool AtelierController::addItemData(const Json& data)
{
    QString label = atelier::textOf(data, {"l"}).trimmed();
    if (label.isEmpty())
        label = defaultItemLabel();
    Json item = data.is_object() ? data : Json::object();
    item["l"] = label.toStdString();
    item["isDefault"] = false;
    if (m_mode == AtelierMode::materials)
        item.erase("memo");

    const auto selected = currentSelectedIndex();
    Json* items = selected ? itemsOf(*selected, true) : nullptr;
    if (!items)
        return false;
    items->push_back(std::move(item));
    saveAll();
    emit changed();
    return true;
}

void AtelierController::updateItem(int index, const Json& changes)
{
    Json* items = currentItemsArray();
    if (!items || index < 0 || index >= int(items->size()) || atelier::isDefaultRecord((*items)[index]))
        return;
    Json applied = changes;
    if (m_mode == AtelierMode::materials && applied.is_object())
        applied.erase("memo");
    (*items)[index] = merged((*items)[index], applied);
    saveAll();
    emit changed();
}

bool AtelierController::_isEditableItem(int index)
{
    const Json* items = currentItemsArray();
    return items && index >= 0 && index < int(items->size()) && !atelier::isDefaultRecord((*items)[index]);
}

void AtelierController::_takeItems(const std::set<int>& indexes, const std::function<void(const Json&)>& take)
{
    Json* items = currentItemsArray();
    // Highest first, so that the lower indexes still point at their items.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (!_isEditableItem(*it))
            continue;
        take((*items)[*it]);
        items->erase(items->begin() + *it);
    }
    currentSelection().clear();
    saveAll();
    emit changed();
}

void AtelierController::deleteItem(int index)
{
    if (_isEditableItem(index))
        _takeItems({index}, [this](const Json& item) { _appendToToyBox(item); });
}

void AtelierController::deleteSelectedItems()
{
    const std::set<int> selection = currentSelection();
    _takeItems(selection, [this](const Json& item) { _appendToToyBox(item); });
}

void AtelierController::moveItemToCategory(int index, int targetIndex)
{
    const auto selected = currentSelectedIndex();
    if (!_isEditableItem(index) || !selected || targetIndex == *selected)
        return;
    if (Json* target = itemsOf(targetIndex, true))
        _takeItems({index}, [target](const Json& item) { target->push_back(item); });
}

void AtelierController::moveSelectedItemsToCategory(int targetIndex)
{
    const auto selected = currentSelectedIndex();
    if (!selected || targetIndex == *selected)
        return;
    Json* target = itemsOf(targetIndex, true);
    if (!target)
        return;
    const std::set<int> selection = currentSelection();
    _takeItems(selection, [target](const Json& item) { target->push_back(item); });
}

void AtelierController::onAcceptSource(int toyBoxIndex, int targetIndex)
{
    if (toyBoxIndex < 0 || toyBoxIndex >= int(m_toyBox.size()))
        return;
    Json* target = itemsOf(targetIndex, true);
    if (!target)
        return;
    Json item = m_toyBox[toyBoxIndex];
    QString label = atelier::textOf(item, {"l"}).trimmed();
    if (label.isEmpty())
        label = defaultItemLabel();
    item["l"] = label.toStdString();
    item["isDefault"] = false;
    if (m_mode == AtelierMode::materials)
        item.erase("memo");
    target->push_back(std::move(item));
    m_toyBox.erase(m_toyBox.begin() + toyBoxIndex);
    emit changed();
    saveAll();
}
