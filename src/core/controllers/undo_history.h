#pragma once

#include <QObject>
#include <QString>

class QUndoStack;

// What the canvas and atelier stacks have in common: the stack itself, with its limit, and the
// questions the screens ask of it.
class UndoHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kLimit = 200;

    // The stack itself, for screens that bind buttons to it.
    QUndoStack& stack() const { return *m_stack; }
    bool canUndo() const;
    bool canRedo() const;
    int count() const;
    QString undoText() const;
    QString redoText() const;

signals:
    // A step that took something away was recorded; `notice` says what happened, for a notice
    // that offers to undo it.
    void destructiveStepRecorded(const QString& notice);

protected:
    explicit UndoHistory(QObject* parent);

    QUndoStack* m_stack;
};
