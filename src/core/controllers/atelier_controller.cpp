#include "core/controllers/atelier_controller.h"

#include "core/controllers/atelier_records.h"
#include "core/controllers/atelier_undo.h"
#include "core/data/prompt_data.h"
#include "core/data/prompt_library.h"
#include "core/models/json_objects.h"
#include "core/services/storage_keys.h"
#include "core/utils/json_array_splice.h"

#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>

namespace {

// A JSON array whose elements are all objects; anything else is unreadable as a whole.
std::optional<AtelierController::JsonList> objectArray(const QByteArray& text,
                                                       std::vector<std::pair<size_t, size_t>>* spans = nullptr)
{
    std::vector<std::pair<size_t, size_t>> found;
    auto parsed = json::parse(std::string_view(text.constData(), size_t(text.size())), spans ? *spans : found);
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

// Each container of a list as read from its stored text, known by the object it was parsed into:
// moving a record keeps that object, so a container is found again after hiding and sorting.
class Slices final {
public:
    // `parsed` holds where the parse found the containers; a text the fast reader did not take is
    // looked through again.
    Slices(const QByteArray& text, const AtelierController::JsonList& list,
           std::vector<std::pair<size_t, size_t>> parsed)
    {
        if (parsed.size() != list.size()) {
            parsed.clear();
            if (const auto spans =
                    JsonArraySplice::objectSpans(std::string_view(text.constData(), size_t(text.size()))))
                for (const JsonArraySplice::Span& span : *spans)
                    parsed.emplace_back(span.begin, span.end);
        }
        if (parsed.size() != list.size())
            return;
        m_byObject.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            m_byObject.emplace(list[i].get_ptr<const Json::object_t*>(),
                               StoredSlice{text, parsed[i].first, parsed[i].second});
    }
    // A record per container of `list`, made from its slice; nothing when one is not known.
    std::optional<AtelierController::Records> recordsOf(const AtelierController::JsonList& list) const
    {
        if (m_byObject.empty() && !list.empty())
            return std::nullopt;
        AtelierController::Records records;
        records.reserve(list.size());
        for (const Json& container : list) {
            const auto it = m_byObject.find(container.get_ptr<const Json::object_t*>());
            if (it == m_byObject.end())
                return std::nullopt;
            records.push_back(std::make_shared<const CategoryRecord>(it->second));
        }
        return records;
    }

private:
    std::unordered_map<const Json::object_t*, StoredSlice> m_byObject;
};

// Records of containers that have no stored text (the built-in ones): copies, of a small library.
AtelierController::Records copiedRecords(const AtelierController::JsonList& list)
{
    AtelierController::Records records;
    records.reserve(list.size());
    for (const Json& container : list)
        records.push_back(std::make_shared<const CategoryRecord>(container));
    return records;
}

QString nameOf(const Json& record)
{
    return atelier::textOf(record, {"name"});
}

// The stored text of a list: what dump() writes for the array of the records, with the hidden
// ones back at their places. Written record by record, so the library is never copied to save it.
QByteArray arrayText(const AtelierController::JsonList& shown, const library::Hidden& hidden = {})
{
    std::string out(1, '[');
    size_t placed = 0;
    auto add = [&](const Json& record) {
        if (placed++ > 0)
            out += ',';
        out += json::dump(record);
    };
    auto next = hidden.begin();
    for (const Json& record : shown) {
        for (; next != hidden.end() && next->first <= placed; ++next)
            add(next->second);
        add(record);
    }
    for (; next != hidden.end(); ++next)
        add(next->second);
    out += ']';
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace

AtelierController::AtelierController(StorageService& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
    , m_undo(new AtelierUndo(*this))
{
    connect(m_storage.events(), &StoreEvents::written, this, &AtelierController::_onStoreWritten);
}

// Below this size a stored materials list parses within a frame.
constexpr qsizetype kBackgroundParseBytes = 256 * 1024;

struct AtelierController::Prefetch {
    QByteArray text;
    std::optional<JsonList> list;
    std::vector<std::pair<size_t, size_t>> spans;
    QPointer<QThread> worker;
};

AtelierController::~AtelierController()
{
    // A parse still running reads only what it owns; waiting keeps it from outliving the program.
    if (m_prefetch && m_prefetch->worker)
        m_prefetch->worker->wait();
}

void AtelierController::initInBackground()
{
    const auto id = m_storage.read<QString>(StorageKeys::name(StorageKeys::currentCartridgeId));
    const auto text = m_storage.readUtf8(StorageKeys::name(StorageKeys::materialData, id ? *id : QStringLiteral("A")));
    if (!text || text->size() < kBackgroundParseBytes) {
        init();
        return;
    }
    auto prefetch = std::make_shared<Prefetch>();
    prefetch->text = *text;
    // The thread keeps the parse alive while it runs; the load takes it on this thread, and only
    // while it is still the newest.
    prefetch->worker = QThread::create([prefetch] { prefetch->list = objectArray(prefetch->text, &prefetch->spans); });
    connect(prefetch->worker, &QThread::finished, prefetch->worker, &QObject::deleteLater);
    connect(prefetch->worker, &QThread::finished, this, [this, weak = std::weak_ptr<Prefetch>(prefetch)] {
        if (const auto done = weak.lock(); done && done == m_prefetch)
            init();
    });
    m_prefetch = prefetch;
    prefetch->worker->start();
}

void AtelierController::finishInit()
{
    if (m_prefetch)
        init();
}

bool AtelierController::takePrefetched(const QByteArray& text, std::optional<JsonList>& list,
                                       std::vector<std::pair<size_t, size_t>>& spans)
{
    const std::shared_ptr<Prefetch> prefetch = std::exchange(m_prefetch, nullptr);
    if (!prefetch)
        return false;
    if (prefetch->worker)
        prefetch->worker->wait();
    // The store hands out its own bytes: the same text is the same memory, or else equal bytes.
    if (prefetch->text.constData() != text.constData() && prefetch->text != text)
        return false;
    list = std::move(prefetch->list);
    spans = std::move(prefetch->spans);
    return true;
}

QString AtelierController::key(const StorageKeys::Key& key) const
{
    return StorageKeys::name(key, m_currentCartridgeId);
}

// ---- the tracked categories ----

void AtelierController::TrackedList::note(size_t index, ItemChange change)
{
    if (m_whole || index >= m_known.size() || m_touched.count(index)) {
        m_touched.insert(index);
        return;
    }
    auto it = m_noted.find(index);
    if (it != m_noted.end() && it->second.open) {
        it->second.open->append(std::move(change));
        return;
    }
    const Record& base = it != m_noted.end() ? it->second.record : m_known[index];
    auto record = std::make_shared<CategoryRecord>(base, std::move(change));
    m_noted[index] = Noted{record, record};
}

void AtelierController::TrackedList::insertItem(size_t index, size_t at, Json item)
{
    ItemChange change{ItemChange::Insert, at, std::move(item)};
    change.applyTo(m_list[index]);
    note(index, std::move(change));
}

void AtelierController::TrackedList::eraseItem(size_t index, size_t at)
{
    ItemChange change{ItemChange::Erase, at, Json()};
    change.applyTo(m_list[index]);
    note(index, std::move(change));
}

void AtelierController::TrackedList::replaceItem(size_t index, size_t at, Json item)
{
    Json& old = m_list[index]["items"][at];
    if (json::identical(old, item))
        return;
    ItemChange change{ItemChange::Replace, at, std::move(item)};
    change.differs = old != change.item;
    old = change.item;
    note(index, std::move(change));
}

void AtelierController::TrackedList::capturedAs(const std::vector<Record>& records, bool keepMarks)
{
    m_known = records;
    if (keepMarks)
        return;
    m_touched.clear();
    m_noted.clear();
    m_whole = m_known.size() != m_list.size();
}

const AtelierController::TrackedList::Record* AtelierController::TrackedList::known(size_t index) const
{
    if (m_whole || index >= m_known.size() || m_touched.count(index))
        return nullptr;
    const auto it = m_noted.find(index);
    if (it == m_noted.end())
        return &m_known[index];
    // Handed out: a later edit makes a new record instead of changing this one.
    if (const std::shared_ptr<CategoryRecord> open = std::exchange(it->second.open, nullptr)) {
        const Json* items = json::find(m_list[index], "items");
        if (open->wantsSettling(items ? items->size() : 0))
            open->settle(m_list[index]);
    }
    return &it->second.record;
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
    // Another cartridge, a reset or an import: no step describes the atelier that is loaded.
    m_undo->clear();
    // Nothing read before is needed any more: its records and texts (and with them the stored
    // text they were cut from) go before the new text is read, so that its memory is reused.
    m_formCheck.reset();
    m_toCheck.clear();
    m_categories.capturedAs({}, false);
    m_workFolders.capturedAs({}, false);
    m_categoryTexts.clear();
    m_folderTexts.clear();
    const auto version = m_storage.read<qint64>(key(StorageKeys::schemaVersion)).value_or(1);
    if (version < 2) {
        _runMigration(version, m_currentCartridgeId + QLatin1Char('_'));
        const StorageService::WriterScope writer(m_storage, this);
        m_storage.setInt(key(StorageKeys::schemaVersion), 2);
    }

    _readStudioLists();
    _adopt(_rereadLibrary());
    // A parse of another text (another cartridge, a library with no text) is of no use any more.
    m_prefetch.reset();
    _readToyBox();
    _readChimeraHistory();
    emit changed();
}

void AtelierController::_adopt(const Loaded& library)
{
    m_undo->adopt(library.categories, library.folders);
    // Whether each stored text can be written again as it is, found on a thread of its own once
    // the load has returned to the event loop (the first frame first); a save before that finds
    // what it needs itself.
    m_formCheck.reset();
    m_toCheck.clear();
    for (const auto& records : {library.categories, library.folders})
        if (records)
            m_toCheck.insert(m_toCheck.end(), records->begin(), records->end());
    // The records wait here, not in the queued call: a load after this one lets them go at once.
    const quint64 load = ++m_loads;
    if (!m_toCheck.empty())
        QMetaObject::invokeMethod(
            this,
            [this, load] {
                if (load == m_loads && !m_toCheck.empty())
                    m_formCheck = std::make_unique<StoredFormCheck>(std::exchange(m_toCheck, {}));
            },
            Qt::QueuedConnection);
}

void AtelierController::_runMigration(qint64 version, const QString& prefix)
{
    // Version 2 only renamed members; the tolerant readers accept both forms, so nothing is rewritten.
    qDebug() << "atelier: migrating" << prefix << "from version" << version << "to 2";
    qDebug() << "atelier: migration of" << prefix << "done";
}

AtelierController::Switches AtelierController::_readSwitches() const
{
    return library::readSwitches(m_storage, m_currentCartridgeId);
}

void AtelierController::_readStudioLists()
{
    m_studioHistory =
        m_storage.read<QStringList>(StorageKeys::name(StorageKeys::studioHistory)).value_or(QStringList());
    m_studioFavorites =
        m_storage.read<QStringList>(StorageKeys::name(StorageKeys::studioFavorites)).value_or(QStringList());
}

std::optional<AtelierController::Records> AtelierController::_readCategories(const Switches& switches)
{
    const auto stored = m_storage.readUtf8(key(StorageKeys::materialData));
    // A value of another kind is unreadable, not absent: it is not seeded over.
    const bool otherKind = !stored && m_storage.contains(key(StorageKeys::materialData));
    m_categories.edit().clear();
    m_hiddenCategories.clear();
    std::optional<Slices> slices;
    if (stored && !stored->isEmpty()) {
        std::vector<std::pair<size_t, size_t>> spans;
        std::optional<JsonList> list;
        if (!takePrefetched(*stored, list, spans))
            list = objectArray(*stored, &spans);
        if (!list)
            return Records();
        m_categories.edit() = std::move(*list);
        slices.emplace(*stored, m_categories.all(), std::move(spans));
    } else if (!otherKind && !switches.defaultsOff() && m_currentCartridgeId == QLatin1String("A")) {
        m_categories.edit() = library::seededCategories();
    }
    // Hidden, not dropped: the next save writes them back, so that turning the defaults on again
    // brings them back with whatever the user had put into them.
    if (switches.defaultsOff())
        library::hide(
            m_categories.edit(),
            [](const Json& c) {
                const Json* name = json::find(c, "name");
                return name && name->is_string() && library::isLibraryCategoryName(json::toText(*name));
            },
            m_hiddenCategories);
    return slices ? slices->recordsOf(m_categories.all()) : copiedRecords(m_categories.all());
}

std::optional<AtelierController::Records> AtelierController::_readWorkFolders(const Switches& switches)
{
    const auto stored = m_storage.readUtf8(key(StorageKeys::worksData));
    const bool otherKind = !stored && m_storage.contains(key(StorageKeys::worksData));
    m_workFolders.edit().clear();
    m_hiddenFolders.clear();
    std::optional<Slices> slices;
    if (stored && !stored->isEmpty()) {
        std::vector<std::pair<size_t, size_t>> spans;
        if (auto list = objectArray(*stored, &spans)) {
            m_workFolders.edit() = std::move(*list);
            slices.emplace(*stored, m_workFolders.all(), std::move(spans));
        }
    } else if (!otherKind && switches.useDefault && m_currentCartridgeId == QLatin1String("A")) {
        _generateInitialWorksForCore();
    }
    if (switches.defaultsOff())
        library::hide(
            m_workFolders.edit(),
            [this](const Json& f) {
                const Json* name = json::find(f, "name");
                return name && name->is_string() && library::isInitialFolderName(json::toText(*name), m_initialWorks);
            },
            m_hiddenFolders);
    if (!m_workFolders.all().empty() && !library::userOrdersFolders(m_storage, m_currentCartridgeId))
        _sortWorkFolders();
    return slices ? slices->recordsOf(m_workFolders.all()) : copiedRecords(m_workFolders.all());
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
    const auto stored = m_storage.readUtf8(key(StorageKeys::chimeraHistoryData));
    m_chimeraHistory.clear();
    if (stored && !stored->isEmpty()) {
        if (auto list = objectArray(*stored))
            m_chimeraHistory = std::move(*list);
    }
}

void AtelierController::_selectFirstContainers()
{
    if (!m_categories.all().empty() && !m_selectedCategoryIndex)
        m_selectedCategoryIndex = 0;
    if (!m_workFolders.all().empty() && !m_selectedFolderIndex)
        m_selectedFolderIndex = 0;
}

std::optional<Json> AtelierController::_selectedContainer(const JsonList& list, std::optional<int> index) const
{
    if (!index || *index < 0 || *index >= int(list.size()))
        return std::nullopt;
    return list[size_t(*index)];
}

void AtelierController::_keepSelection(const std::optional<Json>& category, const std::optional<Json>& folder)
{
    auto follow = [](const JsonList& list, const std::optional<Json>& before, std::optional<int>& index,
                     std::set<int>& selection) {
        if (!before) {
            selection.clear();
            return;
        }
        const bool sameAtIndex = index && *index >= 0 && *index < int(list.size()) && list[size_t(*index)] == *before;
        if (sameAtIndex)
            return;
        // The container moved, changed or went: the item selection cannot be trusted any more.
        selection.clear();
        const QString name = nameOf(*before);
        for (int i = 0; i < int(list.size()); ++i)
            if (nameOf(list[size_t(i)]) == name) {
                index = i;
                return;
            }
    };
    follow(m_categories.all(), category, m_selectedCategoryIndex, m_selectedMaterialIndices);
    follow(m_workFolders.all(), folder, m_selectedFolderIndex, m_selectedWorkIndices);
    _selectFirstContainers();
}

AtelierController::Loaded AtelierController::_rereadLibrary()
{
    const auto category = _selectedContainer(m_categories.all(), m_selectedCategoryIndex);
    const auto folder = _selectedContainer(m_workFolders.all(), m_selectedFolderIndex);
    const Switches switches = _readSwitches();
    Loaded loaded;
    loaded.categories = _readCategories(switches);
    loaded.folders = _readWorkFolders(switches);
    _keepSelection(category, folder);
    return loaded;
}

void AtelierController::_sortWorkFolders()
{
    library::sortFolders(m_workFolders.edit());
}

int AtelierController::_sortWorkFoldersTracking(int trackedIndex)
{
    const JsonList& folders = m_workFolders.all();
    if (trackedIndex < 0 || trackedIndex >= int(folders.size())) {
        _sortWorkFolders();
        return -1;
    }
    // Marked for the sort, then found again: equal names keep their order, so the mark is unambiguous.
    const Json tracked = folders[size_t(trackedIndex)];
    const int before = int(std::count(folders.begin(), folders.begin() + trackedIndex, tracked));
    _sortWorkFolders();
    int seen = 0;
    for (int i = 0; i < int(folders.size()); ++i)
        if (folders[size_t(i)] == tracked && seen++ == before)
            return i;
    return -1;
}

void AtelierController::_generateInitialWorksForCore()
{
    m_workFolders.edit() = library::seededFolders(m_initialWorks);
}

void AtelierController::_onStoreWritten(const QStringList& keys, const QObject* writer)
{
    if (writer == this)
        return;
    // Not loaded yet: the load reads everything as it is now.
    if (m_prefetch) {
        init();
        return;
    }
    auto any = [&](std::initializer_list<QString> followed) {
        return std::any_of(followed.begin(), followed.end(), [&](const QString& k) { return keys.contains(k); });
    };
    bool reread = false;
    int parts = 0;
    std::optional<Loaded> library;
    if (any({key(StorageKeys::materialData), key(StorageKeys::worksData), key(StorageKeys::hideDefault),
             key(StorageKeys::folderOrder), StorageKeys::name(StorageKeys::useDefault, m_currentCartridgeId)})) {
        library = _rereadLibrary();
        reread = true;
        parts |= AtelierState::Library;
    }
    if (any({key(StorageKeys::toyBoxData)})) {
        _readToyBox();
        reread = true;
        parts |= AtelierState::ToyBox;
    }
    if (any({key(StorageKeys::chimeraHistoryData)})) {
        _readChimeraHistory();
        reread = true;
        parts |= AtelierState::Chimera;
    }
    if (any({StorageKeys::name(StorageKeys::studioHistory), StorageKeys::name(StorageKeys::studioFavorites)})) {
        _readStudioLists();
        reread = true;
        parts |= AtelierState::Favorites;
    }
    // Steps that would write back what the other writer just replaced are dropped.
    m_undo->partsReplaced(parts);
    if (library)
        _adopt(*library);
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
            const StorageService::WriterScope writer(m_storage, this);
            // A large library is committed by the store's writer thread; its keys stay pending
            // (isSaved() false) until the commit returns.
            StorageService::Transaction transaction(m_storage, StorageService::Transaction::Background);
            // Hidden built-ins are written back in their places: hiding never loses them.
            m_storage.setStringText(
                keys[0], _listText(m_categories, m_hiddenCategories, m_undo->reference().categories, m_categoryTexts));
            m_storage.setStringText(
                keys[1], _listText(m_workFolders, m_hiddenFolders, m_undo->reference().folders, m_folderTexts));
            QStringList toyBox;
            toyBox.reserve(qsizetype(m_toyBox.size()));
            for (const Json& entry : m_toyBox)
                toyBox.push_back(json::dumpQ(entry));
            m_storage.setStringList(keys[2], toyBox);
            m_storage.setStringText(keys[3], arrayText(m_chimeraHistory));
            m_storage.setInt(keys[4], 2);
        }
    } while (m_savePending);
    m_isSaving = false;
    emit changed();
}

QByteArray AtelierController::_listText(const TrackedList& list, const library::Hidden& hidden,
                                        const std::vector<CategoryRecord::Ptr>& records, KeptTexts& kept)
{
    // The same text as arrayText(list.all(), hidden).
    KeptTexts used;
    // The parts first, then one buffer of the exact size: a 6 MB library is copied once, not grown
    // and copied again. Both containers keep their elements in place, so the views stay valid.
    std::deque<std::string> dumped;
    std::vector<std::string_view> parts;
    size_t placed = 0;
    auto add = [&](std::string_view text) {
        ++placed;
        parts.emplace_back(text);
    };
    auto addDump = [&](const Json& record) { add(dumped.emplace_back(json::dump(record))); };
    auto next = hidden.begin();
    const JsonList& containers = list.all();
    for (size_t i = 0; i < containers.size(); ++i) {
        for (; next != hidden.end() && next->first <= placed; ++next)
            addDump(next->second);
        const Json& live = containers[i];
        // A category not reached for writing since the undo captured it is that record, one
        // changed by item edits only is the record made from them; the others are compared by
        // value. Records never change, so text kept with one is its text.
        const CategoryRecord::Ptr* match = list.known(i);
        for (const size_t at : {i, i + 1, i - 1})
            if (!match && at < records.size() && json::identical(records[at]->value(), live)) {
                match = &records[at];
                break;
            }
        if (!match) {
            addDump(live);
            continue;
        }
        const CategoryRecord* key = match->get();
        auto it = used.find(key);
        if (it == used.end())
            it = used.emplace(key, WrittenCategory{*match, keptText(kept, *match, live)}).first;
        add(it->second.text.bytes());
    }
    for (; next != hidden.end(); ++next)
        addDump(next->second);
    size_t size = 2 + (parts.empty() ? 0 : parts.size() - 1);
    for (const std::string_view part : parts)
        size += part.size();
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    char* at = out.data();
    *at++ = '[';
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            *at++ = ',';
        std::memcpy(at, parts[i].data(), parts[i].size());
        at += parts[i].size();
    }
    *at = ']';
    // Only what this save used is kept: the texts of records that are gone go with them.
    kept = std::move(used);
    return out;
}

CategoryText AtelierController::keptText(KeptTexts& texts, const CategoryRecord::Ptr& record, const Json& live)
{
    if (auto kept = texts.find(record.get()); kept != texts.end())
        return std::move(kept->second.text);
    // Read at a load and written in dump form: the stored bytes as they are.
    if (auto stored = CategoryText::ofStored(record))
        return std::move(*stored);
    // Made by item edits from a record whose text is kept (the last save's, a few edits back at
    // most) or was read at a load: that text with the same edits written in. Taken, not copied:
    // the save keeps only the texts it used.
    std::vector<const CategoryRecord*> chain;
    for (CategoryRecord::Ptr r = record; r && !r->changes().empty() && chain.size() < 8;) {
        chain.push_back(r.get());
        r = r->from();
        if (!r)
            break;
        std::optional<CategoryText> found;
        if (const auto kept = texts.find(r.get()); kept != texts.end()) {
            found = std::move(kept->second.text);
            texts.erase(kept);
        } else {
            found = CategoryText::ofStored(r);
        }
        if (!found)
            continue;
        CategoryText& text = *found;
        bool fits = true;
        for (auto c = chain.rbegin(); c != chain.rend() && fits; ++c)
            for (const ItemChange& change : (*c)->changes())
                fits = fits && text.apply(change);
        if (fits)
            return std::move(text);
        break;
    }
    return CategoryText::of(live);
}

void AtelierController::resetCurrentCartridge()
{
    // The first-start state: the hide-default switch and a user's folder order go too. The
    // use-default switch is the user's setting on the options screen and stays.
    const QStringList keys{key(StorageKeys::materialData), key(StorageKeys::worksData),
                           key(StorageKeys::toyBoxData),   key(StorageKeys::chimeraHistoryData),
                           key(StorageKeys::hideDefault),  key(StorageKeys::folderOrder)};
    {
        const StorageService::WriterScope writer(m_storage, this);
        StorageService::Transaction transaction(m_storage);
        for (const QString& k : keys)
            m_storage.remove(k);
    }
    m_categories.edit().clear();
    m_workFolders.edit().clear();
    m_hiddenCategories.clear();
    m_hiddenFolders.clear();
    m_toyBox.clear();
    m_chimeraHistory.clear();
    m_selectedCategoryIndex = 0;
    m_selectedFolderIndex = 0;
    m_selectedMaterialIndices.clear();
    m_selectedWorkIndices.clear();
    _loadAllData();
    emit changed();
}

void AtelierController::restoreBuiltIns()
{
    if (_readSwitches().defaultsOff())
        return;
    _rereadLibrary();
    if (!library::restoreBuiltIns(m_categories.edit(), m_workFolders.edit(), m_initialWorks))
        return;
    m_undo->clear();
    if (!library::userOrdersFolders(m_storage, m_currentCartridgeId))
        _sortWorkFolders();
    m_selectedMaterialIndices.clear();
    m_selectedWorkIndices.clear();
    saveAll();
}

// ---- selection ----

AtelierController::JsonList& AtelierController::currentList()
{
    return m_mode == AtelierMode::materials ? m_categories.edit() : m_workFolders.edit();
}

const AtelierController::JsonList& AtelierController::currentList() const
{
    return m_mode == AtelierMode::materials ? m_categories.all() : m_workFolders.all();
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
    if (containerIndex < 0 || containerIndex >= int(std::as_const(*this).currentList().size()))
        return nullptr;
    // Only this container may change: the undo compares no other.
    Json& container = m_mode == AtelierMode::materials ? m_categories.editAt(size_t(containerIndex))
                                                       : m_workFolders.editAt(size_t(containerIndex));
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
