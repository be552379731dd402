/*
 * Implements the canvas edits of PuzzleController over m_pieces, where both lanes share one list
 * and are told apart by each piece's negative flag. Selection and drag changes only update their
 * id sets and emit changed(). Every edit of pieces or the toy box opens a CanvasStep before
 * touching them and ends with commit(), so a step sees the state from before the edit. Moves take
 * the dragged piece together with the selection it belongs to, and then empty the selection. The
 * gacha draws from m_gachaPool, which libraryReplaced rebuilds. The gacha, drops and work
 * expansion call finishMaterialsParse first, because they need the materials copy.
 */
#include "core/controllers/puzzle_controller.h"

#include "core/controllers/canvas_undo.h"
#include "core/controllers/library_rules.h"
#include "core/data/prompt_data.h"
#include "core/utils/material_import.h"
#include "core/utils/prompt_weight.h"

#include <algorithm>
#include <unordered_map>

// Editing the canvas: selection, locks, reordering, batch operations, the gacha, tags and works.

namespace {
// Builds a fresh piece from the given identifier, label, spell and colour, stamped with the local
// time; the remaining fields take the fixed values written here.
PiecePtr newPiece(const QString& id, const QString& name, const QString& spell, quint32 color)
{
    return makePiece({id, name, spell, color, false, 0, QStringLiteral("A"), Clock::LocalTime::now()});
}

} // namespace

// ---- editing ----

PiecePtr PuzzleController::findById(const QString& id) const
{
    // Searches the canvas only, never the toy box, and returns the first piece with that
    // identifier.
    for (const PiecePtr& p : m_pieces)
        if (p->id == id)
            return p;
    return nullptr;
}

// A dragged piece outside the selection moves alone. Otherwise every selected piece moves, in
// canvas order rather than selection order; selected identifiers that are not on the canvas add
// nothing.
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
    // Each member is removed at the first place it is found, and members no longer on the canvas
    // are skipped, so the same group can be removed safely after a partial change.
    for (const PiecePtr& member : group) {
        const qsizetype at = m_pieces.indexOf(member);
        if (at >= 0)
            m_pieces.removeAt(at);
    }
}

void PuzzleController::toggleSelection(const QString& id)
{
    // QSet::remove reports whether the id was present, so one look-up both removes and decides
    // whether to insert. The id is not checked against the canvas.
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
    // Emits only on a real change, so views are not rebuilt for a no-op selection.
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
    const CanvasStep step(*this, piece->isLocked ? QStringLiteral("ロック解除") : QStringLiteral("ロック"));
    // Puts an edited copy at the same index instead of changing the shared piece in place.
    m_pieces[at] = makePiece(piece->copyWith(!piece->isLocked));
    commit();
}

void PuzzleController::setDragging(const QString& id, bool dragging)
{
    // Ending any drag clears every dragging id at once, not just this one. Starting a drag on a
    // selected piece marks the whole selection.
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
    // `index` counts places in the whole canvas list, across both lanes, not places within one
    // lane.
    if (index < 0 || index >= m_pieces.size())
        return;
    const CanvasStep step(*this, QStringLiteral("ピースを消去"));
    m_pieces.removeAt(index);
    commit();
}

void PuzzleController::moveToEnd(const QString& draggedId)
{
    const CanvasStep step(*this, QStringLiteral("並べ替え"));
    const PiecePtr dragged = findById(draggedId);
    if (!dragged)
        return;
    const QList<PiecePtr> group = movingGroup(dragged);
    removeGroup(group);
    m_pieces.append(group);
    m_selectedIds.clear();
    commit();
}

// Example: pieces [A,B,C,D] with {A,C} selected, and A dropped on D. Removing the group leaves
// [B,D], D sits at 1, and the group goes in after it, giving [B,D,A,C].
void PuzzleController::handleMultiReorder(const QString& targetId, const QString& draggedId)
{
    if (targetId == draggedId)
        return;
    const PiecePtr dragged = findById(draggedId);
    if (!dragged)
        return;
    const QList<PiecePtr> group = movingGroup(dragged);
    PiecePtr target = findById(targetId);
    // When the target is not on the canvas, it falls back to the dragged piece, which is always in
    // its group, so the check below turns the call into a no-op.
    if (!target)
        target = dragged;
    if (group.contains(target))
        return;
    const CanvasStep step(*this, QStringLiteral("並べ替え"));
    removeGroup(group);
    // The target's index is taken after the group is removed, because removal shifts the places
    // after it.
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
    const CanvasStep step(*this, QStringLiteral("並べ替え"));
    const PiecePtr dragged = findById(draggedId);
    if (!dragged)
        return;
    const QList<PiecePtr> group = movingGroup(dragged);
    removeGroup(group);
    // The group goes to the very front of the whole list, whatever lane its pieces are in.
    for (qsizetype i = 0; i < group.size(); ++i)
        m_pieces.insert(i, group[i]);
    m_selectedIds.clear();
    commit();
}

