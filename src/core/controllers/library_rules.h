#pragma once

#include "core/models/json.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class StorageService;

// Rules of the library that the canvas and the atelier must apply alike: what a record's edit
// changes, which records are built in, what a cartridge starts with, what the default-data
// switches hide and in which order the folders stand.
namespace library {

using JsonList = std::vector<Json>;

// ---- edits ----

// `record` with every member of `changes` written over it; existing members keep their place. A
// new label or spell also reaches the aliases the record already carries ("name", "title" for
// "l"; "spell", "content" for "v"), since readers differ in which one they look at first.
Json applyEdit(const Json& record, const Json& changes);

// ---- negative material ----

// A category of negative material: its "isNegative" when that is a boolean, otherwise whether its
// name starts with "🚫" (the built-in three, older stores and packs).
bool isNegativeCategory(const Json& category);
// The changes that make `category` (as it will be named: `name`) negative or not: the member is
// written only where the name alone would say otherwise, or where the record already has one.
Json negativeChange(const Json& category, const QString& name, bool negative);

// ---- built-in records ----

// A built-in category or folder of the given name: the default-data switches hide these.
bool isLibraryCategoryName(const QString& name);
bool isInitialFolderName(const QString& name, const Json& initialWorks);
// A record the user may not change: flagged built-in, or an older built-in with a "default" id.
bool isBuiltIn(const Json& record);

struct Switches {
    bool useDefault = true;
    bool hideDefault = false;
    bool defaultsOff() const { return !useDefault || hideDefault; }
};
Switches readSwitches(const StorageService& storage, const QString& cartridgeId);

// What cartridge "A" starts with: the library as built-in categories, the initial works as
// built-in folders, sorted.
JsonList seededCategories();
JsonList seededFolders(const Json& initialWorks);

// Puts the built-in categories and folders back when a list holds none of them (a library
// emptied of them before they were hidden instead of dropped). True when anything was added.
bool restoreBuiltIns(JsonList& categories, JsonList& folders, const Json& initialWorks);

// ---- hiding ----

// Records kept out of view, each with the place it had in the whole list.
using Hidden = std::vector<std::pair<std::size_t, Json>>;
// Moves the records for which `hidden` holds out of `list` into `out`.
void hide(JsonList& list, const std::function<bool(const Json&)>& hidden, Hidden& out);
// The whole list again: the shown records with the hidden ones back at their places.
JsonList withHidden(const JsonList& shown, const Hidden& hidden);

// ---- folder order ----

// By name, comparing UTF-16 code units; equal names keep their order.
void sortFolders(JsonList& folders);
// Sorts unless the user has put the folders of this cartridge in an order of their own.
bool userOrdersFolders(const StorageService& storage, const QString& cartridgeId);

// A new user folder, with the members in the order the atelier writes them.
Json newFolder(const QString& name);

} // namespace library
