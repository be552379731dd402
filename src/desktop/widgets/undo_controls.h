#pragma once

#include "desktop/style/icons.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QToolButton;
class QUndoStack;
class QWidget;

// Undo and redo for one screen: two tool buttons whose tooltips name the step, and the standard
// keys (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y), live only while the screen is shown. A text field with
// the focus keeps these keys for its own undo.
class UndoControls final : public QObject {
    Q_OBJECT
public:
    // `undo`/`redo` act on the stack and return false when they could not (the steps went stale).
    UndoControls(QUndoStack& stack, std::function<bool()> undo, std::function<bool()> redo, QWidget* screen,
                 Icons::Tone tone = Icons::Tone::text);

    QToolButton* undoButton() const { return m_undoButton; }
    QToolButton* redoButton() const { return m_redoButton; }

    void undo();
    void redo();

    // A notice at the bottom of `screen` with a "元に戻す" button that undoes the step just
    // recorded, as long as it is still the last one. The notice goes once that step is undone (by
    // the keys, the button or the notice itself) or another is recorded.
    void offerUndo(const QString& notice);

private:
    void refresh();
    void act(const std::function<bool()>& action, bool possible);

    QUndoStack& m_stack;
    std::function<bool()> m_undo;
    std::function<bool()> m_redo;
    QPointer<QWidget> m_screen;
    QToolButton* m_undoButton;
    QToolButton* m_redoButton;
    // Watches the stack for the step of the undo notice shown last.
    QMetaObject::Connection m_offer;
};