// Returns the list index of the `position`-th piece of the lane, or the list size when the lane
// has no such place. For example, with [P0,N0,P1] and the positive lane, position 1 gives 2 and
// position 2 gives 3, the end.
qsizetype PuzzleController::canvasIndex(bool negative, qsizetype position) const
{
    qsizetype seen = 0;
    for (qsizetype i = 0; i < m_pieces.size(); ++i)
        if (m_pieces[i]->isNegative == negative && seen++ == position)
            return i;
    return m_pieces.size();
}

bool PuzzleController::replacePiece(const QString& id, PromptPiece edited)
{
    const PiecePtr piece = findById(id);
    if (!piece)
        return false;
    m_pieces[m_pieces.indexOf(piece)] = makePiece(std::move(edited));
    return true;
}

bool PuzzleController::stepWeight(const QSet<QString>& ids, double delta)
{
    // The step is opened even when nothing ends up changing; commit runs only when some spell was
    // rewritten.
    const CanvasStep step(*this, QStringLiteral("重みを変更"));
    bool any = false;
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        if (!ids.contains(m_pieces[i]->id))
            continue;
        const QString spell = PromptWeight::stepped(m_pieces[i]->spell, delta);
        // A spell that reads as plain text gets its weight from the text as a whole.
        if (spell == m_pieces[i]->spell || m_pieces[i]->spell.trimmed().isEmpty())
            continue;
        PromptPiece edited = *m_pieces[i];
        edited.spell = spell;
        m_pieces[i] = makePiece(std::move(edited));
        any = true;
    }
    if (any)
        commit();
    return any;
}

bool PuzzleController::setWeight(const QString& id, double weight)
{
    const PiecePtr piece = findById(id);
    if (!piece || piece->spell.trimmed().isEmpty())
        return false;
    // Strips any existing weight through parse(...).text and writes the spell back with the new
    // weight. A result equal to the old spell returns false before any step is opened.
    const QString spell = PromptWeight::format(PromptWeight::parse(piece->spell).text, weight);
    if (spell == piece->spell)
        return false;
    const CanvasStep step(*this, QStringLiteral("重みを変更"));
    PromptPiece edited = *piece;
    edited.spell = spell;
    replacePiece(id, std::move(edited));
    commit();
    return true;
}

bool PuzzleController::editPiece(const QString& id, const QString& name, const QString& spell)
{
    const PiecePtr piece = findById(id);
    // The name may be empty; only a spell that is blank after trimming is refused.
    if (!piece || spell.trimmed().isEmpty() || (piece->name == name && piece->spell == spell))
        return false;
    const CanvasStep step(*this, QStringLiteral("ピースを編集"));
    PromptPiece edited = *piece;
    edited.name = name;
    edited.spell = spell;
    replacePiece(id, std::move(edited));
    commit();
    return true;
}

void PuzzleController::moveToLane(const QString& draggedId, bool negative, LanePlace place, const QString& targetId)
{
    const PiecePtr dragged = findById(draggedId);
    if (!dragged)
        return;
    const QList<PiecePtr> group = movingGroup(dragged);
    PiecePtr target = place == LanePlace::after ? findById(targetId) : nullptr;
    // An "after" drop needs a target that is on the canvas, outside the moving group, and already
    // in the destination lane; any other target leaves everything as it was.
    if (place == LanePlace::after && (!target || group.contains(target) || target->isNegative != negative))
        return;
    const CanvasStep step(*this, negative ? QStringLiteral("ネガティブへ移動") : QStringLiteral("ポジティブへ移動"));
    removeGroup(group);
    QList<PiecePtr> moved;
    for (const PiecePtr& p : group) {
        // Pieces already in the destination lane keep their object, and only those crossing lanes
        // are replaced by copies with the flag changed.
        if (p->isNegative == negative) {
            moved.append(p);
            continue;
        }
        PromptPiece copy = *p;
        copy.isNegative = negative;
        moved.append(makePiece(std::move(copy)));
    }
    // Places are computed after the group was removed. "start" goes before the lane's first piece,
    // or to the end when the lane is empty. "end" goes to the end of the whole list.
    qsizetype at = m_pieces.size();
    if (place == LanePlace::start)
        at = canvasIndex(negative, 0);
    else if (place == LanePlace::after)
        at = m_pieces.indexOf(target) + 1;
    for (qsizetype i = 0; i < moved.size(); ++i)
        m_pieces.insert(at + i, moved[i]);
    m_selectedIds.clear();
    commit();
}

