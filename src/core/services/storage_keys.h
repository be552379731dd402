#pragma once

#include <QString>
#include <QStringView>

#include <array>

// Every key of the preferences store: its name, the kind of value it holds and whether each
// cartridge has its own. The only place a key is spelled out.
namespace StorageKeys {

enum class Kind { String, Int, Bool, StringList };
enum class Scope {
    Global,           // one value for the whole program
    Cartridge,        // "<cartridge id>_<name>"
    CartridgeSuffixed // "<name><cartridge id>", the default-data switch
};

struct Key {
    QStringView name;
    Kind kind;
    Scope scope;
};

// Global keys.
inline constexpr Key globalSettings{u"global_settings_data", Kind::String, Scope::Global};
inline constexpr Key currentCartridgeId{u"current_cartridge_id", Kind::String, Scope::Global};
inline constexpr Key useDefault{u"use_default_", Kind::Bool, Scope::CartridgeSuffixed};
inline constexpr Key skipDeleteConfirm{u"skip_delete_confirm", Kind::Bool, Scope::Global};
inline constexpr Key currentThemeIndex{u"current_theme_index", Kind::Int, Scope::Global};
inline constexpr Key studioHistory{u"studio_history", Kind::StringList, Scope::Global};
inline constexpr Key studioFavorites{u"studio_favorites", Kind::StringList, Scope::Global};
inline constexpr Key externalUrls{u"global_external_urls", Kind::StringList, Scope::Global};
// How prompts are sent: absent for the built-in body, else {"path", "body"} of the user's template.
inline constexpr Key requestFormat{u"request_format", Kind::String, Scope::Global};
inline constexpr Key storyProgress{u"story_progress", Kind::String, Scope::Global};
inline constexpr Key storySchemaVersion{u"story_schema_version", Kind::Int, Scope::Global};

// Keys of each cartridge.
inline constexpr Key schemaVersion{u"schema_version", Kind::Int, Scope::Cartridge};
inline constexpr Key currentCanvas{u"current_canvas", Kind::StringList, Scope::Cartridge};
inline constexpr Key historyData{u"history_data", Kind::StringList, Scope::Cartridge};
inline constexpr Key toyBoxData{u"toybox_data", Kind::StringList, Scope::Cartridge};
inline constexpr Key materialData{u"material_data", Kind::String, Scope::Cartridge};
inline constexpr Key worksData{u"atelier_works_data", Kind::String, Scope::Cartridge};
inline constexpr Key chimeraHistoryData{u"chimera_history_data", Kind::String, Scope::Cartridge};
inline constexpr Key hideDefault{u"hide_default", Kind::Bool, Scope::Cartridge};
// True once the user has dragged the work folders into an order of their own; absent, they are
// shown sorted by name.
inline constexpr Key folderOrder{u"user_folder_order", Kind::Bool, Scope::Cartridge};
// Carried by cartridge packs from and to other installations; nothing else reads them.
inline constexpr Key packThemeIndex{u"theme_index", Kind::Int, Scope::Cartridge};
inline constexpr Key packDarkMode{u"is_dark_mode", Kind::Bool, Scope::Cartridge};

inline constexpr std::array<Key, 22> all{
    globalSettings,  currentCartridgeId, useDefault,    skipDeleteConfirm,  currentThemeIndex,  studioHistory,
    studioFavorites, externalUrls,       storyProgress, storySchemaVersion, schemaVersion,      currentCanvas,
    historyData,     toyBoxData,         materialData,  worksData,          chimeraHistoryData, hideDefault,
    folderOrder,     packThemeIndex,     packDarkMode,  requestFormat};

// The stored key: a global key as it is, a cartridge's key formed with `cartridgeId`.
inline QString name(const Key& key, const QString& cartridgeId = QString())
{
    switch (key.scope) {
    case Scope::Global:
        return key.name.toString();
    case Scope::Cartridge:
        return cartridgeId + QLatin1Char('_') + key.name.toString();
    case Scope::CartridgeSuffixed:
        return key.name.toString() + cartridgeId;
    }
    return key.name.toString();
}

} // namespace StorageKeys
