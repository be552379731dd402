/*
 * Adds imported material rows to one user category, found by name or newly created, and saves
 * once. If the stored material record is unchanged after the save, the in-memory changes are
 * undone and StoreFailed is returned. Rows are filtered and turned into items first, and nothing
 * is touched when none remain. The two helpers keep imports out of built-in categories and off
 * built-in category names.
 */
#include "core/controllers/atelier_controller.h"

#include "core/controllers/atelier_records.h"
#include "core/controllers/atelier_undo.h"
#include "core/data/prompt_library.h"

// Importing many materials at once: every row lands in one category, and the whole import is one
// save, so that the store holds either all of it or none of it.

namespace {

bool isUserCategory(const Json& category)
{
    return category.is_object() && !atelier::isDefaultRecord(category);
}

bool isLibraryName(const QString& name)
{
    for (const Json& category : libraryData())
        if (atelier::textOf(category, {"name"}) == name)
            return true;
    return false;
}

} // namespace

AtelierController::ImportOutcome AtelierController::importMaterials(const std::vector<MaterialImport::Row>& rows,
                                                                    const ImportTarget& target)
{
    Json items = Json::array();
    for (const MaterialImport::Row& row : rows) {
        const QString spell = row.spell.trimmed();
        // Rows with an empty or overlong trimmed spell are dropped. An empty label becomes the
        // spell, so a row with a blank label and the spell fire gives fire for both l and v.
        if (spell.isEmpty() || spell.size() > MaterialImport::kMaxSpellLength)
            continue;
        QString label = row.label.trimmed();
        if (label.isEmpty())
            label = spell;
        items.push_back(Json{{"l", label.toStdString()}, {"v", spell.toStdString()}, {"isDefault", false}});
    }
    // With no usable row, the default outcome is returned before a step is opened.
    if (items.empty())
        return {};
    const AtelierStep step(*this, QStringLiteral("素材を取り込み"));

    int index = target.categoryIndex;
    bool created = false;
    if (index < 0) {
        const QString name = target.newName.trimmed();
        if (name.isEmpty())
            return {ImportOutcome::NoCategory};
        // A negative index means reusing the first user category with that name, or else creating
        // one.
        for (int i = 0; i < int(m_categories.all().size()) && index < 0; ++i)
            if (isUserCategory(m_categories.all()[size_t(i)]) &&
                atelier::textOf(m_categories.all()[size_t(i)], {"name"}) == name)
                index = i;
        if (index < 0) {
            // A user category under a built-in name would vanish with the built-in ones.
            if (isLibraryName(name))
                return {ImportOutcome::ReservedName};
            m_categories.edit().push_back(Json{{"name", name.toStdString()},
                                               {"color", target.newColor},
                                               {"items", Json::array()},
                                               {"isDefault", false}});
            index = int(m_categories.all().size()) - 1;
            created = true;
        }
    }
    // A given index must still point at a user category; a built-in one is refused like a missing
    // one.
    if (index >= int(m_categories.all().size()) || !isUserCategory(m_categories.all()[size_t(index)]))
        return {ImportOutcome::NoCategory};
    Json& category = m_categories.editAt(size_t(index));
    if (!category.contains("items") || !category["items"].is_array())
        category["items"] = Json::array();
    Json& list = category["items"];
    const size_t before = list.size();
    const int count = int(items.size());
    for (Json& item : items)
        list.push_back(std::move(item));

    // The stored text and the selection are saved first so that a rolled-back save can be detected
    // and the screen restored.
    const QString materialKey = key(StorageKeys::materialData);
    const std::optional<QString> stored = m_storage.read<QString>(materialKey);
    const auto previousSelection = m_selectedCategoryIndex;
    m_selectedCategoryIndex = index;
    m_selectedMaterialIndices.clear();
    saveAll();
    // saveAll writes in one transaction; when the store rolled it back, the record is as it was.
    if (m_storage.isOpen() && m_storage.read<QString>(materialKey) == stored) {
        // A closed store skips this check and the import is reported. The rollback removes the
        // created category, or else only the appended items.
        if (created)
            m_categories.edit().pop_back();
        else
            list.erase(list.begin() + std::ptrdiff_t(before), list.end());
        m_selectedCategoryIndex = previousSelection;
        emit changed();
        return {ImportOutcome::StoreFailed};
    }
    return {ImportOutcome::Imported, count, index};
}