bool PuzzleController::dropIntoToyBox(const PiecePtr& piece)
{
    // Duplicates are judged by exact spell text, so a weighted and an unweighted form of one spell
    // can both be parked. The object itself is parked; pieceOfItsOwn copies it when it is dropped
    // back onto the canvas.
    if (!piece ||
        std::any_of(m_toyBox.begin(), m_toyBox.end(), [&](const PiecePtr& p) { return p->spell == piece->spell; }))
        return false;
    const CanvasStep step(*this, QStringLiteral("おもちゃ箱へ入れる"));
    m_toyBox.append(piece);
    commit();
    return true;
}

bool PuzzleController::removeFromToyBox(const PiecePtr& piece)
{
    const qsizetype index = m_toyBox.indexOf(piece);
    if (!piece || index < 0)
        return false;
    const CanvasStep step(*this, QStringLiteral("おもちゃ箱から出す"));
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
    // If any selected piece is locked, the whole selection is unlocked; only when none is locked
    // does it all get locked. For example, three selected pieces with one locked become three
    // unlocked ones.
    const bool unlock = std::any_of(selected.begin(), selected.end(), [](const PiecePtr& p) { return p->isLocked; });
    const CanvasStep step(*this, unlock ? QStringLiteral("一括解除") : QStringLiteral("一括ロック"));
    // Changes the flag on the shared piece objects themselves, rather than replacing them with
    // copies as toggleLock does.
    for (const PiecePtr& p : selected)
        p->isLocked = !unlock;
    m_selectedIds.clear();
    commit();
    return unlock ? QStringLiteral("選択アイテムを解除しました") : QStringLiteral("選択アイテムをロックしました");
}

QString PuzzleController::_handleBatchDelete()
{
    // Locked pieces in the selection survive. The locked-piece notice is returned whenever no
    // unlocked piece is selected, an empty selection included.
    QSet<QString> doomed;
    for (const PiecePtr& p : m_pieces)
        if (m_selectedIds.contains(p->id) && !p->isLocked)
            doomed.insert(p->id);
    if (doomed.isEmpty())
        return QStringLiteral("ロックされたピースは消去できません");
    const CanvasStep step(*this, QStringLiteral("一括消去"));
    m_pieces.removeIf([&](const PiecePtr& p) { return doomed.contains(p->id); });
    m_selectedIds.clear();
    commit();
    return QStringLiteral("選択アイテムを消去しました");
}

std::optional<QString> PuzzleController::_handleAllClear()
{
    // A flag that has never been stored reads as false, so the screen asks for confirmation.
    const bool skip = m_storage.read<bool>(StorageKeys::name(StorageKeys::skipDeleteConfirm)).value_or(false);
    if (!skip)
        return std::nullopt;
    const CanvasStep step(*this, QStringLiteral("全消去"), CanvasStep::Destructive,
                          QStringLiteral("キャンバスを浄化しました"));
    executeAllClear();
    return QStringLiteral("キャンバスを浄化しました");
}

QString PuzzleController::_confirmAllClear(bool skipConfirmationNextTime)
{
    // Only ever sets the flag; declining the option leaves an earlier true value in place.
    if (skipConfirmationNextTime)
        m_storage.setBool(StorageKeys::name(StorageKeys::skipDeleteConfirm), true);
    const CanvasStep step(*this, QStringLiteral("全消去"), CanvasStep::Destructive,
                          QStringLiteral("キャンバスを浄化しました"));
    executeAllClear();
    return QStringLiteral("キャンバスを浄化しました");
}

// ---- gacha, tags, works ----

void PuzzleController::updateGachaCount(double value)
{
    // Stored as given; rollGacha truncates it to a whole count.
    m_gachaCount = value;
    emit changed();
}

