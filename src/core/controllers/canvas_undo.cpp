#include "core/controllers/canvas_undo.h"

#include "core/controllers/puzzle_controller.h"

#include <QHash>
#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <utility>

namespace {

using Entry = CanvasState::Entry;

bool sameEntries(const QList<Entry>& a, const QList<Entry>& b)
{
    if (a.size() != b.size())
        return false;
    // A list captured with nothing changed is the reference list itself.
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].piece != b[i].piece || (a[i].value != b[i].value && *a[i].value != *b[i].value))
            return false;
    return true;
}

// The entries of `live`, reusing those of `reference` whose object and value are unchanged; the
// reference list itself when nothing changed, so that consecutive states share one list.
QList<Entry> captureList(const QList<PiecePtr>& live, const QList<Entry>& reference)
{
    // Most edits touch one place: the objects before and after it stand where they stood, so only
    // the stretch between the common start and the common end is looked up.
    const qsizetype common = std::min(live.size(), reference.size());
    qsizetype head = 0;
    while (head < common && live[head] == reference[head].piece)
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && live[live.size() - 1 - tail] == reference[reference.size() - 1 - tail].piece)
        ++tail;
    const qsizetype liveEnd = live.size() - tail;
    const qsizetype referenceEnd = reference.size() - tail;
    const qsizetype offset = reference.size() - live.size();

    // A value edited in place is captured anew; each object's value is compared once.
    bool unchanged = live.size() == reference.size() && head + tail >= live.size();
    auto same = [](const PiecePtr& piece, const Entry& entry) { return *entry.value == *piece; };
    if (unchanged) {
        for (qsizetype i = 0; i < live.size() && unchanged; ++i)
            unchanged = same(live[i], reference[i]);
        if (unchanged)
            return reference;
    }

    // The middle stretch: reordered, new or moved objects, found by address.
    QHash<const PromptPiece*, const Entry*> index;
    if (liveEnd > head && referenceEnd > head) {
        index.reserve(referenceEnd - head);
        for (qsizetype r = head; r < referenceEnd; ++r)
            index.insert(reference[r].piece.get(), &reference[r]);
    }
    QList<Entry> out;
    out.reserve(live.size());
    for (qsizetype i = 0; i < live.size(); ++i) {
        const PiecePtr& piece = live[i];
        const Entry* match = i < head       ? &reference[i]
                             : i >= liveEnd ? &reference[i + offset]
                                            : index.value(piece.get());
        if (match && same(piece, *match))
            out.append(*match);
        else
            out.append({piece, std::make_shared<const PromptPiece>(*piece)});
    }
    return out;
}

// What survives the atelier's form of the toy box (identifiers come back prefixed when read): a toy
// box read back with these unchanged is the same toy box.
bool sameToyBox(const QList<PiecePtr>& live, const QList<Entry>& state)
{
    if (live.size() != state.size())
        return false;
    for (qsizetype i = 0; i < live.size(); ++i) {
        const PromptPiece& a = *live[i];
        const PromptPiece& b = *state[i].value;
        if (a.name != b.name || a.spell != b.spell || a.colorValue != b.colorValue)
            return false;
    }
    return true;
}

class CanvasCommand final : public QUndoCommand {
public:
    CanvasCommand(CanvasUndo& undo, const QString& text, CanvasState before, CanvasState after)
        : QUndoCommand(text)
        , m_undo(undo)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_toyBox(!sameEntries(m_before.toyBox, m_after.toyBox))
    {
    }
    bool changesToyBox() const { return m_toyBox; }
    const CanvasState& before() const { return m_before; }
    const CanvasState& after() const { return m_after; }
    // A step that left the toy box alone leaves it alone when undone: it may have changed since.
    void undo() override { m_undo.restore(m_before, m_toyBox); }
    // The first redo comes from the push, after the edit itself was made and saved.
    void redo() override
    {
        if (!std::exchange(m_pushed, true))
            return;
        m_undo.restore(m_after, m_toyBox);
    }

private:
    CanvasUndo& m_undo;
    CanvasState m_before;
    CanvasState m_after;
    bool m_toyBox;
    bool m_pushed = false;
};

} // namespace

bool CanvasState::sameAs(const CanvasState& other) const
{
    return sameEntries(pieces, other.pieces) && sameEntries(toyBox, other.toyBox);
}

