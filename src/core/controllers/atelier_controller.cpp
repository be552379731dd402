#include "core/controllers/atelier_controller.h"

#include "core/controllers/atelier_records.h"
#include "core/data/prompt_data.h"
#include "core/data/prompt_library.h"
#include "core/services/storage_keys.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

namespace {

// A JSON array whose elements are all objects; anything else is unreadable as a whole.
std::optional<AtelierController::JsonList> objectArray(const QString& text)
{
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    AtelierController::JsonList list;
    list.reserve(parsed->size());
    // Moved, not copied: a large library is parsed once and copied never.
    for (Json& e : *parsed) {
        if (!e.is_object())
            return std::nullopt;
        list.push_back(std::move(e));
    }
    return list;
}

QString nameOf(const Json& record)
{
    return atelier::textOf(record, {"name"});
}

Json arrayOf(const AtelierController::JsonList& list)
{
    Json array = Json::array();
    for (const Json& e : list)
        array.push_back(e);
    return array;
}

// Writes every member of `changes` into `record`; existing members keep their place.

} // namespace

AtelierController::AtelierController(StorageService& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
{
    connect(m_storage.events(), &StoreEvents::written, this, &AtelierController::_onStoreWritten);
}

QString AtelierController::key(const StorageKeys::Key& key) const
{
    return StorageKeys::name(key, m_currentCartridgeId);
}

// ---- loading ----

void AtelierController::init()
{
    m_initialWorks = desktopInitialData();
    const auto id = m_storage.read<QString>(StorageKeys::name(StorageKeys::currentCartridgeId));
    m_currentCartridgeId = id ? *id : QStringLiteral("A");
    _loadAllData();
    emit changed();
}

void AtelierController::_loadAllData()
{
    const auto version = m_storage.read<qint64>(key(StorageKeys::schemaVersion)).value_or(1);
    if (version < 2) {
        _runMigration(version, m_currentCartridgeId + QLatin1Char('_'));
        m_storage.setInt(key(StorageKeys::schemaVersion), 2);
    }

    const Switches switches = _readSwitches();
    _readStudioLists();
    _readCategories(switches);
    _readWorkFolders(switches);
    _readToyBox();
    _readChimeraHistory();
    _selectFirstContainers();
    emit changed();
}

void AtelierController::_runMigration(qint64 version, const QString& prefix)
{
    // Version 2 only renamed members; the tolerant readers accept both forms, so nothing is rewritten.
    qDebug() << "atelier: migrating" << prefix << "from version" << version << "to 2";
    qDebug() << "atelier: migration of" << prefix << "done";
}

AtelierController::Switches AtelierController::_readSwitches() const
{
    Switches s;
    s.useDefault =
        m_storage.read<bool>(StorageKeys::name(StorageKeys::useDefault, m_currentCartridgeId)).value_or(true);
    s.hideDefault = m_storage.read<bool>(key(StorageKeys::hideDefault)).value_or(false);
    return s;
}

void AtelierController::_readStudioLists()
{
    m_studioHistory =
        m_storage.read<QStringList>(StorageKeys::name(StorageKeys::studioHistory)).value_or(QStringList());
    m_studioFavorites =
        m_storage.read<QStringList>(StorageKeys::name(StorageKeys::studioFavorites)).value_or(QStringList());
}

void AtelierController::_readCategories(const Switches& switches)
{
    const auto stored = m_storage.read<QString>(key(StorageKeys::materialData));
    // A value of another kind is unreadable, not absent: it is not seeded over.
    const bool otherKind = !stored && m_storage.contains(key(StorageKeys::materialData));
    m_categories.clear();
    if (stored && !stored->isEmpty()) {
        auto list = objectArray(*stored);
        if (!list)
            return;
        if (switches.defaultsOff()) {
            QSet<QString> libraryNames;
            for (const Json& c : libraryData())
                libraryNames.insert(nameOf(c));
            std::erase_if(*list, [&](const Json& c) {
                const Json* name = json::find(c, "name");
                return name && name->is_string() && libraryNames.contains(json::toText(*name));
            });
        }
        m_categories = std::move(*list);
        return;
    }
    if (otherKind || switches.defaultsOff() || m_currentCartridgeId != QLatin1String("A"))
        return;
    for (const Json& libraryCategory : libraryData()) {
        Json category = libraryCategory;
        Json items = Json::array();
        if (const Json* source = json::find(libraryCategory, "items"); source && source->is_array()) {
            for (Json item : *source) {
                item["isDefault"] = true;
                item.erase("memo");
                items.push_back(std::move(item));
            }
        }
        category["items"] = std::move(items);
        category["isDefault"] = true;
        m_categories.push_back(std::move(category));
    }
}

void AtelierController::_readWorkFolders(const Switches& switches)
{
    const auto stored = m_storage.read<QString>(key(StorageKeys::worksData));
    const bool otherKind = !stored && m_storage.contains(key(StorageKeys::worksData));
    m_workFolders.clear();
    if (stored && !stored->isEmpty()) {
        if (auto list = objectArray(*stored)) {
            if (switches.defaultsOff()) {
                std::erase_if(*list, [&](const Json& f) {
                    const Json* name = json::find(f, "name");
                    return name && name->is_string() && m_initialWorks.contains(name->get<std::string>());
                });
            }
            m_workFolders = std::move(*list);
        }
    } else if (!otherKind && switches.useDefault && m_currentCartridgeId == QLatin1String("A")) {
        _generateInitialWorksForCore();
    }
    if (!m_workFolders.empty())
        _sortWorkFolders();
}

void AtelierController::_readToyBox()
{
    m_toyBox.clear();
    const auto stored = m_storage.get(key(StorageKeys::toyBoxData));
    if (!stored)
        return;
    // Each entry is read on its own: one unreadable entry is skipped, the others stay.
    std::vector<Json> sources;
    if (const auto* list = std::get_if<QStringList>(&*stored)) {
        for (const QString& text : *list) {
            auto parsed = json::parse(text);
            if (parsed && parsed->is_object())
                sources.push_back(std::move(*parsed));
            else
                qDebug() << "atelier: skipping an unreadable toy box entry";
        }
    } else if (const auto* text = std::get_if<QString>(&*stored)) {
        // The canvas accepts the whole toy box as one JSON array text; so does the atelier.
        const auto parsed = json::parse(*text);
        if (parsed && parsed->is_array()) {
            for (const Json& e : *parsed) {
                if (e.is_object())
                    sources.push_back(e);
            }
        }
    }
    for (const Json& source : sources) {
        Json entry = Json::object();
        entry["id"] = atelier::textOf(source, {"id"}).toStdString();
        entry["l"] = atelier::textOf(source, {"name", "l"}, QStringLiteral("無題")).toStdString();
        entry["v"] = atelier::textOf(source, {"spell", "v", "content"}).toStdString();
        entry["color"] = atelier::colorOf(source, atelier::kToyBoxGrey);
        entry["isDefault"] = false;
        m_toyBox.push_back(std::move(entry));
    }
}

void AtelierController::_readChimeraHistory()
{
    const auto stored = m_storage.read<QString>(key(StorageKeys::chimeraHistoryData));
    m_chimeraHistory.clear();
    if (stored && !stored->isEmpty()) {
        if (auto list = objectArray(*stored))
            m_chimeraHistory = std::move(*list);
    }
}

void AtelierController::_selectFirstContainers()
{
    if (!m_categories.empty() && !m_selectedCategoryIndex)
        m_selectedCategoryIndex = 0;
    if (!m_workFolders.empty() && !m_selectedFolderIndex)
        m_selectedFolderIndex = 0;
}

void AtelierController::_sortWorkFolders()
{
    _sortWorkFoldersTracking(-1);
}

int AtelierController::_sortWorkFoldersTracking(int trackedIndex)
{
    // QString compares UTF-16 code units, which is the order the folders are shown in.
    std::vector<std::pair<QString, int>> order;
    order.reserve(m_workFolders.size());
    for (int i = 0; i < int(m_workFolders.size()); ++i)
        order.emplace_back(nameOf(m_workFolders[i]), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    JsonList sorted;
    sorted.reserve(m_workFolders.size());
    int trackedPosition = -1;
    for (const auto& [name, index] : order) {
        if (index == trackedIndex)
            trackedPosition = int(sorted.size());
        sorted.push_back(std::move(m_workFolders[index]));
    }
    m_workFolders = std::move(sorted);
    return trackedPosition;
}

void AtelierController::_generateInitialWorksForCore()
{
    m_workFolders.clear();
    for (auto it = m_initialWorks.begin(); it != m_initialWorks.end(); ++it) {
        Json items = Json::array();
        if (it.value().is_array()) {
            for (const Json& preset : it.value()) {
                Json work = Json::object();
                work["l"] = atelier::textOf(preset, {"name"}, QStringLiteral("無題")).toStdString();
                work["v"] = atelier::textOf(preset, {"content", "spell"}).toStdString();
                work["memo"] = atelier::textOf(preset, {"memo"}).toStdString();
                work["isDefault"] = true;
                items.push_back(std::move(work));
            }
        }
        Json folder = Json::object();
        folder["name"] = it.key();
        folder["slotId"] = nullptr;
        folder["sortOrder"] = 1;
        folder["isDefault"] = true;
        folder["items"] = std::move(items);
        m_workFolders.push_back(std::move(folder));
    }
    _sortWorkFolders();
}

void AtelierController::_onStoreWritten(const QStringList& keys, const QObject* writer)
{
    if (writer == this)
        return;
    bool reread = false;
    if (keys.contains(key(StorageKeys::toyBoxData))) {
        _readToyBox();
        reread = true;
    }
    if (keys.contains(key(StorageKeys::worksData))) {
        _readWorkFolders(_readSwitches());
        _selectFirstContainers();
        reread = true;
    }
    if (reread)
        emit changed();
}

// ---- saving and resetting ----

void AtelierController::saveAll()
{
    // A save asked for while one is writing is not dropped: the running one writes again.
    if (m_isSaving) {
        m_savePending = true;
        return;
    }
    m_isSaving = true;
    do {
        m_savePending = false;
        const QStringList keys{key(StorageKeys::materialData), key(StorageKeys::worksData),
                               key(StorageKeys::toyBoxData), key(StorageKeys::chimeraHistoryData),
                               key(StorageKeys::schemaVersion)};
        {
            StorageService::Transaction transaction(m_storage);
            m_storage.setString(keys[0], json::dumpQ(arrayOf(m_categories)));
            m_storage.setString(keys[1], json::dumpQ(arrayOf(m_workFolders)));
            QStringList toyBox;
            toyBox.reserve(qsizetype(m_toyBox.size()));
            for (const Json& entry : m_toyBox)
                toyBox.push_back(json::dumpQ(entry));
            m_storage.setStringList(keys[2], toyBox);
            m_storage.setString(keys[3], json::dumpQ(arrayOf(m_chimeraHistory)));
            m_storage.setInt(keys[4], 2);
        }
        m_storage.announce(keys, this);
    } while (m_savePending);
    m_isSaving = false;
    emit changed();
}

void AtelierController::resetCurrentCartridge()
{
    const QStringList keys{key(StorageKeys::materialData), key(StorageKeys::worksData), key(StorageKeys::toyBoxData),
                           key(StorageKeys::chimeraHistoryData)};
    {
        StorageService::Transaction transaction(m_storage);
        for (const QString& k : keys)
            m_storage.remove(k);
    }
    m_storage.announce(keys, this);
    m_categories.clear();
    m_workFolders.clear();
    m_toyBox.clear();
    m_chimeraHistory.clear();
    m_selectedCategoryIndex = 0;
    m_selectedFolderIndex = 0;
    m_selectedMaterialIndices.clear();
    m_selectedWorkIndices.clear();
    _loadAllData();
    emit changed();
}

// ---- selection ----

AtelierController::JsonList& AtelierController::currentList()
{
    return m_mode == AtelierMode::materials ? m_categories : m_workFolders;
}

const AtelierController::JsonList& AtelierController::currentList() const
{
    return m_mode == AtelierMode::materials ? m_categories : m_workFolders;
}

std::optional<int>& AtelierController::currentSelectedIndex()
{
    return m_mode == AtelierMode::materials ? m_selectedCategoryIndex : m_selectedFolderIndex;
}

std::optional<int> AtelierController::currentSelectedIndex() const
{
    return m_mode == AtelierMode::materials ? m_selectedCategoryIndex : m_selectedFolderIndex;
}

std::set<int>& AtelierController::currentSelection()
{
    return m_mode == AtelierMode::materials ? m_selectedMaterialIndices : m_selectedWorkIndices;
}

const std::set<int>& AtelierController::currentSelectedIndices() const
{
    return m_mode == AtelierMode::materials ? m_selectedMaterialIndices : m_selectedWorkIndices;
}

QString AtelierController::defaultItemLabel() const
{
    return m_mode == AtelierMode::materials ? QStringLiteral("新素材") : QStringLiteral("新作品");
}

Json* AtelierController::itemsOf(int containerIndex, bool create)
{
    JsonList& list = currentList();
    if (containerIndex < 0 || containerIndex >= int(list.size()))
        return nullptr;
    Json& container = list[containerIndex];
    auto it = container.find("items");
    if (it == container.end() || it->is_null()) {
        if (!create)
            return nullptr;
        container["items"] = Json::array();
        return &container["items"];
    }
    // Items of another type are left as stored rather than overwritten.
    return it->is_array() ? &*it : nullptr;
}

Json* AtelierController::currentItemsArray()
{
    const auto selected = currentSelectedIndex();
    return selected ? itemsOf(*selected, false) : nullptr;
}

const Json& AtelierController::currentItems() const
{
    static const Json empty = Json::array();
    const auto selected = currentSelectedIndex();
    const JsonList& list = currentList();
    if (!selected || *selected < 0 || *selected >= int(list.size()))
        return empty;
    const Json* items = json::find(list[*selected], "items");
    return (items && items->is_array()) ? *items : empty;
}

QString AtelierController::currentCategoryName() const
{
    const auto selected = currentSelectedIndex();
    const JsonList& list = currentList();
    if (!selected || *selected < 0 || *selected >= int(list.size()))
        return QString();
    return nameOf(list[*selected]);
}

void AtelierController::setMode(AtelierMode mode)
{
    m_mode = mode;
    m_selectedMaterialIndices.clear();
    m_selectedWorkIndices.clear();
    emit changed();
}

void AtelierController::selectCategory(int index)
{
    currentSelectedIndex() = index;
    currentSelection().clear();
    emit changed();
}

void AtelierController::toggleItemSelection(int index)
{
    std::set<int>& selection = currentSelection();
    if (!selection.erase(index))
        selection.insert(index);
    emit changed();
}