void PuzzleController::rollGacha()
{
    finishMaterialsParse();
    const CanvasStep step(*this, QStringLiteral("回す"), CanvasStep::Destructive, QStringLiteral("ガチャを回しました"));
    // The roll fills the positive lane; the negative lane is left as the user made it.
    m_pieces.removeIf([](const PiecePtr& p) { return !p->isLocked && !p->isNegative; });
    const qint64 kept =
        std::count_if(m_pieces.begin(), m_pieces.end(), [](const PiecePtr& p) { return !p->isNegative; });
    // Locked positive pieces count toward the total. For example, with a count of 6 and 2 locked
    // positive pieces, 4 are drawn; when the locked ones reach the count, nothing is drawn.
    const qint64 needed = qint64(m_gachaCount) - kept;
    if (needed > 0 && !m_gachaPool.empty()) {
        // Fisher–Yates from the front, stopped once the places that are used are drawn: each of
        // them is as uniformly random as after shuffling the whole library. The pool itself stays
        // as built; only the places a swap touched are remembered, so a roll costs what it draws.
        const size_t size = m_gachaPool.size();
        const size_t taken = std::min(size_t(needed), size);
        // Holds only the places that a swap has changed; every other place still holds its own
        // index.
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
            // Only place j needs its new content, because later draws pick from i+1 upward and
            // never read place i again. Example with a pool of 5: i=0 draws j=3, giving drawn=[3]
            // and swapped{3:0}; i=1 draws j=3 again, giving drawn=[3,0].
            swapped[j] = atI;
        }
        // One stamp per roll; the draw's index keeps each identifier distinct within it.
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
    // The pool holds pointers into the items of m_categories, so it must be rebuilt here every
    // time that copy is replaced.
    ++m_libraryRevision;
    // Every material the gacha may draw (positive categories only), in library order; the copy
    // does not change until replaced.
    m_gachaPool.clear();
    for (const Json& category : m_categories) {
        if (library::isNegativeCategory(category))
            continue;
        const Json* c = json::present(category, "color");
        // A missing or non-integer category colour falls back to grey.
        const quint32 color = (c && json::isInteger(*c)) ? quint32(json::toInteger(*c)) : kGreyColor;
        const Json* items = json::present(category, "items");
        if (!items || !items->is_array())
            continue;
        for (const Json& item : *items)
            if (item.is_object())
                m_gachaPool.push_back({&item, color});
    }
    // What the replaced categories lend to drops and expansions is built in the idle time after.
    m_lookupBuilder->start();
}

bool PuzzleController::_checkIsKnown(const QString& spell) const
{
    const QString trimmed = spell.trimmed();
    // An empty spell counts as known, so it is never captured into the toy box.
    if (trimmed.isEmpty())
        return true;
    // A weighted spell counts as the material it weights.
    const QString plain = PromptWeight::unweighted(trimmed);
    if (m_lookup.knows(trimmed.toStdString(), m_categories, m_workFolders) ||
        (plain != trimmed && m_lookup.knows(plain.toStdString(), m_categories, m_workFolders)))
        return true;
    // Toy box spells are compared exactly, and each one may match either the trimmed or the
    // unweighted form.
    return std::any_of(m_toyBox.begin(), m_toyBox.end(),
                       [&](const PiecePtr& p) { return p->spell == trimmed || p->spell == plain; });
}

PiecePtr PuzzleController::pieceOfItsOwn(const PiecePtr& piece) const
{
    // A toy box chip hands over its own piece on every drop, and a piece with an identifier that
    // is already on the canvas would be selected, locked and moved together with the other one.
    const bool shared = m_toyBox.contains(piece) || m_pieces.contains(piece);
    if (!shared && !findById(piece->id))
        return piece;
    // Candidate identifiers are drag_<stamp>, then drag_<stamp>_1, drag_<stamp>_2 and so on, until
    // none of them is on the canvas.
    const QString stamp = QStringLiteral("drag_") + Clock::microsText();
    QString id = stamp;
    for (int n = 1; findById(id); ++n)
        id = stamp + QLatin1Char('_') + QString::number(n);
    PromptPiece copy = *piece;
    copy.id = id;
    return makePiece(std::move(copy));
}

void PuzzleController::addTag(const PiecePtr& dropped, std::optional<int> position, std::optional<bool> negative)
{
    if (!dropped)
        return;
    // Whether the spell is known decides the capture: the materials must be there.
    finishMaterialsParse();
    // The capture of an unknown spell into the toy box is part of the same step.
    const CanvasStep step(*this, QStringLiteral("ピースを追加"));
    PiecePtr piece = pieceOfItsOwn(dropped);
    // A lane given explicitly overrides the piece's own flag; leaving it out keeps the piece's
    // flag.
    if (negative && *negative != piece->isNegative) {
        // The dropped object may still be offered by its tag or toy box chip: the lane goes on a copy.
        PromptPiece copy = *piece;
        copy.isNegative = *negative;
        piece = makePiece(std::move(copy));
    }
    // The toy box keeps materials: a weighted spell is captured without its weight.
    const QString plain = PromptWeight::unweighted(piece->spell);
    const bool inToyBox = std::any_of(m_toyBox.begin(), m_toyBox.end(),
                                      [&](const PiecePtr& p) { return p->spell == piece->spell || p->spell == plain; });
    // Captures happen before insertion, and the capture is labelled with the piece's name but
    // stores the unweighted spell, in the capture colour.
    if (!_checkIsKnown(piece->spell) && !inToyBox)
        m_toyBox.append(newPiece(QStringLiteral("auto_") + Clock::microsText(), piece->name, plain, kCaptureColor));
    const qsizetype laneSize = std::count_if(m_pieces.begin(), m_pieces.end(),
                                             [&](const PiecePtr& p) { return p->isNegative == piece->isNegative; });
    // A missing position means the lane's end; a given one is clamped to the range 0 to the lane's
    // size before being turned into a list index.
    m_pieces.insert(canvasIndex(piece->isNegative, position ? std::clamp<qsizetype>(*position, 0, laneSize) : laneSize),
                    piece);
    commit();
}

