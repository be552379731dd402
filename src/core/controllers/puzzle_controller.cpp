#include "core/controllers/puzzle_controller.h"

#include "core/data/prompt_data.h"
#include "core/data/prompt_library.h"
#include "core/services/storage_keys.h"

#include <QDebug>
#include <QHash>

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

PiecePtr readPieceText(const QString& text)
{
    const auto parsed = json::parse(text);
    return parsed ? readPiece(*parsed) : nullptr;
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

// The stored form of the pieces as a list of their texts, written without the texts themselves:
// every edit of the canvas saves all its pieces.
QByteArray pieceListText(const QList<PiecePtr>& pieces)
{
    QByteArray out;
    out.reserve(2 + pieces.size() * 320);
    out.append('[');
    for (const PiecePtr& p : pieces) {
        if (out.size() > 1)
            out.append(',');
        p->appendListEntry(out);
    }
    out.append(']');
    return out;
}

} // namespace

PuzzleController::PuzzleController(StorageService& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
{
    connect(m_storage.events(), &StoreEvents::written, this, &PuzzleController::onStoreWritten);
}

QString PuzzleController::generatedPrompt() const
{
    QStringList spells;
    spells.reserve(m_pieces.size());
    for (const PiecePtr& p : m_pieces)
        spells.append(p->spell);
    return spells.join(QStringLiteral(", "));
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
    m_storage.setString(StorageKeys::name(StorageKeys::currentCartridgeId), id);
    m_cartridgeId = id;
    _loadAllData();
}

void PuzzleController::updateCartridgeName(const QString& id, const QString& name)
{
    m_globalSettings.setName(id, name);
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
    _loadLibraryAndFolders();

    m_pieces.clear();
    if (const auto canvas = m_storage.read<QStringList>(key(StorageKeys::currentCanvas))) {
        // An entry that cannot be read is skipped; the rest of the canvas is kept.
        for (const QString& text : *canvas)
            if (PiecePtr piece = readPieceText(text))
                m_pieces.append(piece);
    }

    readToyBox(false);

    m_history.clear();
    if (const auto history = m_storage.read<QStringList>(key(StorageKeys::historyData))) {
        for (const QString& text : *history)
            if (auto entry = readPieceArray(text))
                m_history.append(*entry);
    }
    emit changed();
}

namespace {

bool arrayOfObjects(const std::optional<Json>& value)
{
    return value && value->is_array() &&
           std::all_of(value->begin(), value->end(), [](const Json& e) { return e.is_object(); });
}

// The text under a key; nothing when absent or empty. A value of another kind reads like text
// that does not parse.
std::optional<std::optional<Json>> readRecordText(const StorageService& storage, const QString& key)
{
    try {
        const QString text = storage.getString(key).value_or(QString());
        if (text.isEmpty())
            return std::nullopt;
        return json::parse(text);
    } catch (const StorageKindError&) {
        return std::optional<Json>();
    }
}

} // namespace

void PuzzleController::_loadLibraryAndFolders()
{
    const bool useDefaults =
        m_storage.read<bool>(StorageKeys::name(StorageKeys::useDefault, m_cartridgeId)).value_or(true);
    const bool seedA = useDefaults && m_cartridgeId == QLatin1String("A");

    m_materialText = m_storage.read<QString>(key(StorageKeys::materialData)).value_or(QString());
    m_worksText = m_storage.read<QString>(key(StorageKeys::worksData)).value_or(QString());
    if (auto materials = readRecordText(m_storage, key(StorageKeys::materialData))) {
        if (arrayOfObjects(*materials))
            m_categories = std::move(**materials);
        else
            m_categories = useDefaults ? libraryData() : Json::array();
    } else {
        m_categories = seedA ? libraryData() : Json::array();
    }
    readWorkFolders(seedA);
    libraryReplaced();
}

void PuzzleController::readWorkFolders(bool seedA)
{
    if (auto works = readRecordText(m_storage, key(StorageKeys::worksData))) {
        m_workFolders = arrayOfObjects(*works) ? std::move(**works) : Json::array();
        return;
    }
    m_workFolders = Json::array();
    if (!seedA)
        return;
    for (auto it = m_initialWorks.begin(); it != m_initialWorks.end(); ++it) {
        Json items = Json::array();
        for (const Json& preset : it.value()) {
            const Json* name = json::present(preset, "name");
            const Json* spell = json::present(preset, "content");
            if (!spell)
                spell = json::present(preset, "spell");
            items.push_back(Json{{"l", name ? json::toText(*name).toStdString() : std::string("無題")},
                                 {"v", spell ? json::toText(*spell).toStdString() : std::string()}});
        }
        m_workFolders.push_back(Json{{"name", it.key()}, {"items", std::move(items)}});
    }
}

bool PuzzleController::isInitialFolder(const Json& folder) const
{
    const Json* name = json::find(folder, "name");
    return name && name->is_string() && m_initialWorks.contains(name->get_ref<const std::string&>());
}

void PuzzleController::refreshWorkFolders()
{
    // Only a stored record counts: the atelier owns it and may have changed it since our copy was taken.
    if (auto works = readRecordText(m_storage, key(StorageKeys::worksData)); works && arrayOfObjects(*works)) {
        m_workFolders = std::move(**works);
        libraryReplaced();
    }
}

PuzzleController::WorkSaveResult PuzzleController::saveWork(const QString& title, int position,
                                                            const QString& folderName)
{
    if (title.trimmed().isEmpty())
        return {WorkSaveResult::NoTitle, {}};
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

    Json folders = m_workFolders;
    Json& folder = folders[size_t(position)];
    if (!json::find(folder, "items") || !folder["items"].is_array())
        folder["items"] = Json::array();
    const std::string t = title.toStdString();
    const std::string spell = generatedPrompt().toStdString();
    folder["items"].push_back(
        Json{{"name", t}, {"spell", spell}, {"memo", "メイン画面から保存"}, {"l", t}, {"v", spell}});
    const QString worksKey = key(StorageKeys::worksData);
    m_storage.setString(worksKey, json::dumpQ(folders));
    m_workFolders = std::move(folders);
    libraryReplaced();
    m_storage.announce({worksKey}, this);
    emit changed();
    return {WorkSaveResult::Saved, nameAt(position)};
}

void PuzzleController::readToyBox(bool keepWhenUnreadable)
{
    const std::optional<StoredValue> value = m_storage.get(key(StorageKeys::toyBoxData));
    if (value && std::holds_alternative<QStringList>(*value)) {
        QList<PiecePtr> box;
        for (const QString& text : std::get<QStringList>(*value))
            if (PiecePtr piece = readPieceText(text))
                box.append(piece);
        m_toyBox = box;
        return;
    }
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
    if (version < 2)
        m_storage.setInt(versionKey, 2);
}

void PuzzleController::saveAllData()
{
    QStringList history;
    history.reserve(m_history.size());
    for (const QList<PiecePtr>& entry : m_history)
        history.append(QLatin1Char('[') + pieceTexts(entry).join(QLatin1Char(',')) + QLatin1Char(']'));
    const QString toyBoxKey = key(StorageKeys::toyBoxData);
    const QStringList toyBox = pieceTexts(m_toyBox);
    // The atelier rereads the toy box whenever it is announced, so only a change is announced.
    const bool toyBoxChanged = m_storage.read<QStringList>(toyBoxKey) != toyBox;
    {
        StorageService::Transaction tx(m_storage);
        m_storage.setStringListText(key(StorageKeys::currentCanvas), pieceListText(m_pieces));
        m_storage.setStringList(toyBoxKey, toyBox);
        m_storage.setStringList(key(StorageKeys::historyData), history);
        m_storage.setInt(key(StorageKeys::schemaVersion), 2);
    }
    if (toyBoxChanged)
        m_storage.announce({toyBoxKey}, this);
}

void PuzzleController::syncData()
{
    _loadLibraryAndFolders();
    readToyBox(true);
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
    bool reread = false;
    // The atelier saved its copy of the toy box: take it over so that ours never overwrites it.
    if (keys.contains(key(StorageKeys::toyBoxData))) {
        readToyBox(false);
        reread = true;
    }
    // The sidebar and the gacha follow the library at once; the atelier announces every save, so
    // only a changed text is read again.
    if ((keys.contains(key(StorageKeys::materialData)) || keys.contains(key(StorageKeys::worksData))) &&
        libraryTextsChanged()) {
        _loadLibraryAndFolders();
        reread = true;
    }
    if (reread)
        emit changed();
}

bool PuzzleController::libraryTextsChanged() const
{
    return m_storage.read<QString>(key(StorageKeys::materialData)).value_or(QString()) != m_materialText ||
           m_storage.read<QString>(key(StorageKeys::worksData)).value_or(QString()) != m_worksText;
}

void PuzzleController::commit()
{
    saveAllData();
    emit changed();
}
