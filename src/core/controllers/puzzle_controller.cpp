#include "core/controllers/puzzle_controller.h"

#include "core/controllers/canvas_undo.h"
#include "core/controllers/library_rules.h"
#include "core/data/prompt_data.h"
#include "core/data/prompt_library.h"
#include "core/services/storage_keys.h"
#include "core/utils/splice.h"

#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace {

// Reads one stored piece; nothing when the text is not a JSON object or a member is mistyped.
PiecePtr readPiece(const Json& value)
{
    if (!value.is_object())
        return nullptr;
    try {
        return makePiece(PromptPiece::fromJson(value));
    } catch (const PieceFormatError&) {
        return nullptr;
    }
}

// The pieces of a stored string list, read from its text as the store keeps it; an entry that
// cannot be read is skipped. Nothing when the text is not a list of strings, which the store
// reads as no value.
std::optional<QList<PiecePtr>> readPieceList(const QByteArray& text)
{
    const auto parsed = json::parse(std::string_view(text.constData(), size_t(text.size())));
    if (!parsed || !parsed->is_array() ||
        !std::all_of(parsed->begin(), parsed->end(), [](const Json& e) { return e.is_string(); }))
        return std::nullopt;
    QList<PiecePtr> pieces;
    pieces.reserve(qsizetype(parsed->size()));
    for (const Json& entry : *parsed)
        if (const auto value = json::parse(entry.get_ref<const std::string&>()))
            if (PiecePtr piece = readPiece(*value))
                pieces.append(piece);
    return pieces;
}

// Pieces of a JSON array text of objects; nothing when any part fails.
std::optional<QList<PiecePtr>> readPieceArray(const QString& text)
{
    const auto parsed = json::parse(text);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    QList<PiecePtr> pieces;
    for (const Json& e : *parsed) {
        PiecePtr p = readPiece(e);
        if (!p)
            return std::nullopt;
        pieces.append(p);
    }
    return pieces;
}

QStringList pieceTexts(const QList<PiecePtr>& pieces)
{
    QStringList texts;
    texts.reserve(pieces.size());
    for (const PiecePtr& p : pieces)
        texts.append(p->toJsonText());
    return texts;
}

} // namespace

const QByteArray& PuzzleController::encodedEntry(const PiecePtr& p)
{
    // Keyed by the object, checked by its value: a piece edited in place, or a new piece at the
    // address of one that is gone, is written afresh.
    auto it = m_encodedPieces.find(p.get());
    if (it == m_encodedPieces.end() || it->value != *p) {
        QByteArray entry;
        p->appendListEntry(entry);
        it = m_encodedPieces.insert(p.get(), {*p, std::move(entry)});
    }
    return it->entry;
}

QByteArray PuzzleController::listText(const QList<PiecePtr>& pieces)
{
    QByteArray out;
    out.reserve(2 + pieces.size() * 320);
    out.append('[');
    for (const PiecePtr& p : pieces) {
        if (out.size() > 1)
            out.append(',');
        out.append(encodedEntry(p));
    }
    out.append(']');
    return out;
}

void PuzzleController::pruneEncoded()
{
    // Up to a thousand are kept: an undo of a roll or a deletion brings the very same pieces back.
    const qsizetype live = m_pieces.size() + m_toyBox.size();
    if (m_encodedPieces.size() <= 2 * live + 1024)
        return;
    QHash<const PromptPiece*, EncodedPiece> kept;
    kept.reserve(live);
    for (const QList<PiecePtr>* list : {&m_pieces, &m_toyBox})
        for (const PiecePtr& p : *list)
            if (const auto it = m_encodedPieces.constFind(p.get()); it != m_encodedPieces.constEnd())
                kept.insert(p.get(), *it);
    m_encodedPieces = std::move(kept);
}