void PuzzleController::addPieces(const QList<PiecePtr>& pieces)
{
    if (pieces.isEmpty())
        return;
    const CanvasStep step(*this, QStringLiteral("ピースを追加"));
    // Appended as given: unlike addTag, there is no identifier check and no capture.
    m_pieces.append(pieces);
    commit();
}

void PuzzleController::expandWorkWithCapture(const Json& work)
{
    finishMaterialsParse();
    const CanvasStep step(*this, QStringLiteral("作品を展開"), CanvasStep::Destructive,
                          QStringLiteral("作品を展開しました"));
    const Json* spell = json::present(work, "v");
    // Works may carry their spell under "v" or "spell"; with neither, the positive part is empty.
    if (!spell)
        spell = json::present(work, "spell");
    const QString text = spell ? json::toText(*spell) : QString();
    // A work saved with a negative prompt brings it back into the negative lane.
    const Json* negative = json::present(work, "negative");
    // A negative prompt that is not a string is ignored.
    const QString negativeText = negative && negative->is_string() ? json::toText(*negative) : QString();

    // Each part takes the label and colour of the library item it names, so that a saved work
    // comes back as the pieces it was made of; only unknown parts show their spell.
    MaterialImport::Library toyBox;
    toyBox.addToyBox(m_toyBox);

    QList<PiecePtr> canvas;
    const QString stamp = Clock::microsText();
    QList<std::pair<QString, bool>> parts;
    // Empty positive parts are kept here and skipped in the loop below, while negative ones are
    // dropped by the split itself.
    for (const QString& raw : text.split(QLatin1Char(',')))
        parts.append({raw.trimmed(), false});
    for (const QString& raw : negativeText.split(QLatin1Char(','), Qt::SkipEmptyParts))
        parts.append({raw.trimmed(), true});
    for (const auto& [part, isNegative] : parts) {
        if (part.isEmpty())
            continue;
        const std::optional<MaterialImport::Known> known = m_lookup.find(part, m_categories, m_workFolders, toyBox);
        const QString name = known && !known->label.trimmed().isEmpty() ? known->label : part;
        quint32 color = kWorkColor;
        // A known colour wins. A library material whose category has no colour gets grey, and
        // anything else, unknown parts included, gets the work colour.
        if (known && known->color != 0)
            color = known->color;
        else if (known && known->source == MaterialImport::Known::Source::Material)
            color = kGreyColor; // a category without a colour, as in the gacha
        // Identifiers are work_<stamp>_<n>, where n is the count of pieces made so far, so skipped
        // empty parts leave no gaps.
        canvas.append(newPiece(QStringLiteral("work_%1_%2").arg(stamp).arg(canvas.size()), name, part, color));
        canvas.last()->isNegative = isNegative;
        const QString plain = PromptWeight::unweighted(part);
        const bool inToyBox = std::any_of(m_toyBox.begin(), m_toyBox.end(),
                                          [&](const PiecePtr& p) { return p->spell == part || p->spell == plain; });
        // A spell no library item, work or toy box entry matches even loosely is not known exactly
        // either; only a spell whose key is empty is matched by nothing loosely.
        const bool knownExactly = (known || MaterialImport::spellKey(part).isEmpty()) && _checkIsKnown(part);
        if (!knownExactly && !inToyBox)
            m_toyBox.append(newPiece(QStringLiteral("auto_cap_%1_%2").arg(Clock::microsText()).arg(qHash(plain, 0)),
                                     plain, plain, kCaptureColor));
    }
    // The whole canvas is replaced, locked pieces and the earlier negative lane included; the step
    // opened above is marked destructive.
    m_pieces = canvas;
    commit();
}
