/*
 * Rules over library records held as JSON, with no state of their own beyond libraryData() and the
 * stored switches. applyEdit merges a record's changes and carries a new label or spell to the
 * aliases the record has. Built-in categories come from libraryData() and built-in folders from
 * the initial works, both flagged isDefault, and restoreBuiltIns puts them in front of a list that
 * lost them. hide and withHidden take records out of a list with their positions and put them back
 * at those places. sortFolders orders folders by name, keeping the order of equal names.
 */
#include "core/controllers/library_rules.h"

#include "core/controllers/atelier_records.h"
#include "core/data/prompt_library.h"
#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace library {

namespace {
bool negativeByName(const QString& name)
{
    return name.startsWith(QStringLiteral("🚫"));
}
} // namespace

bool isNegativeCategory(const Json& category)
{
    // A boolean flag always wins, even false on a "🚫" name. A flag of another type falls through
    // to the name test.
    if (const Json* flag = json::find(category, "isNegative"); flag && flag->is_boolean())
        return flag->get<bool>();
    const Json* name = json::find(category, "name");
    return name && name->is_string() && negativeByName(json::toText(*name));
}

Json negativeChange(const Json& category, const QString& name, bool negative)
{
    Json changes = Json::object();
    // With name "🚫x", negative true and no flag, nothing is written. Negative false writes
    // {"isNegative": false}. Any existing flag, of whatever type, is always rewritten.
    if (json::find(category, "isNegative") || negativeByName(name) != negative)
        changes["isNegative"] = negative;
    return changes;
}
namespace {

// The order matters: the first alias found in the changes gives the value passed on to the others.
constexpr std::array<std::string_view, 3> kLabelAliases{"l", "name", "title"};
constexpr std::array<std::string_view, 3> kSpellAliases{"v", "spell", "content"};

// The value of the first alias that `changes` sets, or null.
const Json* changedAlias(const Json& changes, const std::array<std::string_view, 3>& aliases)
{
    for (std::string_view a : aliases)
        if (const Json* v = json::find(changes, a))
            return v;
    return nullptr;
}

} // namespace

Json applyEdit(const Json& record, const Json& changes)
{
    // A record that is not an object starts from an empty object. Changes that are not an object
    // leave the copy as it was.
    Json copy = record.is_object() ? record : Json::object();
    if (!changes.is_object())
        return copy;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        copy[it.key()] = it.value();
    for (const auto* aliases : {&kLabelAliases, &kSpellAliases}) {
        const Json* value = changedAlias(changes, *aliases);
        if (!value)
            continue;
        for (std::string_view a : *aliases) {
            const std::string key(a);
            // For example, record {"l":"a","name":"a"} with changes {"l":"b"} gives l and name
            // both "b". "title" is not added, since the record lacked it, and an alias the changes
            // set keeps its own value.
            if (copy.contains(key) && !changes.contains(key))
                copy[key] = *value;
        }
    }
    return copy;
}

bool isLibraryCategoryName(const QString& name)
{
    const Json& library = libraryData();
    // Scans every library category on each call, comparing the text of its "name".
    return std::any_of(library.begin(), library.end(),
                       [&](const Json& c) { return atelier::textOf(c, {"name"}) == name; });
}

bool isInitialFolderName(const QString& name, const Json& initialWorks)
{
    // The keys of the initial-works object are the folder names, compared in UTF-8.
    return initialWorks.is_object() && initialWorks.contains(name.toStdString());
}

bool isBuiltIn(const Json& record)
{
    return atelier::isProtectedRecord(record);
}

Switches readSwitches(const StorageService& storage, const QString& cartridgeId)
{
    Switches s;
    // Unstored switches read as defaults on and not hidden.
    s.useDefault = storage.read<bool>(StorageKeys::name(StorageKeys::useDefault, cartridgeId)).value_or(true);
    s.hideDefault = storage.read<bool>(StorageKeys::name(StorageKeys::hideDefault, cartridgeId)).value_or(false);
    return s;
}

JsonList seededCategories()
{
    JsonList categories;
    for (const Json& libraryCategory : libraryData()) {
        Json category = libraryCategory;
        Json items = Json::array();
        // A library category with no items array gets an empty one. Each item is flagged built-in
        // and loses its memo.
        if (const Json* source = json::find(libraryCategory, "items"); source && source->is_array()) {
            for (Json item : *source) {
                item["isDefault"] = true;
                item.erase("memo");
                items.push_back(std::move(item));
            }
        }
        category["items"] = std::move(items);
        category["isDefault"] = true;
        categories.push_back(std::move(category));
    }
    return categories;
}