CanvasUndo::CanvasUndo(PuzzleController& controller)
    : UndoHistory(&controller)
    , m_controller(controller)
{
}

const CanvasState* CanvasUndo::undoTarget() const
{
    return m_stack->canUndo() ? &static_cast<const CanvasCommand*>(m_stack->command(m_stack->index() - 1))->before()
                              : nullptr;
}

const CanvasState* CanvasUndo::redoTarget() const
{
    return m_stack->canRedo() ? &static_cast<const CanvasCommand*>(m_stack->command(m_stack->index()))->after()
                              : nullptr;
}

bool CanvasUndo::isCurrent() const
{
    const QList<PiecePtr>& live = m_controller.m_pieces;
    if (live.size() != m_current.pieces.size())
        return false;
    for (qsizetype i = 0; i < live.size(); ++i)
        if (live[i] != m_current.pieces[i].piece || *live[i] != *m_current.pieces[i].value)
            return false;
    return !m_touchesToyBox || sameToyBox(m_controller.m_toyBox, m_current.toyBox);
}

bool CanvasUndo::undo()
{
    if (!m_stack->canUndo())
        return false;
    if (!isCurrent()) {
        clear();
        return false;
    }
    m_stack->undo();
    return true;
}

bool CanvasUndo::redo()
{
    if (!m_stack->canRedo())
        return false;
    if (!isCurrent()) {
        clear();
        return false;
    }
    m_stack->redo();
    return true;
}

void CanvasUndo::clear()
{
    m_stack->clear();
    m_current = {};
    m_touchesToyBox = false;
}

void CanvasUndo::loaded()
{
    clear();
    m_current = capture(CanvasState{});
}

CanvasState CanvasUndo::capture(const CanvasState& reference) const
{
    return {captureList(m_controller.m_pieces, reference.pieces), captureList(m_controller.m_toyBox, reference.toyBox)};
}

void CanvasUndo::restore(const CanvasState& state, bool toyBox)
{
    auto put = [](const QList<Entry>& entries) {
        QList<PiecePtr> list;
        list.reserve(entries.size());
        for (const Entry& e : entries) {
            if (*e.piece != *e.value)
                *e.piece = *e.value;
            list.append(e.piece);
        }
        return list;
    };
    m_controller.m_pieces = put(state.pieces);
    m_current.pieces = state.pieces;
    if (toyBox) {
        m_controller.m_toyBox = put(state.toyBox);
        m_current.toyBox = state.toyBox;
    }
    if (!m_controller.m_selectedIds.isEmpty()) {
        QSet<QString> onCanvas;
        for (const PiecePtr& p : m_controller.m_pieces)
            onCanvas.insert(p->id);
        m_controller.m_selectedIds.intersect(onCanvas);
    }
    m_controller.m_draggingIds.clear();
    m_controller.commit();
}

void CanvasUndo::toyBoxReplaced()
{
    if (m_touchesToyBox && !sameToyBox(m_controller.m_toyBox, m_current.toyBox))
        clear();
}

CanvasStep::CanvasStep(PuzzleController& controller, const QString& text, Kind kind, const QString& notice)
    : m_undo(controller.canvasUndo())
    , m_text(text)
    , m_kind(kind)
    , m_notice(notice)
    , m_outermost(m_undo.m_depth++ == 0)
{
    if (m_outermost)
        m_before = m_undo.capture(m_undo.m_current);
}

CanvasStep::~CanvasStep()
{
    --m_undo.m_depth;
    if (!m_outermost)
        return;
    CanvasState after = m_undo.capture(m_before);
    if (after.sameAs(m_before))
        return;
    bool tookPieces = false;
    if (m_kind == Destructive) {
        QSet<const PromptPiece*> kept;
        for (const Entry& e : after.pieces)
            kept.insert(e.piece.get());
        for (const Entry& e : m_before.pieces)
            tookPieces = tookPieces || !kept.contains(e.piece.get());
    }
    m_undo.m_current = after;
    auto* command = new CanvasCommand(m_undo, m_text, std::move(m_before), std::move(after));
    m_undo.m_touchesToyBox = m_undo.m_touchesToyBox || command->changesToyBox();
    m_undo.m_stack->push(command);
    ++m_undo.m_recorded;
    if (tookPieces)
        emit m_undo.destructiveStepRecorded(m_notice);
}
