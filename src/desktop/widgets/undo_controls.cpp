/*
 * Ties one screen's undo stack to two tool buttons and two shortcuts, all routed through undo()
 * and redo(). Those call the caller's callbacks only when the stack can move, and show a notice
 * when a callback returns false. refresh() runs on every stack change to set each button's enabled
 * state and tooltip. offerUndo() shows a notice whose action undoes the step pushed last, and
 * keeps one stack connection that hides that notice once the step is no longer on top.
 */
#include "desktop/widgets/undo_controls.h"

#include "desktop/dialogs/notice.h"
#include "desktop/style/ui_scale.h"

#include <QKeySequence>
#include <QList>
#include <QShortcut>
#include <QToolButton>
#include <QUndoStack>
#include <QWidget>

namespace {

QToolButton* toolButton(const char* name, const QString& icon, Icons::Tone tone, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    // NoFocus keeps a click on the button from pulling the focus out of a text field on the
    // screen.
    button->setFocusPolicy(Qt::NoFocus);
    Icons::bind(button, icon, tone, scaled(22));
    return button;
}

QList<QKeySequence> redoKeys()
{
    // Every platform binding, and both common ones even where the platform names only one.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    // Each extra sequence is appended only when missing, so no sequence is bound twice.
    for (const QKeySequence& extra :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
        if (!keys.contains(extra))
            keys.append(extra);
    return keys;
}

} // namespace

UndoControls::UndoControls(QUndoStack& stack, std::function<bool()> undo, std::function<bool()> redo, QWidget* screen,
                           Icons::Tone tone)
    : QObject(screen)
    , m_stack(stack)
    , m_undo(std::move(undo))
    , m_redo(std::move(redo))
    , m_screen(screen)
    , m_undoButton(toolButton("undoButton", QStringLiteral("undo"), tone, screen))
    , m_redoButton(toolButton("redoButton", QStringLiteral("redo"), tone, screen))
{
    connect(m_undoButton, &QToolButton::clicked, this, &UndoControls::undo);
    connect(m_redoButton, &QToolButton::clicked, this, &UndoControls::redo);
    auto* undoKey = new QShortcut(screen);
    undoKey->setKeys(QKeySequence::keyBindings(QKeySequence::Undo));
    auto* redoKey = new QShortcut(screen);
    redoKey->setKeys(redoKeys());
    for (QShortcut* key : {undoKey, redoKey})
        key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, &UndoControls::undo);
    connect(redoKey, &QShortcut::activated, this, &UndoControls::redo);
    for (auto signal : {&QUndoStack::canUndoChanged, &QUndoStack::canRedoChanged})
        connect(&m_stack, signal, this, &UndoControls::refresh);
    for (auto signal : {&QUndoStack::undoTextChanged, &QUndoStack::redoTextChanged})
        connect(&m_stack, signal, this, &UndoControls::refresh);
    connect(&m_stack, &QUndoStack::indexChanged, this, &UndoControls::refresh);
    refresh();
}

void UndoControls::refresh()
{
    m_undoButton->setEnabled(m_stack.canUndo());
    m_redoButton->setEnabled(m_stack.canRedo());
    // With a step available the tooltip names it through the stack's text; otherwise it shows the
    // key instead.
    m_undoButton->setToolTip(m_stack.canUndo() ? QStringLiteral("元に戻す: ") + m_stack.undoText()
                                               : QStringLiteral("元に戻す (Ctrl+Z)"));
    m_redoButton->setToolTip(m_stack.canRedo() ? QStringLiteral("やり直す: ") + m_stack.redoText()
                                               : QStringLiteral("やり直す (Ctrl+Shift+Z)"));
}

void UndoControls::act(const std::function<bool()>& action, bool possible)
{
    // A notice appears only when the callback actually ran and returned false.
    if (!possible || action())
        return;
    // The steps described what is no longer there and were dropped.
    if (m_screen)
        Notice::show(m_screen, QStringLiteral("内容が変わったため、元に戻せませんでした"));
}

void UndoControls::undo()
{
    act(m_undo, m_stack.canUndo());
}

void UndoControls::redo()
{
    act(m_redo, m_stack.canRedo());
}

void UndoControls::offerUndo(const QString& notice)
{
    if (!m_screen)
        return;
    // The button undoes this step only: not one recorded after it, nor after this one was undone.
    const QUndoCommand* step = m_stack.command(m_stack.index() - 1);
    // The QPointer lets both lambdas outlive this object and find it null instead of dangling.
    const QPointer<UndoControls> self(this);
    const auto stillLast = [self, step] {
        return self && self->m_stack.canUndo() && self->m_stack.command(self->m_stack.index() - 1) == step;
    };
    Notice::show(m_screen, notice, Notice::kDefaultMs, QColor(), QStringLiteral("元に戻す"), [self, stillLast] {
        if (stillLast())
            self->undo();
    });
    // An offer whose step is gone would undo nothing: take it away, unless another notice took its place.
    disconnect(m_offer);
    const QPointer<Notice> shown = Notice::current(m_screen);
    m_offer = connect(&m_stack, &QUndoStack::indexChanged, this, [this, stillLast, shown, notice] {
        if (stillLast())
            return;
        disconnect(m_offer);
        // The notice is hidden only while it still shows this offer's text and an action button,
        // so a later notice on the screen stays.
        if (shown && shown->isVisible() && shown->actionButton() && shown->message() == notice)
            shown->hide();
    });
}
