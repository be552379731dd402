#include "core/controllers/puzzle_controller.h"

#include "core/data/prompt_data.h"
#include "core/data/prompt_library.h"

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

PiecePtr newPiece(const QString& id, const QString& name, const QString& spell, quint32 color)
{
    return makePiece({id, name, spell, color, false, 0, QStringLiteral("A"), Clock::LocalTime::now()});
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
    const QString text = m_storage.read<QString>(QStringLiteral("global_settings_data")).value_or(QString());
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
    m_cartridgeId = m_storage.read<QString>(QStringLiteral("current_cartridge_id")).value_or(QStringLiteral("A"));
    _initMigration();
    _loadAllData();
}

void PuzzleController::switchCartridge(const QString& id)
{
    if (id == m_cartridgeId)
        return;
    saveAllData();
    m_storage.setString(QStringLiteral("current_cartridge_id"), id);
    m_cartridgeId = id;
    _loadAllData();
}

void PuzzleController::updateCartridgeName(const QString& id, const QString& name)
{
    m_globalSettings.setName(id, name);
    m_storage.setString(QStringLiteral("global_settings_data"), json::dumpQ(m_globalSettings.toJson()));
    emit changed();
}

QString PuzzleController::currentCartridgeName() const
{
    return m_globalSettings.nameOf(m_cartridgeId).value_or(QStringLiteral("未定"));
}

// ---- loading and saving ----

