#pragma once

#include "core/models/json.h"
#include "core/utils/material_import.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What the canvas asks of its copy of the library on every drop and expansion: whether a spell is
// already known, and which label and colour a spell takes. Kept per category, so that an atelier
// edit makes only the categories it replaced be read again, and only when next asked.
class LibraryLookup {
public:
    // All categories replaced by `count` others.
    void resetCategories(size_t count);
    // `oldCount` categories from `first` replaced by `newCount` others; the rest are unchanged.
    void replaceCategories(size_t first, size_t oldCount, size_t newCount);
    void resetWorks();

    // Whether `spell` is, exactly, the spell of a material in `categories` or of a work in `folders`.
    bool knows(const std::string& spell, const Json& categories, const Json& folders) const;
    // Where a spell is known, compared as MaterialImport::Library does: materials in library order,
    // then works, then `toyBox`; a weighted spell falls back on the material it weights.
    std::optional<MaterialImport::Known> find(QStringView spell, const Json& categories, const Json& folders,
                                              const MaterialImport::Library& toyBox) const;
    // Builds what is not built yet, a slice of a category at a time, until `budgetMs` has passed; true when
    // everything is built. Lets idle time take the cost from the first drop or expansion.
    bool buildSome(const Json& categories, const Json& folders, double budgetMs) const;

private:
    // A spell or key asked of every category is hashed once, not once per category.
    struct Hashed {
        std::string_view text;
        size_t hash;
    };
    struct Hash {
        using is_transparent = void;
        // Not noexcept: the tables then keep each entry's hash, so growing one while it is built
        // does not hash every spell again, and a probe compares hashes before texts.
        size_t operator()(const std::string& text) const { return std::hash<std::string_view>{}(text); }
        size_t operator()(const Hashed& key) const noexcept { return key.hash; }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(const std::string& a, const std::string& b) const noexcept { return a == b; }
        bool operator()(const Hashed& a, const std::string& b) const noexcept { return a.text == b; }
        bool operator()(const std::string& a, const Hashed& b) const noexcept { return a == b.text; }
    };
    using SpellSet = std::unordered_set<std::string, Hash, Equal>;
    template <typename T> using KeyMap = std::unordered_map<std::string, T, Hash, Equal>;
    static Hashed hashed(const std::string& text) { return {text, std::hash<std::string_view>{}(text)}; }

    struct Category {
        bool spellsBuilt = false;
        SpellSet spells;
        bool keysBuilt = false;
        // The first item of each spell key (in UTF-8); the label is read from the item when asked.
        KeyMap<size_t> keys;
        // How many items idle time has taken so far, in order: a large category is built in slices.
        size_t spellsDone = 0;
        size_t keysDone = 0;
    };
    // Takes items of the category into `entry` until all are in (true) or `deadline` says stop.
    static bool build(Category& entry, const Json& category, const std::function<bool()>& deadline);
    Category& category(size_t index) const;
    const Category& spellsOf(size_t index, const Json& category) const;
    const Category& keysOf(size_t index, const Json& category) const;
    void buildWorks(const Json& folders) const;
    std::optional<MaterialImport::Known> findKey(const QString& key, const Json& categories, const Json& folders,
                                                 const MaterialImport::Library& toyBox) const;

    mutable std::vector<std::unique_ptr<Category>> m_categories;
    mutable bool m_worksBuilt = false;
    mutable SpellSet m_workSpells;
    // The label of the first work of each spell key.
    mutable KeyMap<QString> m_workLabels;
    // Replaced entries, freed by the next buildSome.
    void retire(std::vector<std::unique_ptr<Category>>::iterator from,
                std::vector<std::unique_ptr<Category>>::iterator to);
    mutable std::vector<std::unique_ptr<Category>> m_retired;
    mutable std::vector<KeyMap<QString>> m_retiredWorkLabels;
};