PuzzleController::PuzzleController(StorageService& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
    , m_undo(new CanvasUndo(*this))
{
    connect(m_storage.events(), &StoreEvents::written, this, &PuzzleController::onStoreWritten);
    m_lookupBuilder = new QTimer(this);
    m_lookupBuilder->setSingleShot(true);
    m_lookupBuilder->setInterval(0);
    connect(m_lookupBuilder, &QTimer::timeout, this, [this] {
        // Well inside a frame, a slice of a category at a time.
        if (!m_lookup.buildSome(m_categories, m_workFolders, 4))
            m_lookupBuilder->start();
    });
    m_libraryLoader = new QTimer(this);
    m_libraryLoader->setSingleShot(true);
    m_libraryLoader->setInterval(0);
    connect(m_libraryLoader, &QTimer::timeout, this, [this] {
        runLibraryStep();
        emit changed();
    });
}

bool PuzzleController::isLookupBuilt() const
{
    return !m_lookupBuilder->isActive();
}

// Below this size a stored materials list parses within a frame.
constexpr qsizetype kBackgroundParseBytes = 256 * 1024;

struct PuzzleController::MaterialsParse {
    QByteArray text;
    std::optional<Json> value;
    std::optional<std::vector<JsonArraySplice::Span>> spans;
    QPointer<QThread> worker;
};

PuzzleController::~PuzzleController()
{
    // A parse still running reads only what it owns; waiting keeps it from outliving the program.
    if (m_pendingParse && m_pendingParse->worker)
        m_pendingParse->worker->wait();
}

QString PuzzleController::generatedPrompt() const
{
    QStringList spells;
    spells.reserve(m_pieces.size());
    for (const PiecePtr& p : m_pieces)
        if (!p->isNegative)
            spells.append(p->spell);
    return spells.join(QStringLiteral(", "));
}

QString PuzzleController::negativePrompt() const
{
    QStringList spells;
    for (const PiecePtr& p : m_pieces)
        if (p->isNegative)
            spells.append(p->spell);
    return spells.join(QStringLiteral(", "));
}

QList<PiecePtr> PuzzleController::lane(bool negative) const
{
    QList<PiecePtr> pieces;
    for (const PiecePtr& p : m_pieces)
        if (p->isNegative == negative)
            pieces.append(p);
    return pieces;
}

// ---- cartridges ----

void PuzzleController::initApp()
{
    m_initialWorks = desktopInitialData();
    const QString text = m_storage.read<QString>(StorageKeys::name(StorageKeys::globalSettings)).value_or(QString());
    if (!text.isEmpty()) {
        try {
            const auto parsed = json::parse(text);
            if (!parsed)
                throw SettingsFormatError("not valid JSON");
            if (!parsed->is_object())
                throw SettingsFormatError("not a JSON object");
            m_globalSettings = GlobalSettings::fromJson(*parsed);
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("❌ 法律データの復元エラーだぉ: ") + QString::fromUtf8(e.what());
        }
    }
    m_cartridgeId =
        m_storage.read<QString>(StorageKeys::name(StorageKeys::currentCartridgeId)).value_or(QStringLiteral("A"));
    _initMigration();
    _loadAllData();
}

void PuzzleController::switchCartridge(const QString& id)
{
    if (id == m_cartridgeId)
        return;
    saveAllData();
    const StorageService::WriterScope writer(m_storage, this);
    m_storage.setString(StorageKeys::name(StorageKeys::currentCartridgeId), id);
    m_cartridgeId = id;
    _loadAllData();
}

void PuzzleController::updateCartridgeName(const QString& id, const QString& name)
{
    m_globalSettings.setName(id, name);
    const StorageService::WriterScope writer(m_storage, this);
    m_storage.setString(StorageKeys::name(StorageKeys::globalSettings), json::dumpQ(m_globalSettings.toJson()));
    emit changed();
}

QString PuzzleController::currentCartridgeName() const
{
    return m_globalSettings.nameOf(m_cartridgeId).value_or(QStringLiteral("未定"));
}

// ---- loading and saving ----

void PuzzleController::_loadAllData()
{
    // Another cartridge, or this one read anew: no step describes the canvas that is loaded.
    m_undo->clear();
    // The canvas shows at once; a large library follows in the next passes, so that no pass of
    // the event loop holds input for longer than a frame.
    if (m_parseInBackground && libraryIsLarge())
        queueLibrary();
    else
        _loadLibraryAndFolders();
    readCanvasAndHistory();
    readToyBox(false);
    m_undo->loaded();
    emit changed();
}

void PuzzleController::readCanvasAndHistory()
{
    m_pieces.clear();
    // An entry that cannot be read is skipped; the rest of the canvas is kept.
    if (const auto text = m_storage.readListText(key(StorageKeys::currentCanvas)))
        m_pieces = readPieceList(*text).value_or(QList<PiecePtr>());
    // Encoded with the load rather than by the first edit after it, which would write every piece.
    m_encodedPieces.clear();
    // Room for the pieces an edit adds before the entries of those gone are let go.
    m_encodedPieces.reserve(2 * m_pieces.size() + 1024);
    for (const PiecePtr& p : std::as_const(m_pieces))
        encodedEntry(p);
    m_history.clear();
    if (const auto history = m_storage.read<QStringList>(key(StorageKeys::historyData))) {
        for (const QString& text : *history)
            if (auto entry = readPieceArray(text))
                m_history.append(*entry);
    }
}

namespace {

// The elements of `text` at `spans` parsed together, as an array: they are read in the same
// context as in the whole text.
std::optional<Json> parseElements(std::string_view text, const std::vector<JsonArraySplice::Span>& spans)
{
    std::string part;
    part.reserve(spans.empty() ? 2 : spans.back().end - spans.front().begin + 2);
    part += '[';
    for (const JsonArraySplice::Span& span : spans) {
        if (part.size() > 1)
            part += ',';
        part.append(text.substr(span.begin, span.end - span.begin));
    }
    part += ']';
    return json::parse(std::string_view(part));
}

bool arrayOfObjects(const std::optional<Json>& value)
{
    return value && value->is_array() &&
           std::all_of(value->begin(), value->end(), [](const Json& e) { return e.is_object(); });
}

// The text under a key; nothing when absent or empty. A value of another kind reads like text
// that does not parse.
std::optional<std::optional<Json>> readRecordText(const StorageService& storage, const QString& key)
{
    // Parsed from the stored bytes: a large library is never converted to UTF-16 and back.
    if (const auto text = storage.readUtf8(key)) {
        if (text->isEmpty())
            return std::nullopt;
        return json::parse(std::string_view(text->constData(), size_t(text->size())));
    }
    if (storage.contains(key))
        return std::optional<Json>();
    return std::nullopt;
}

} // namespace

bool PuzzleController::libraryIsLarge() const
{
    for (const StorageKeys::Key& k : {StorageKeys::materialData, StorageKeys::worksData}) {
        const QString name = key(k);
        // Checked first: reading a value still in the file is what a later pass is for.
        if (m_storage.isLeftInFile(name))
            return true;
        if (const auto text = m_storage.readUtf8(name); text && text->size() >= kBackgroundParseBytes)
            return true;
    }
    return false;
}

void PuzzleController::queueLibrary()
{
    const library::Switches switches = library::readSwitches(m_storage, m_cartridgeId);
    // A parse still running would bring the library of an earlier load.
    m_pendingParse.reset();
    setMaterials({}, switches, QByteArray(), std::nullopt);
    m_workFolders = Json::array();
    m_worksSource.reset();
    m_worksRevision = m_libraryRevision + 1;
    m_lookup.resetWorks();
    libraryReplaced();
    m_libraryStep = LibraryStep::materials;
    m_libraryLoader->start();
}

void PuzzleController::runLibraryStep()
{
    const library::Switches switches = library::readSwitches(m_storage, m_cartridgeId);
    if (m_libraryStep == LibraryStep::materials) {
        m_libraryStep = LibraryStep::works;
        readMaterials(switches);
        m_libraryLoader->start();
    } else if (m_libraryStep == LibraryStep::works) {
        m_libraryStep = LibraryStep::none;
        readWorks(switches);
    }
    libraryReplaced();
}

void PuzzleController::_loadLibraryAndFolders()
{
    // Everything a queued load still had to read is read here.
    m_libraryStep = LibraryStep::none;
    m_libraryLoader->stop();
    const library::Switches switches = library::readSwitches(m_storage, m_cartridgeId);
    // Read again under the same switches (a reload, a sync, another cartridge): only the categories
    // whose stored text differs are parsed, and the others keep what was built from them.
    if (switches.defaultsOff() != m_materialsHideDefaults || !followMaterials())
        readMaterials(switches);
    readWorks(switches);
    libraryReplaced();
}

PuzzleController::JsonList PuzzleController::materialsFrom(std::optional<std::optional<Json>> stored,
                                                           const library::Switches& switches) const
{
    const bool seedA = switches.useDefault && m_cartridgeId == QLatin1String("A");
    JsonList categories;
    if (stored) {
        if (arrayOfObjects(*stored))
            categories.assign(std::make_move_iterator((*stored)->begin()), std::make_move_iterator((*stored)->end()));
        else if (switches.useDefault)
            categories = library::seededCategories();
    } else if (seedA && !switches.hideDefault) {
        categories = library::seededCategories();
    }
    return categories;
}

void PuzzleController::readMaterials(const library::Switches& switches)
{
    // A parse still running would bring an older text.
    m_pendingParse.reset();
    const QString materialsKey = key(StorageKeys::materialData);
    const std::optional<QByteArray> text = m_storage.readUtf8(materialsKey);
    if (m_parseInBackground && text && text->size() >= kBackgroundParseBytes) {
        auto parse = std::make_shared<MaterialsParse>();
        parse->text = *text;
        // The thread keeps the parse alive while it runs; the result is taken on this thread, and
        // only while it is still the newest.
        parse->worker = QThread::create([parse] {
            const std::string_view bytes(parse->text.constData(), size_t(parse->text.size()));
            parse->value = json::parse(bytes);
            if (arrayOfObjects(parse->value))
                parse->spans = JsonArraySplice::objectSpans(bytes);
        });
        connect(parse->worker, &QThread::finished, parse->worker, &QObject::deleteLater);
        connect(parse->worker, &QThread::finished, this, [this, weak = std::weak_ptr<MaterialsParse>(parse)] {
            if (const auto done = weak.lock(); !done || done != m_pendingParse)
                return;
            takeMaterialsParse();
            libraryReplaced();
            emit changed();
        });
        parse->worker->start();
        m_pendingParse = parse;
        setMaterials({}, switches, QByteArray(), std::nullopt);
        return;
    }
    const bool readable = text && !text->isEmpty();
    std::optional<std::optional<Json>> stored = readRecordText(m_storage, materialsKey);
    const bool fromText = readable && stored && arrayOfObjects(*stored);
    const auto spans = fromText
                           ? JsonArraySplice::objectSpans(std::string_view(text->constData(), size_t(text->size())))
                           : std::nullopt;
    setMaterials(materialsFrom(std::move(stored), switches), switches, fromText ? *text : QByteArray(), spans);
}

void PuzzleController::finishMaterialsParse()
{
    if (!m_pendingParse && m_libraryStep == LibraryStep::none)
        return;
    if (m_libraryStep != LibraryStep::none) {
        m_libraryLoader->stop();
        const library::Switches switches = library::readSwitches(m_storage, m_cartridgeId);
        if (m_libraryStep == LibraryStep::materials)
            readMaterials(switches);
        m_libraryStep = LibraryStep::none;
        readWorks(switches);
    }
    if (m_pendingParse) {
        if (m_pendingParse->worker)
            m_pendingParse->worker->wait();
        takeMaterialsParse();
    }
    libraryReplaced();
    emit changed();
}

void PuzzleController::takeMaterialsParse()
{
    const std::shared_ptr<MaterialsParse> parse = std::exchange(m_pendingParse, nullptr);
    const library::Switches switches = library::readSwitches(m_storage, m_cartridgeId);
    const bool fromText = arrayOfObjects(parse->value);
    const auto spans = fromText ? parse->spans : std::nullopt;
    setMaterials(materialsFrom(std::optional<std::optional<Json>>(std::move(parse->value)), switches), switches,
                 fromText ? parse->text : QByteArray(), spans);
}

void PuzzleController::setMaterials(JsonList categories, const library::Switches& switches, const QByteArray& text,
                                    const std::optional<std::vector<JsonArraySplice::Span>>& spans)
{
    m_materialsText = QByteArray();
    m_storedCategories.clear();
    m_materialsHideDefaults = switches.defaultsOff();
    // Kept with the place of each category in it, so that the next write of the text is followed
    // by parsing only the categories whose bytes changed.
    if (!text.isNull() && spans && spans->size() == categories.size()) {
        m_materialsText = text;
        for (const JsonArraySplice::Span& span : *spans)
            m_storedCategories.push_back({span, -1, nullptr});
    }
    // The same records stay out of view as in the atelier, so both show one library.
    m_categories = Json::array();
    for (size_t i = 0; i < categories.size(); ++i) {
        const bool hidden = m_materialsHideDefaults && isHiddenCategory(categories[i]);
        if (i < m_storedCategories.size())
            m_storedCategories[i].shown = hidden ? -1 : qsizetype(m_categories.size());
        if (!hidden)
            m_categories.push_back(std::move(categories[i]));
    }
    m_categoryRevisions.assign(m_categories.size(), m_libraryRevision + 1);
    m_categoryListRevision = m_libraryRevision + 1;
    m_lookup.resetCategories(m_categories.size());
}

bool PuzzleController::followMaterials()
{
    if (m_materialsText.isNull())
        return false;
    const auto text = m_storage.readUtf8(key(StorageKeys::materialData));
    if (!text || text->isEmpty())
        return false;
    std::vector<JsonArraySplice::Span> oldSpans;
    oldSpans.reserve(m_storedCategories.size());
    for (const StoredCategory& c : m_storedCategories)
        oldSpans.push_back(c.span);
    const std::string_view oldText(m_materialsText.constData(), size_t(m_materialsText.size()));
    const std::string_view newText(text->constData(), size_t(text->size()));
    // An edit of the items of one category (nearly every atelier edit) is followed inside it.
    if (const auto within = JsonArraySplice::changeWithin(oldText, oldSpans, newText);
        within && followItems(within->index, within->span, newText)) {
        const std::ptrdiff_t shift = std::ptrdiff_t(newText.size()) - std::ptrdiff_t(oldText.size());
        m_storedCategories[within->index].span = within->span;
        for (size_t i = within->index + 1; i < m_storedCategories.size(); ++i)
            m_storedCategories[i].span = m_storedCategories[i].span.shifted(shift);
        m_materialsText = *text;
        return true;
    }
    const auto change = JsonArraySplice::diff(oldText, oldSpans, newText);
    if (!change)
        return false;
    // The changed categories are parsed together as elements of an array, as in the whole text.
    JsonList added;
    if (!change->added.empty()) {
        std::optional<Json> parsed = parseElements(newText, change->added);
        if (!arrayOfObjects(parsed))
            return false;
        added.assign(std::make_move_iterator(parsed->begin()), std::make_move_iterator(parsed->end()));
    }

    const quint64 revision = m_libraryRevision + 1;
    const auto storedFirst = m_storedCategories.begin() + std::ptrdiff_t(change->first);
    const auto storedEnd = storedFirst + std::ptrdiff_t(change->oldCount);
    // Where the replaced categories stand in the copy, and how many of them were shown.
    qsizetype shownFirst = 0;
    for (auto it = m_storedCategories.begin(); it != storedFirst; ++it)
        if (it->shown >= 0)
            shownFirst = it->shown + 1;
    const qsizetype shownOld =
        std::count_if(storedFirst, storedEnd, [](const StoredCategory& c) { return c.shown >= 0; });

    std::vector<StoredCategory> stored;
    JsonList shown;
    for (size_t i = 0; i < added.size(); ++i) {
        const bool hidden = m_materialsHideDefaults && isHiddenCategory(added[i]);
        stored.push_back({change->added[i], hidden ? -1 : shownFirst + qsizetype(shown.size()), nullptr});
        if (!hidden)
            shown.push_back(std::move(added[i]));
    }
    const qsizetype shownNew = qsizetype(shown.size());
    if (shownNew == shownOld) {
        // Replaced in place: the other categories, and the gacha's places in them, stay as they are.
        for (qsizetype i = 0; i < shownNew; ++i) {
            m_categories[size_t(shownFirst + i)] = std::move(shown[size_t(i)]);
            m_categoryRevisions[size_t(shownFirst + i)] = revision;
        }
    } else {
        auto& list = m_categories.get_ref<Json::array_t&>();
        list.erase(list.begin() + shownFirst, list.begin() + shownFirst + shownOld);
        list.insert(list.begin() + shownFirst, std::make_move_iterator(shown.begin()),
                    std::make_move_iterator(shown.end()));
        m_categoryRevisions.erase(m_categoryRevisions.begin() + shownFirst,
                                  m_categoryRevisions.begin() + shownFirst + shownOld);
        m_categoryRevisions.insert(m_categoryRevisions.begin() + shownFirst, size_t(shownNew), revision);
        m_categoryListRevision = revision;
    }
    m_lookup.replaceCategories(size_t(shownFirst), size_t(shownOld), size_t(shownNew));
    for (auto it = storedEnd; it != m_storedCategories.end(); ++it) {
        it->span = it->span.shifted(change->shift);
        if (it->shown >= 0)
            it->shown += shownNew - shownOld;
    }
    const auto at = m_storedCategories.erase(storedFirst, storedEnd);
    m_storedCategories.insert(at, stored.begin(), stored.end());
    m_materialsText = *text;
    return true;
}

bool PuzzleController::followItems(size_t index, const JsonArraySplice::Span& span, std::string_view text)
{
    StoredCategory& stored = m_storedCategories[index];
    const std::string_view oldCategory(m_materialsText.constData() + stored.span.begin,
                                       stored.span.end - stored.span.begin);
    const std::string_view newCategory = text.substr(span.begin, span.end - span.begin);
    if (!stored.items) {
        const auto array = JsonArraySplice::arrayMember(oldCategory, "items");
        if (!array)
            return false;
        auto spans = JsonArraySplice::objectSpans(oldCategory.substr(array->begin, array->end - array->begin));
        if (!spans)
            return false;
        stored.items = std::make_shared<StoredCategory::Items>(StoredCategory::Items{*array, std::move(*spans)});
    }
    StoredCategory::Items& items = *stored.items;
    // Everything of the category but its items must be the same bytes: then only items changed.
    const size_t head = items.array.begin;
    const size_t tail = oldCategory.size() - items.array.end;
    if (newCategory.size() < head + tail || oldCategory.substr(0, head) != newCategory.substr(0, head) ||
        oldCategory.substr(items.array.end) != newCategory.substr(newCategory.size() - tail))
        return false;
    const std::string_view newItems = newCategory.substr(head, newCategory.size() - tail - head);
    const auto change = JsonArraySplice::diff(oldCategory.substr(head, items.array.end - head), items.spans, newItems);
    if (!change)
        return false;
    Json* list = nullptr;
    if (stored.shown >= 0) {
        Json& category = m_categories[size_t(stored.shown)];
        const auto it = category.is_object() ? category.find("items") : category.end();
        if (it == category.end() || !it->is_array() || it->size() != items.spans.size())
            return false;
        list = &*it;
    }
    std::optional<Json> parsed = parseElements(newItems, change->added);
    if (!parsed || !parsed->is_array() || parsed->size() != change->added.size())
        return false;

    const auto oldEnd = std::ptrdiff_t(change->first + change->oldCount);
    if (list)
        replaceRange(list->get_ref<Json::array_t&>(), change->first, change->oldCount,
                     std::move(parsed->get_ref<Json::array_t&>()));
    if (change->shift != 0)
        for (auto it = items.spans.begin() + oldEnd; it != items.spans.end(); ++it)
            *it = it->shifted(change->shift);
    replaceRange(items.spans, change->first, change->oldCount, std::vector<JsonArraySplice::Span>(change->added));
    items.array.end = head + newItems.size();
    if (stored.shown >= 0) {
        const auto shown = size_t(stored.shown);
        const quint64 revision = m_libraryRevision + 1;
        m_itemChange = {stored.shown,  m_categoryRevisions[shown], revision,
                        change->first, change->oldCount,           change->added.size()};
        m_categoryRevisions[shown] = revision;
        m_lookup.replaceCategories(shown, 1, 1);
    }
    return true;
}

void PuzzleController::readWorks(const library::Switches& switches)
{
    // The copy is made from these alone: when none changed, what was built from it still holds.
    const QString worksKey = key(StorageKeys::worksData);
    WorksSource source{.cartridge = m_cartridgeId,
                       .stored = m_storage.contains(worksKey),
                       .text = m_storage.readUtf8(worksKey),
                       .useDefault = switches.useDefault,
                       .hideDefault = switches.hideDefault,
                       .userOrders = library::userOrdersFolders(m_storage, m_cartridgeId)};
    if (m_worksSource && *m_worksSource == source)
        return;
    m_worksSource = std::move(source);
    JsonList folders = storedWorkFolders().value_or(JsonList());
    if (switches.defaultsOff()) {
        library::Hidden hidden;
        library::hide(
            folders, [this](const Json& f) { return isHiddenFolder(f); }, hidden);
    }
    if (!library::userOrdersFolders(m_storage, m_cartridgeId))
        library::sortFolders(folders);
    m_workFolders = Json::array();
    for (Json& f : folders)
        m_workFolders.push_back(std::move(f));
    m_worksRevision = m_libraryRevision + 1;
    m_lookup.resetWorks();
}

bool PuzzleController::isHiddenCategory(const Json& category)
{
    const Json* name = json::find(category, "name");
    return name && name->is_string() && library::isLibraryCategoryName(json::toText(*name));
}

bool PuzzleController::isHiddenFolder(const Json& folder) const
{
    const Json* name = json::find(folder, "name");
    return name && name->is_string() && library::isInitialFolderName(json::toText(*name), m_initialWorks);
}

std::optional<PuzzleController::JsonList> PuzzleController::storedWorkFolders() const
{
    if (auto works = readRecordText(m_storage, key(StorageKeys::worksData))) {
        if (!arrayOfObjects(*works))
            return std::nullopt;
        return JsonList(std::make_move_iterator((*works)->begin()), std::make_move_iterator((*works)->end()));
    }
    const bool seedA =
        library::readSwitches(m_storage, m_cartridgeId).useDefault && m_cartridgeId == QLatin1String("A");
    return seedA ? library::seededFolders(m_initialWorks) : JsonList();
}

bool PuzzleController::isInitialFolder(const Json& folder) const
{
    if (library::isBuiltIn(folder))
        return true;
    // Older copies of the initial folders carry no flag at all; a user's folder always says false.
    const Json* flag = json::find(folder, "isDefault");
    const Json* name = json::find(folder, "name");
    return !flag && name && name->is_string() && m_initialWorks.contains(name->get_ref<const std::string&>());
}

void PuzzleController::refreshWorkFolders()
{
    // Only a stored record counts: the atelier owns it and may have changed it since our copy was taken.
    if (auto works = readRecordText(m_storage, key(StorageKeys::worksData)); works && arrayOfObjects(*works)) {
        readWorks(library::readSwitches(m_storage, m_cartridgeId));
        libraryReplaced();
    }
}

bool PuzzleController::writeWorkFolders(const JsonList& folders)
{
    Json array = Json::array();
    for (const Json& f : folders)
        array.push_back(f);
    const QString worksKey = key(StorageKeys::worksData);
    const QString text = json::dumpQ(array);
    {
        const StorageService::WriterScope writer(m_storage, this);
        m_storage.setString(worksKey, text);
    }
    if (m_storage.read<QString>(worksKey) != text)
        return false;
    readWorks(library::readSwitches(m_storage, m_cartridgeId));
    libraryReplaced();
    emit changed();
    return true;
}

PuzzleController::WorkSaveResult PuzzleController::saveWork(const QString& title, int position,
                                                            const QString& folderName)
{
    if (title.trimmed().isEmpty())
        return {WorkSaveResult::NoTitle, {}};
    // The position is one of the copy's folders: a load that has not brought them yet finishes first.
    finishMaterialsParse();
    refreshWorkFolders();
    // The list may have changed under the dialog: keep to the folder the user picked, by name.
    auto nameAt = [&](int i) { return json::qs(json::stringOr(m_workFolders[size_t(i)], "name", "名称未設定")); };
    const int count = int(m_workFolders.size());
    if (position < 0 || position >= count || (!folderName.isNull() && nameAt(position) != folderName)) {
        position = -1;
        for (int i = 0; i < count && !folderName.isNull(); ++i)
            if (!isInitialFolder(m_workFolders[size_t(i)]) && nameAt(i) == folderName) {
                position = i;
                break;
            }
    }
    if (position < 0 || isInitialFolder(m_workFolders[size_t(position)]))
        return {WorkSaveResult::NoFolder, {}};

    // The copy shows a sorted part of what is stored: the work goes into the same folder of the
    // whole stored list, the n-th user folder of that name as in the copy.
    const QString name = nameAt(position);
    int sameNameBefore = 0;
    for (int i = 0; i < position; ++i)
        if (!isInitialFolder(m_workFolders[size_t(i)]) && nameAt(i) == name)
            ++sameNameBefore;
    auto folders = storedWorkFolders();
    if (!folders)
        return {WorkSaveResult::NoFolder, {}};
    Json* folder = nullptr;
    for (Json& f : *folders)
        if (!isInitialFolder(f) && json::qs(json::stringOr(f, "name", "名称未設定")) == name && sameNameBefore-- == 0) {
            folder = &f;
            break;
        }
    if (!folder)
        return {WorkSaveResult::NoFolder, {}};
    if (!json::find(*folder, "items") || !(*folder)["items"].is_array())
        (*folder)["items"] = Json::array();
    const std::string t = title.toStdString();
    const std::string spell = generatedPrompt().toStdString();
    Json work{{"name", t}, {"spell", spell}, {"memo", "メイン画面から保存"}, {"l", t}, {"v", spell}};
    // The negative lane travels with the work, and only when there is one.
    if (const QString negative = negativePrompt(); !negative.isEmpty())
        work["negative"] = negative.toStdString();
    (*folder)["items"].push_back(std::move(work));
    if (!writeWorkFolders(*folders))
        return {WorkSaveResult::NotStored, {}};
    return {WorkSaveResult::Saved, name};
}

PuzzleController::WorkSaveResult PuzzleController::createWorkFolder(const QString& requestedName)
{
    const QString name = requestedName.trimmed();
    if (name.isEmpty())
        return {WorkSaveResult::NoFolder, {}};
    auto folders = storedWorkFolders();
    if (!folders)
        return {WorkSaveResult::NoFolder, {}};
    // A user folder of that name is taken as it is rather than doubled.
    for (const Json& f : *folders)
        if (!isInitialFolder(f) && json::qs(json::stringOr(f, "name", "名称未設定")) == name)
            return {WorkSaveResult::Saved, name};
    folders->push_back(library::newFolder(name));
    if (!writeWorkFolders(*folders))
        return {WorkSaveResult::NotStored, {}};
    return {WorkSaveResult::Saved, name};
}

void PuzzleController::readToyBox(bool keepWhenUnreadable)
{
    if (const auto text = m_storage.readListText(key(StorageKeys::toyBoxData))) {
        if (auto box = readPieceList(*text))
            m_toyBox = std::move(*box);
        else if (!keepWhenUnreadable)
            m_toyBox.clear();
        return;
    }
    const std::optional<StoredValue> value = m_storage.get(key(StorageKeys::toyBoxData));
    if (value && std::holds_alternative<QString>(*value) && !std::get<QString>(*value).isEmpty()) {
        if (auto pieces = readPieceArray(std::get<QString>(*value)))
            m_toyBox = *pieces;
        else if (!keepWhenUnreadable)
            m_toyBox.clear();
        return;
    }
    if (!keepWhenUnreadable)
        m_toyBox.clear();
}

void PuzzleController::_initMigration()
{
    const QString versionKey = key(StorageKeys::schemaVersion);
    const qint64 version = m_storage.read<qint64>(versionKey).value_or(1);
    if (version < 2) {
        const StorageService::WriterScope writer(m_storage, this);
        m_storage.setInt(versionKey, 2);
    }
}

void PuzzleController::saveAllData()
{
    QStringList history;
    history.reserve(m_history.size());
    for (const QList<PiecePtr>& entry : m_history)
        history.append(QLatin1Char('[') + pieceTexts(entry).join(QLatin1Char(',')) + QLatin1Char(']'));
    const StorageService::WriterScope writer(m_storage, this);
    StorageService::Transaction tx(m_storage);
    m_storage.setStringListText(key(StorageKeys::currentCanvas), listText(m_pieces));
    m_storage.setStringListText(key(StorageKeys::toyBoxData), listText(m_toyBox));
    m_storage.setStringList(key(StorageKeys::historyData), history);
    m_storage.setInt(key(StorageKeys::schemaVersion), 2);
    pruneEncoded();
}

void PuzzleController::syncData()
{
    _loadLibraryAndFolders();
    readToyBox(true);
    m_undo->toyBoxReplaced();
    emit changed();
}

void PuzzleController::executeAllClear()
{
    m_pieces.clear();
    commit();
}

void PuzzleController::onStoreWritten(const QStringList& keys, const QObject* writer)
{
    if (writer == this)
        return;
    auto any = [&](std::initializer_list<QString> followed) {
        return std::any_of(followed.begin(), followed.end(), [&](const QString& k) { return keys.contains(k); });
    };
    bool reread = false;
    // Another writer saved its copy of the toy box: take it over so that ours never overwrites it.
    // A value that cannot be read is no toy box to take over; ours replaces it at the next save.
    if (any({key(StorageKeys::toyBoxData)})) {
        readToyBox(m_storage.contains(key(StorageKeys::toyBoxData)));
        m_undo->toyBoxReplaced();
        reread = true;
    }
    // The sidebar, the works tab, the gacha and the known-spell check follow the library at once.
    // A switch changes what is shown of both lists: read them whole. Otherwise only the list
    // written is read, and of the materials only the categories whose stored text changed.
    const bool materials = any({key(StorageKeys::materialData)});
    const bool works = any({key(StorageKeys::worksData)});
    if (any({key(StorageKeys::hideDefault), key(StorageKeys::folderOrder),
             StorageKeys::name(StorageKeys::useDefault, m_cartridgeId)})) {
        _loadLibraryAndFolders();
        reread = true;
    } else if (materials || works) {
        const library::Switches switches = library::readSwitches(m_storage, m_cartridgeId);
        // What a queued load has yet to read, it reads as it is then.
        if (materials && m_libraryStep != LibraryStep::materials && !followMaterials())
            readMaterials(switches);
        if (works && m_libraryStep == LibraryStep::none)
            readWorks(switches);
        libraryReplaced();
        reread = true;
    }
    if (reread)
        emit changed();
}

void PuzzleController::commit()
{
    saveAllData();
    emit changed();
}
