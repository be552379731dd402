#include "core/controllers/puzzle_controller.h"

#include "core/data/prompt_data.h"
#include "core/utils/material_import.h"

#include <algorithm>
#include <unordered_map>

// Editing the canvas: selection, locks, reordering, batch operations, the gacha, tags and works.

namespace {
PiecePtr newPiece(const QString& id, const QString& name, const QString& spell, quint32 color)
{
    return makePiece({id, name, spell, color, false, 0, QStringLiteral("A"), Clock::LocalTime::now()});
}

} // namespace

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

void PuzzleController::setSelection(const QSet<QString>& ids)
{
    QSet<QString> kept;
    for (const PiecePtr& p : m_pieces)
        if (ids.contains(p->id))
            kept.insert(p->id);
    if (kept == m_selectedIds)
        return;
    m_selectedIds = std::move(kept);
    emit changed();
}

void PuzzleController::selectAll()
{
    QSet<QString> all;
    for (const PiecePtr& p : m_pieces)
        all.insert(p->id);
    setSelection(all);
}

void PuzzleController::clearSelection()
{
    if (m_selectedIds.isEmpty())
        return;
    m_selectedIds.clear();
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

bool PuzzleController::removeFromToyBox(const PiecePtr& piece)
{
    const qsizetype index = m_toyBox.indexOf(piece);
    if (!piece || index < 0)
        return false;
    m_toyBox.removeAt(index);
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
    const bool skip = m_storage.read<bool>(StorageKeys::name(StorageKeys::skipDeleteConfirm)).value_or(false);
    if (!skip)
        return std::nullopt;
    executeAllClear();
    return QStringLiteral("キャンバスを浄化しました");
}

QString PuzzleController::_confirmAllClear(bool skipConfirmationNextTime)
{
    if (skipConfirmationNextTime)
        m_storage.setBool(StorageKeys::name(StorageKeys::skipDeleteConfirm), true);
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
    if (needed > 0 && !m_gachaPool.empty()) {
        // Fisher–Yates from the front, stopped once the places that are used are drawn: each of
        // them is as uniformly random as after shuffling the whole library. The pool itself stays
        // as built; only the places a swap touched are remembered, so a roll costs what it draws.
        const size_t size = m_gachaPool.size();
        const size_t taken = std::min(size_t(needed), size);
        std::unordered_map<size_t, size_t> swapped;
        auto at = [&](size_t place) {
            const auto it = swapped.find(place);
            return it == swapped.end() ? place : it->second;
        };
        std::vector<size_t> drawn;
        drawn.reserve(taken);
        for (size_t i = 0; i < taken; ++i) {
            std::uniform_int_distribution<size_t> pick(i, size - 1);
            const size_t j = pick(m_random);
            const size_t atI = at(i);
            drawn.push_back(at(j));
            swapped[j] = atI;
        }
        const QString stamp = Clock::microsText();
        for (size_t i = 0; i < taken; ++i) {
            const GachaEntry& entry = m_gachaPool[drawn[i]];
            const Json* l = json::present(*entry.item, "l");
            const Json* v = json::present(*entry.item, "v");
            // An item without a label or spell still makes a piece, with empty texts.
            m_pieces.append(newPiece(QStringLiteral("gacha_%1_%2").arg(stamp).arg(i), l ? json::toText(*l) : QString(),
                                     v ? json::toText(*v) : QString(), entry.color));
        }
    }
    commit();
}

void PuzzleController::libraryReplaced()
{
    ++m_libraryRevision;
    // Every material the gacha may draw, in library order; the copy does not change until replaced.
    m_gachaPool.clear();
    for (const Json& category : m_categories) {
        const Json* c = json::present(category, "color");
        const quint32 color = (c && json::isInteger(*c)) ? quint32(json::toInteger(*c)) : kGreyColor;
        const Json* items = json::present(category, "items");
        if (!items || !items->is_array())
            continue;
        for (const Json& item : *items)
            if (item.is_object())
                m_gachaPool.push_back({&item, color});
    }
    m_knownSpells.clear();
    m_knownSpellsBuilt = false;
}

void PuzzleController::buildKnownSpells() const
{
    m_knownSpellsBuilt = true;
    // The same members and the same text conversion as a scan of the copies would compare.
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
    if (!m_knownSpellsBuilt)
        buildKnownSpells();
    if (m_knownSpells.contains(trimmed.toStdString()))
        return true;
    return std::any_of(m_toyBox.begin(), m_toyBox.end(), [&](const PiecePtr& p) { return p->spell == trimmed; });
}

PiecePtr PuzzleController::pieceOfItsOwn(const PiecePtr& piece) const
{
    // A toy box chip hands over its own piece on every drop, and a piece with an identifier that
    // is already on the canvas would be selected, locked and moved together with the other one.
    const bool shared = m_toyBox.contains(piece) || m_pieces.contains(piece);
    if (!shared && !findById(piece->id))
        return piece;
    const QString stamp = QStringLiteral("drag_") + Clock::microsText();
    QString id = stamp;
    for (int n = 1; findById(id); ++n)
        id = stamp + QLatin1Char('_') + QString::number(n);
    PromptPiece copy = *piece;
    copy.id = id;
    return makePiece(std::move(copy));
}

void PuzzleController::addTag(const PiecePtr& dropped, std::optional<int> position)
{
    if (!dropped)
        return;
    const PiecePtr piece = pieceOfItsOwn(dropped);
    const bool inToyBox =
        std::any_of(m_toyBox.begin(), m_toyBox.end(), [&](const PiecePtr& p) { return p->spell == piece->spell; });
    if (!_checkIsKnown(piece->spell) && !inToyBox)
        m_toyBox.append(
            newPiece(QStringLiteral("auto_") + Clock::microsText(), piece->name, piece->spell, kCaptureColor));
    if (position)
        m_pieces.insert(std::clamp<qsizetype>(*position, 0, m_pieces.size()), piece);
    else
        m_pieces.append(piece);
    commit();
}

void PuzzleController::addPieces(const QList<PiecePtr>& pieces)
{
    if (pieces.isEmpty())
        return;
    m_pieces.append(pieces);
    commit();
}

void PuzzleController::expandWorkWithCapture(const Json& work)
{
    const Json* spell = json::present(work, "v");
    if (!spell)
        spell = json::present(work, "spell");
    const QString text = spell ? json::toText(*spell) : QString();

    // Each part takes the label and colour of the library item it names, so that a saved work
    // comes back as the pieces it was made of; only unknown parts show their spell.
    MaterialImport::Library library;
    library.addRegistered(m_categories);
    library.addWorks(m_workFolders);
    library.addToyBox(m_toyBox);

    QList<PiecePtr> canvas;
    const QString stamp = Clock::microsText();
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        const MaterialImport::Known* known = library.find(part);
        const QString name = known && !known->label.trimmed().isEmpty() ? known->label : part;
        quint32 color = kWorkColor;
        if (known && known->color != 0)
            color = known->color;
        else if (known && known->source == MaterialImport::Known::Source::Material)
            color = kGreyColor; // a category without a colour, as in the gacha
        canvas.append(newPiece(QStringLiteral("work_%1_%2").arg(stamp).arg(canvas.size()), name, part, color));
        const bool inToyBox =
            std::any_of(m_toyBox.begin(), m_toyBox.end(), [&](const PiecePtr& p) { return p->spell == part; });
        if (!_checkIsKnown(part) && !inToyBox)
            m_toyBox.append(newPiece(QStringLiteral("auto_cap_%1_%2").arg(Clock::microsText()).arg(qHash(part, 0)),
                                     part, part, kCaptureColor));
    }
    m_pieces = canvas;
    commit();
}
