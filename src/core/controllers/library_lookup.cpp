/*
 * Answers the canvas's spell lookups from hash tables built lazily from the library JSON, one
 * Category per shown category plus one set and one label map for all works. Each category gets an
 * exact-spell set and a map from normalised spell key to the index of its first item. Both are
 * filled in slices of 256 items by build(). That happens either on demand, with no deadline, from
 * knows and find, or under a time budget from buildSome in idle time. Replaced tables are moved
 * into the retired lists instead of being freed at once, and the next buildSome frees them first.
 * find tries the spell's key, then the key of its unweighted form; each try looks at categories in
 * order, then works, then the toy box.
 */
#include "core/controllers/library_lookup.h"

#include "core/utils/prompt_weight.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// The same members and the same text conversion as a scan of the copies would compare.
template <typename Set> void addSpell(Set& spells, const Json* member)
{
    // A missing or null member adds nothing. A string goes in as its text, and any other value as
    // the text json::toText gives for it, so a number spell can still match.
    if (!member || member->is_null())
        return;
    spells.insert(member->is_string() ? member->get<std::string>() : json::toText(*member).toStdString());
}

// The spell key of a stored spell, in UTF-8. Most spells are ASCII, whose key is made from the bytes
// as they are; any other goes through MaterialImport::spellKey.
std::string utf8Key(const Json& value)
{
    // Fast path for all-ASCII strings: every run of '_', ' ' or '\t'..'\r' becomes one space, runs
    // at the start or end are dropped, and A-Z are lowered. For example, "  Blue_Sky\t" gives
    // "blue sky".
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            std::string key;
            key.reserve(text.size());
            bool space = false;
            for (const char c : text) {
                if (c == '_' || c == ' ' || (c >= '\t' && c <= '\r')) {
                    space = true;
                    continue;
                }
                // Only a separator that comes after some text becomes a space. A leading run is
                // skipped because key is still empty, and a trailing run never reaches this line.
                if (space && !key.empty())
                    key += ' ';
                space = false;
                key += (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
            }
            return key;
        }
    }
    // Non-string values and strings with any byte of 0x80 or above take the general path.
    return MaterialImport::spellKey(json::toText(value)).toStdString();
}

} // namespace

// The old entries are retired, and count null slots are left for category() to fill on first use.
void LibraryLookup::resetCategories(size_t count)
{
    retire(m_categories.begin(), m_categories.end());
    m_categories.clear();
    m_categories.resize(count);
}