void PuzzleController::_loadAllData()
{
    const QString p = prefix();
    _loadLibraryAndFolders();

    m_pieces.clear();
    if (const auto canvas = m_storage.read<QStringList>(p + "current_canvas")) {
        // An entry that cannot be read is skipped; the rest of the canvas is kept.
        for (const QString& text : *canvas)
            if (PiecePtr piece = readPieceText(text))
                m_pieces.append(piece);
    }

    readToyBox(false);

    m_history.clear();
    if (const auto history = m_storage.read<QStringList>(p + "history_data")) {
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
    const bool useDefaults = m_storage.read<bool>("use_default_" + m_cartridgeId).value_or(true);
    const bool seedA = useDefaults && m_cartridgeId == QLatin1String("A");

    if (auto materials = readRecordText(m_storage, prefix() + "material_data")) {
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
    if (auto works = readRecordText(m_storage, prefix() + "atelier_works_data")) {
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
    if (auto works = readRecordText(m_storage, prefix() + "atelier_works_data"); works && arrayOfObjects(*works)) {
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
    const QString key = prefix() + "atelier_works_data";
    m_storage.setString(key, json::dumpQ(folders));
    m_workFolders = std::move(folders);
    libraryReplaced();
    m_storage.announce({key}, this);
    emit changed();
    return {WorkSaveResult::Saved, nameAt(position)};
}

void PuzzleController::readToyBox(bool keepWhenUnreadable)
{
    const std::optional<StoredValue> value = m_storage.get(prefix() + "toybox_data");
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
    const QString key = prefix() + "schema_version";
    const qint64 version = m_storage.read<qint64>(key).value_or(1);
    if (version < 2)
        m_storage.setInt(key, 2);
}

void PuzzleController::saveAllData()
{
    const QString p = prefix();
    QStringList history;
    history.reserve(m_history.size());
    for (const QList<PiecePtr>& entry : m_history)
        history.append(QLatin1Char('[') + pieceTexts(entry).join(QLatin1Char(',')) + QLatin1Char(']'));
    const QString toyBoxKey = p + "toybox_data";
    const QStringList toyBox = pieceTexts(m_toyBox);
    // The atelier rereads the toy box whenever it is announced, so only a change is announced.
    const bool toyBoxChanged = m_storage.read<QStringList>(toyBoxKey) != toyBox;
    {
        StorageService::Transaction tx(m_storage);
        m_storage.setStringListText(p + "current_canvas", pieceListText(m_pieces));
        m_storage.setStringList(toyBoxKey, toyBox);
        m_storage.setStringList(p + "history_data", history);
        m_storage.setInt(p + "schema_version", 2);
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
    // The atelier saved its copy of the toy box: take it over so that ours never overwrites it.
    if (writer == this || !keys.contains(prefix() + "toybox_data"))
        return;
    readToyBox(false);
    emit changed();
}

void PuzzleController::commit()
{
    saveAllData();
    emit changed();
}

// ---- editing ----

PiecePtr PuzzleController::findById(const QString& id) const
{
    for (const PiecePtr& p : m_pieces)
        if (p->id == id)
            return p;
    return nullptr;
}

QList<PiecePtr> PuzzleController::movingGroup(const PiecePtr& dragged) const
{
    if (!m_selectedIds.contains(dragged->id))
        return {dragged};
    QList<PiecePtr> group;
    for (const PiecePtr& p : m_pieces)
        if (m_selectedIds.contains(p->id))
            group.append(p);
    return group;
}

void PuzzleController::removeGroup(const QList<PiecePtr>& group)
{
    for (const PiecePtr& member : group) {
        const qsizetype at = m_pieces.indexOf(member);
        if (at >= 0)
            m_pieces.removeAt(at);
    }
}

void PuzzleController::toggleSelection(const QString& id)
{
    if (!m_selectedIds.remove(id))
        m_selectedIds.insert(id);
    emit changed();
}

void PuzzleController::toggleLock(const PiecePtr& piece)
{
    const qsizetype at = m_pieces.indexOf(piece);
    if (at < 0)
        return;
    m_pieces[at] = makePiece(piece->copyWith(!piece->isLocked));
    commit();
}

void PuzzleController::setDragging(const QString& id, bool dragging)
{
    if (!dragging)
        m_draggingIds.clear();
    else if (m_selectedIds.contains(id))
        m_draggingIds.unite(m_selectedIds);
    else
        m_draggingIds.insert(id);
    emit changed();
}

void PuzzleController::deleteTag(int index)
{
    if (index < 0 || index >= m_pieces.size())
        return;
    m_pieces.removeAt(index);
    commit();
}

void PuzzleController::moveToEnd(const QString& draggedId)
{
    const PiecePtr dragged = findById(draggedId);
    if (!dragged)
        return;
    const QList<PiecePtr> group = movingGroup(dragged);
    removeGroup(group);
    m_pieces.append(group);
    m_selectedIds.clear();
    commit();
}

void PuzzleController::handleMultiReorder(const QString& targetId, const QString& draggedId)
{
    if (targetId == draggedId)
        return;
    const PiecePtr dragged = findById(draggedId);
    if (!dragged)
        return;
    const QList<PiecePtr> group = movingGroup(dragged);
    PiecePtr target = findById(targetId);
    if (!target)
        target = dragged;
    if (group.contains(target))
        return;
    removeGroup(group);
    const qsizetype at = m_pieces.indexOf(target);
    if (at < 0)
        m_pieces.append(group);
    else
        for (qsizetype i = 0; i < group.size(); ++i)
            m_pieces.insert(at + 1 + i, group[i]);
    m_selectedIds.clear();
    commit();
}

void PuzzleController::handleMultiReorderAtZero(const QString& draggedId)
{
    const PiecePtr dragged = findById(draggedId);
    if (!dragged)
        return;
    const QList<PiecePtr> group = movingGroup(dragged);
    removeGroup(group);
    for (qsizetype i = 0; i < group.size(); ++i)
        m_pieces.insert(i, group[i]);
    m_selectedIds.clear();
    commit();
}

bool PuzzleController::dropIntoToyBox(const PiecePtr& piece)
{
    if (!piece ||
        std::any_of(m_toyBox.begin(), m_toyBox.end(), [&](const PiecePtr& p) { return p->spell == piece->spell; }))
        return false;
    m_toyBox.append(piece);
    commit();
    return true;
}

QString PuzzleController::_handleBatchLock()
{
    QList<PiecePtr> selected;
    for (const PiecePtr& p : m_pieces)
        if (m_selectedIds.contains(p->id))
            selected.append(p);
    if (selected.isEmpty())
        return {};
    const bool unlock = std::any_of(selected.begin(), selected.end(), [](const PiecePtr& p) { return p->isLocked; });
    for (const PiecePtr& p : selected)
        p->isLocked = !unlock;
    m_selectedIds.clear();
    commit();
    return unlock ? QStringLiteral("選択アイテムを解除しました") : QStringLiteral("選択アイテムをロックしました");
}

QString PuzzleController::_handleBatchDelete()
{
    QSet<QString> doomed;
    for (const PiecePtr& p : m_pieces)
        if (m_selectedIds.contains(p->id) && !p->isLocked)
            doomed.insert(p->id);
    if (doomed.isEmpty())
        return QStringLiteral("ロックされたピースは消去できません");
    m_pieces.removeIf([&](const PiecePtr& p) { return doomed.contains(p->id); });
    m_selectedIds.clear();
    commit();
    return QStringLiteral("選択アイテムを消去しました");
}

std::optional<QString> PuzzleController::_handleAllClear()
{
    const bool skip = m_storage.read<bool>(QStringLiteral("skip_delete_confirm")).value_or(false);
    if (!skip)
        return std::nullopt;
    executeAllClear();
    return QStringLiteral("キャンバスを浄化しました");
}

QString PuzzleController::_confirmAllClear(bool skipConfirmationNextTime)
{
    if (skipConfirmationNextTime)
        m_storage.setBool(QStringLiteral("skip_delete_confirm"), true);
    executeAllClear();
    return QStringLiteral("キャンバスを浄化しました");
}

// ---- gacha, tags, works ----

void PuzzleController::updateGachaCount(double value)
{
    m_gachaCount = value;
    emit changed();
}

void PuzzleController::rollGacha()
{
    m_pieces.removeIf([](const PiecePtr& p) { return !p->isLocked; });
    const qint64 needed = qint64(m_gachaCount) - m_pieces.size();
    if (needed > 0) {
        struct Entry {
            const Json* item;
            quint32 color;
        };
        std::vector<Entry> pool;
        for (const Json& category : m_categories) {
            const Json* c = json::present(category, "color");
            const quint32 color = (c && json::isInteger(*c)) ? quint32(json::toInteger(*c)) : kGreyColor;
            const Json* items = json::present(category, "items");
            if (!items || !items->is_array())
                continue;
            for (const Json& item : *items)
                if (item.is_object())
                    pool.push_back({&item, color});
        }
        if (!pool.empty()) {
            // Fisher–Yates from the front, stopped once the places that are used are drawn: each
            // of them is as uniformly random as after shuffling the whole library.
            const size_t taken = std::min(size_t(needed), pool.size());
            for (size_t i = 0; i < taken; ++i) {
                std::uniform_int_distribution<size_t> pick(i, pool.size() - 1);
                std::swap(pool[i], pool[pick(m_random)]);
            }
            const QString stamp = Clock::microsText();
            for (size_t i = 0; i < taken; ++i) {
                const Json* l = json::present(*pool[i].item, "l");
                const Json* v = json::present(*pool[i].item, "v");
                // An item without a label or spell still makes a piece, with empty texts.
                m_pieces.append(newPiece(QStringLiteral("gacha_%1_%2").arg(stamp).arg(i),
                                         l ? json::toText(*l) : QString(), v ? json::toText(*v) : QString(),
                                         pool[i].color));
            }
        }
    }
    commit();
}

void PuzzleController::libraryReplaced()
{
    ++m_libraryRevision;
    // The same members and the same text conversion as a scan of the copies would compare.
    m_knownSpells.clear();
    auto add = [&](const Json* member) {
        if (!member || member->is_null())
            return;
        m_knownSpells.insert(member->is_string() ? member->get<std::string>() : json::toText(*member).toStdString());
    };
    for (const Json& category : m_categories) {
        const Json* items = json::find(category, "items");
        if (items && items->is_array())
            for (const Json& item : *items)
                add(json::find(item, "v"));
    }
    for (const Json& folder : m_workFolders) {
        const Json* items = json::find(folder, "items");
        if (items && items->is_array())
            for (const Json& item : *items) {
                const Json* v = json::find(item, "v");
                add(v ? v : json::find(item, "spell"));
            }
    }
}

bool PuzzleController::_checkIsKnown(const QString& spell) const
{
    const QString trimmed = spell.trimmed();
    if (trimmed.isEmpty())
        return true;
    if (m_knownSpells.contains(trimmed.toStdString()))
        return true;
    return std::any_of(m_toyBox.begin(), m_toyBox.end(), [&](const PiecePtr& p) { return p->spell == trimmed; });
}

void PuzzleController::addTag(const PiecePtr& piece)
{
    if (!piece)
        return;
    const bool inToyBox =
        std::any_of(m_toyBox.begin(), m_toyBox.end(), [&](const PiecePtr& p) { return p->spell == piece->spell; });
    if (!_checkIsKnown(piece->spell) && !inToyBox)
        m_toyBox.append(newPiece("auto_" + Clock::microsText(), piece->name, piece->spell, kCaptureColor));
    m_pieces.append(piece);
    commit();
}

void PuzzleController::expandWorkWithCapture(const Json& work)
{
    const Json* spell = json::present(work, "v");
    if (!spell)
        spell = json::present(work, "spell");
    const QString text = spell ? json::toText(*spell) : QString();

    QList<PiecePtr> canvas;
    const QString stamp = Clock::microsText();
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        canvas.append(newPiece(QStringLiteral("work_%1_%2").arg(stamp).arg(canvas.size()), part, part, kWorkColor));
        const bool inToyBox =
            std::any_of(m_toyBox.begin(), m_toyBox.end(), [&](const PiecePtr& p) { return p->spell == part; });
        if (!_checkIsKnown(part) && !inToyBox)
            m_toyBox.append(newPiece(QStringLiteral("auto_cap_%1_%2").arg(Clock::microsText()).arg(qHash(part, 0)),
                                     part, part, kCaptureColor));
    }
    m_pieces = canvas;
    commit();
}