JsonList seededFolders(const Json& initialWorks)
{
    JsonList folders;
    if (!initialWorks.is_object())
        return folders;
    for (auto it = initialWorks.begin(); it != initialWorks.end(); ++it) {
        Json items = Json::array();
        if (it.value().is_array()) {
            for (const Json& preset : it.value()) {
                Json work = Json::object();
                // Each key of the initial works becomes one folder; a preset without a name is
                // titled "無題".
                work["l"] = atelier::textOf(preset, {"name"}, QStringLiteral("無題")).toStdString();
                work["v"] = atelier::textOf(preset, {"content", "spell"}).toStdString();
                work["memo"] = atelier::textOf(preset, {"memo"}).toStdString();
                work["isDefault"] = true;
                items.push_back(std::move(work));
            }
        }
        Json folder = Json::object();
        folder["name"] = it.key();
        // Seeded folders have a null slotId, unlike the "G" of newFolder.
        folder["slotId"] = nullptr;
        folder["sortOrder"] = 1;
        folder["isDefault"] = true;
        folder["items"] = std::move(items);
        folders.push_back(std::move(folder));
    }
    sortFolders(folders);
    return folders;
}

bool restoreBuiltIns(JsonList& categories, JsonList& folders, const Json& initialWorks)
{
    bool added = false;
    // Each list is checked on its own, and the seeds go in front of the records already there.
    if (std::none_of(categories.begin(), categories.end(), isBuiltIn)) {
        JsonList seeded = seededCategories();
        categories.insert(categories.begin(), std::make_move_iterator(seeded.begin()),
                          std::make_move_iterator(seeded.end()));
        added = true;
    }
    if (std::none_of(folders.begin(), folders.end(), isBuiltIn)) {
        JsonList seeded = seededFolders(initialWorks);
        folders.insert(folders.begin(), std::make_move_iterator(seeded.begin()), std::make_move_iterator(seeded.end()));
        added = true;
    }
    return added;
}

void hide(JsonList& list, const std::function<bool(const Json&)>& hidden, Hidden& out)
{
    JsonList shown;
    shown.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (hidden(list[i]))
            out.emplace_back(i, std::move(list[i]));
        else
            shown.push_back(std::move(list[i]));
    }
    list = std::move(shown);
}

JsonList withHidden(const JsonList& shown, const Hidden& hidden)
{
    JsonList all;
    all.reserve(shown.size() + hidden.size());
    auto next = hidden.begin();
    for (const Json& record : shown) {
        // A hidden entry goes back once the rebuilt list has reached its place. With hidden
        // {(1,B)} and shown [A,C]: A lands at 0, then before C the size is 1, so B goes in first,
        // giving [A,B,C]. Places past the end are appended after the loop.
        for (; next != hidden.end() && next->first <= all.size(); ++next)
            all.push_back(next->second);
        all.push_back(record);
    }
    for (; next != hidden.end(); ++next)
        all.push_back(next->second);
    return all;
}

void sortFolders(JsonList& folders)
{
    // QString compares UTF-16 code units, which is the order the folders are shown in.
    std::vector<std::pair<QString, std::size_t>> order;
    order.reserve(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        order.emplace_back(atelier::textOf(folders[i], {"name"}), i);
    // Indices are sorted rather than records, so each record is moved only once.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    JsonList sorted;
    sorted.reserve(folders.size());
    for (const auto& entry : order)
        sorted.push_back(std::move(folders[entry.second]));
    folders = std::move(sorted);
}

bool userOrdersFolders(const StorageService& storage, const QString& cartridgeId)
{
    return storage.read<bool>(StorageKeys::name(StorageKeys::folderOrder, cartridgeId)).value_or(false);
}

Json newFolder(const QString& name)
{
    Json folder = Json::object();
    folder["name"] = name.toStdString();
    // "G" marks a user folder here; seeded ones carry null.
    folder["slotId"] = "G";
    folder["sortOrder"] = 1;
    folder["items"] = Json::array();
    folder["isDefault"] = false;
    return folder;
}

} // namespace library