// Both ranges are clamped to the vector. With 5 entries, first 7 and oldCount 3 become first 5 and
// oldCount 0, so the newCount null slots are simply appended.
void LibraryLookup::replaceCategories(size_t first, size_t oldCount, size_t newCount)
{
    first = std::min(first, m_categories.size());
    oldCount = std::min(oldCount, m_categories.size() - first);
    const auto from = m_categories.begin() + std::ptrdiff_t(first);
    retire(from, from + std::ptrdiff_t(oldCount));
    const auto at = m_categories.erase(from, from + std::ptrdiff_t(oldCount));
    std::vector<std::unique_ptr<Category>> fresh(newCount);
    m_categories.insert(at, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

// The work tables are swapped into retired holders, so m_workSpells and m_workLabels are left
// empty without freeing them now. Clearing m_worksBuilt makes the next buildWorks read the folders
// again.
void LibraryLookup::resetWorks()
{
    m_worksBuilt = false;
    auto retired = std::make_unique<Category>();
    retired->spells.swap(m_workSpells);
    m_retired.push_back(std::move(retired));
    m_retiredWorkLabels.emplace_back().swap(m_workLabels);
}

void LibraryLookup::retire(std::vector<std::unique_ptr<Category>>::iterator from,
                           std::vector<std::unique_ptr<Category>>::iterator to)
{
    // Freeing the sets of a large category takes milliseconds: it waits for idle time, with the
    // building, instead of holding up the edit that replaced it.
    for (auto it = from; it != to; ++it)
        if (*it)
            m_retired.push_back(std::move(*it));
}

// Const, yet it grows the mutable vector. An index past the end adds null slots, so a categories
// array longer than the last reset still gets an entry.
LibraryLookup::Category& LibraryLookup::category(size_t index) const
{
    if (index >= m_categories.size())
        m_categories.resize(index + 1);
    std::unique_ptr<Category>& entry = m_categories[index];
    if (!entry)
        entry = std::make_unique<Category>();
    return *entry;
}

// Spells are built first and then keys, each resuming from its own done count. The deadline is
// asked only after a slice, so each call takes at least one slice. An empty deadline never stops
// the loop, so the entry is built whole. A category of 600 items takes six slices: spells to 256,
// 512 and 600, then keys likewise. Without an items array, count is 0 and two passes mark both
// tables built.
bool LibraryLookup::build(Category& entry, const Json& category, const std::function<bool()>& deadline)
{
    const Json* items = json::find(category, "items");
    const size_t count = items && items->is_array() ? items->size() : 0;
    constexpr size_t slice = 256;
    // Each call takes at least one slice, so that idle time always gets on.
    for (;;) {
        if (!entry.spellsBuilt) {
            const size_t end = std::min(count, entry.spellsDone + slice);
            for (; entry.spellsDone < end; ++entry.spellsDone)
                addSpell(entry.spells, json::find((*items)[entry.spellsDone], "v"));
            entry.spellsBuilt = entry.spellsDone >= count;
        } else if (!entry.keysBuilt) {
            const size_t end = std::min(count, entry.keysDone + slice);
            for (; entry.keysDone < end; ++entry.keysDone) {
                const Json* v = json::present((*items)[entry.keysDone], "v");
                if (!v)
                    continue;
                std::string key = utf8Key(*v);
                // try_emplace keeps the first index for a key, so when items share a key the
                // earliest one gives the label. Empty keys are never stored.
                if (!key.empty())
                    entry.keys.try_emplace(std::move(key), entry.keysDone);
            }
            entry.keysBuilt = entry.keysDone >= count;
        }
        if (entry.spellsBuilt && entry.keysBuilt)
            return true;
        if (deadline && deadline())
            return false;
    }
}

const LibraryLookup::Category& LibraryLookup::spellsOf(size_t index, const Json& category) const
{
    Category& entry = this->category(index);
    // build returns only once both tables are done, so spellsOf also builds the keys, and keysOf
    // the spells.
    if (!entry.spellsBuilt)
        build(entry, category, {});
    return entry;
}

const LibraryLookup::Category& LibraryLookup::keysOf(size_t index, const Json& category) const
{
    Category& entry = this->category(index);
    if (!entry.keysBuilt)
        build(entry, category, {});
    return entry;
}

void LibraryLookup::buildWorks(const Json& folders) const
{
    if (m_worksBuilt)
        return;
    // Set before reading, so a folders value that is not an array still counts as built until
    // resetWorks.
    m_worksBuilt = true;
    if (!folders.is_array())
        return;
    for (const Json& folder : folders) {
        const Json* items = json::find(folder, "items");
        if (items && items->is_array())
            for (const Json& item : *items) {
                const Json* v = json::find(item, "v");
                addSpell(m_workSpells, v ? v : json::find(item, "spell"));
                // A work lends its "l" (else "name") to its whole prompt, "v" (else "spell").
                const Json* spell = json::present(item, "v");
                if (!spell)
                    spell = json::present(item, "spell");
                if (!spell)
                    continue;
                std::string key = utf8Key(*spell);
                if (key.empty() || m_workLabels.contains(key))
                    continue;
                const Json* label = json::present(item, "l");
                if (!label)
                    label = json::present(item, "name");
                m_workLabels.emplace(std::move(key), label ? json::toText(*label) : QString());
            }
    }
}

// The spell is compared as exact text, not by key, and it is hashed once for all tables. Each
// category not built yet is built whole as it is reached.
bool LibraryLookup::knows(const std::string& spell, const Json& categories, const Json& folders) const
{
    const Hashed key = hashed(spell);
    if (categories.is_array())
        for (size_t i = 0; i < categories.size(); ++i)
            if (spellsOf(i, categories[i]).spells.contains(key))
                return true;
    buildWorks(folders);
    return m_workSpells.contains(key);
}

std::optional<MaterialImport::Known> LibraryLookup::findKey(const QString& key, const Json& categories,
                                                            const Json& folders,
                                                            const MaterialImport::Library& toyBox) const
{
    // An empty key never matches; the empty keys build skipped are not looked for either.
    if (key.isEmpty())
        return std::nullopt;
    const std::string utf8 = key.toStdString();
    const Hashed hashedKey = hashed(utf8);
    if (categories.is_array())
        for (size_t i = 0; i < categories.size(); ++i) {
            const Json& category = categories[i];
            const Category& entry = keysOf(i, category);
            const auto it = entry.keys.find(hashedKey);
            if (it == entry.keys.end())
                continue;
            const Json* items = json::find(category, "items");
            // An index that no longer fits the items, for instance a category read anew since the
            // keys were built, skips this category rather than reading past the array.
            if (!items || !items->is_array() || it->second >= items->size())
                continue;
            const Json& item = (*items)[it->second];
            const Json* label = json::present(item, "l");
            const Json* name = json::present(category, "name");
            const Json* color = json::present(category, "color");
            return MaterialImport::Known{label ? json::toText(*label) : QString(),
                                         name ? json::toText(*name) : QString(),
                                         color && json::isInteger(*color) ? quint32(json::toInteger(*color)) : 0, true,
                                         MaterialImport::Known::Source::Material};
        }
    buildWorks(folders);
    if (const auto work = m_workLabels.find(hashedKey); work != m_workLabels.end())
        return MaterialImport::Known{work->second, QString(), 0, false, MaterialImport::Known::Source::Work};
    if (const MaterialImport::Known* known = toyBox.findKey(key))
        return *known;
    return std::nullopt;
}

std::optional<MaterialImport::Known> LibraryLookup::find(QStringView spell, const Json& categories, const Json& folders,
                                                         const MaterialImport::Library& toyBox) const
{
    if (auto known = findKey(MaterialImport::spellKey(spell), categories, folders, toyBox))
        return known;
    // A weighted spell is the material it weights.
    const QString text = spell.toString();
    const QString plain = PromptWeight::unweighted(text);
    // The unweighted form is looked up only when PromptWeight::unweighted changed the text;
    // otherwise the first miss is final.
    return plain == text ? std::nullopt : findKey(MaterialImport::spellKey(plain), categories, folders, toyBox);
}

bool LibraryLookup::buildSome(const Json& categories, const Json& folders, double budgetMs) const
{
    QElapsedTimer clock;
    clock.start();
    // The tables retired since the last pass are freed here, and this counts against the budget,
    // since the clock has already started.
    m_retired.clear();
    m_retiredWorkLabels.clear();
    // A slice at a time, so that a category of 50,000 items does not hold up input either.
    const auto overBudget = [&] { return double(clock.nsecsElapsed()) / 1e6 >= budgetMs; };
    bool built = false;
    if (categories.is_array())
        for (size_t i = 0; i < categories.size(); ++i) {
            Category& entry = category(i);
            if (entry.spellsBuilt && entry.keysBuilt)
                continue;
            // A false return means the deadline stopped that category mid-build; the next pass
            // resumes it from its done counts.
            if (!build(entry, categories[i], overBudget))
                return false;
            built = true;
        }
    // The works are one step: taken in a pass of their own when the categories used it up.
    if (!m_worksBuilt && built && overBudget())
        return false;
    buildWorks(folders);
    return true;
}
