/*
 * Forwards each of the screens' undo questions to a QUndoStack owned as a child QObject, whose
 * undo limit is set to kLimit while the new stack is still empty.
 */
#include "core/controllers/undo_history.h"

#include <QUndoStack>

UndoHistory::UndoHistory(QObject* parent)
    : QObject(parent)
    , m_stack(new QUndoStack(this))
{
    m_stack->setUndoLimit(kLimit);
}

bool UndoHistory::canUndo() const
{
    return m_stack->canUndo();
}

bool UndoHistory::canRedo() const
{
    return m_stack->canRedo();
}

int UndoHistory::count() const
{
    return m_stack->count();
}

QString UndoHistory::undoText() const
{
    return m_stack->undoText();
}

QString UndoHistory::redoText() const
{
    return m_stack->redoText();
}
