/*
 * DialogBarrier is a translucent child that covers the whole window behind a dialog and catches
 * clicks meant for that window. presentDialog makes one when a barrier is asked for and the
 * parent's window is visible; otherwise it falls back to a window-modal open(). The barrier
 * deletes itself when the dialog finishes or is destroyed, and it follows the window's size
 * through an event filter. A click on it either rejects a dismissible dialog or brings the dialog
 * back to the front.
 */
#include "desktop/dialogs/dialog_barrier.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

DialogBarrier::DialogBarrier(QWidget* window, QDialog* dialog, bool dismissible)
    : QWidget(window)
    , m_dialog(dialog)
    , m_dismissible(dismissible)
{
    setObjectName(QStringLiteral("dialogBarrier"));
    setGeometry(window->rect());
    window->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, &QObject::deleteLater);
    // Both are connected, so a dialog that is deleted without finishing still removes its barrier.
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    show();
    // Raised above the window's other children so that it catches every click.
    raise();
}

void presentDialog(QDialog* dialog, Barrier barrier)
{
    // The dialog deletes itself on close on both paths.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* parent = dialog->parentWidget();
    if (barrier != Barrier::None && parent && parent->window()->isVisible()) {
        // The barrier does the blocking. open() would make the dialog window-modal again, and the
        // window system would then keep every click off the barrier.
        new DialogBarrier(parent->window(), dialog, barrier == Barrier::Dismissible);
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        return;
    }
    dialog->open();
}

void DialogBarrier::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A dark veil with alpha 138 over the whole window.
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void DialogBarrier::mousePressEvent(QMouseEvent* event)
{
    // The click is accepted so it never reaches the widgets under the veil.
    event->accept();
    if (!m_dialog)
        return;
    if (m_dismissible) {
        m_dialog->reject();
        return;
    }
    m_dialog->raise();
    m_dialog->activateWindow();
}

bool DialogBarrier::eventFilter(QObject* watched, QEvent* event)
{
    // Tracks resizes of the window so the veil always covers all of it.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
