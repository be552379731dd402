#pragma once

#include "core/controllers/undo_history.h"
#include "core/models/prompt_piece.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class PuzzleController;

// What the canvas holds at one moment: which piece objects, in which order, and the value of each
// object then, so that an edit made in place (a lock, a spell, a flag added later) is restored as
// well as the lists. Values that did not change are shared between states, not copied.
struct CanvasState {
    struct Entry {
        PiecePtr piece;
        std::shared_ptr<const PromptPiece> value;
    };
    QList<Entry> pieces;
    QList<Entry> toyBox;

    bool sameAs(const CanvasState& other) const;
};

// The undo stack of the canvas of the current cartridge. Steps are whole before/after states,
// recorded by a CanvasStep around each edit; undoing puts back the very piece objects and saves.
class CanvasUndo final : public UndoHistory {
    Q_OBJECT
public:
    explicit CanvasUndo(PuzzleController& controller);

    // The state an undo or a redo would restore; nothing when there is no such step.
    const CanvasState* undoTarget() const;
    const CanvasState* redoTarget() const;
    // Undo or redo one step; false, with every step dropped, when the canvas is no longer what the
    // stack recorded (an edit that recorded no step), so nothing is undone into a state that is gone.
    bool undo();
    bool redo();
    // Grows with every step recorded, also once the oldest steps drop off the stack.
    quint64 recordedSteps() const { return m_recorded; }
    // Forgets every step: the canvas they describe is gone (another cartridge, a reload).
    void clear();
    // Forgets every step and takes the canvas just loaded as the state the first step starts from,
    // so that step shares the loaded values instead of copying every piece itself.
    void loaded();
    // The canvas as it is now; values equal to those in `reference` are shared with it.
    CanvasState capture(const CanvasState& reference) const;
    // Puts the canvas back to `state` (the toy box too when `toyBox`) and saves it like any edit.
    void restore(const CanvasState& state, bool toyBox);
    // Another writer replaced the toy box: steps that would write back an older one are dropped.
    void toyBoxReplaced();

private:
    friend class CanvasStep;
    bool isCurrent() const;

    PuzzleController& m_controller;
    // What the stack takes the canvas to hold after its current step.
    CanvasState m_current;
    int m_depth = 0;
    // Some step on the stack changed the toy box, so another writer's toy box makes it stale.
    bool m_touchesToyBox = false;
    quint64 m_recorded = 0;
};

// Records one canvas edit: construct it before the edit, and when it goes out of scope a step is
// pushed if the pieces or the toy box changed. Nested steps count as the outermost one only.
//     CanvasStep step(*this, QStringLiteral("回す"), CanvasStep::Destructive, QStringLiteral("..."));
class CanvasStep final {
public:
    enum Kind { Ordinary, Destructive };

    CanvasStep(PuzzleController& controller, const QString& text, Kind kind = Ordinary,
               const QString& notice = QString());
    ~CanvasStep();
    CanvasStep(const CanvasStep&) = delete;
    CanvasStep& operator=(const CanvasStep&) = delete;

    // The name shown in the undo button's tooltip, when only the edit itself can tell it.
    void setText(const QString& text) { m_text = text; }

private:
    CanvasUndo& m_undo;
    QString m_text;
    Kind m_kind;
    QString m_notice;
    bool m_outermost;
    CanvasState m_before;
};
