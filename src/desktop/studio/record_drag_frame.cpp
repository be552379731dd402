/*
 * Tells a click from a drag on a frame that holds a record. A left press is remembered, and
 * movement beyond the platform's drag distance starts a drag carrying the record. A left release
 * inside the frame without such a drag counts as a click.
 */
#include "desktop/studio/record_drag_frame.h"

#include "desktop/widgets/drag_payload.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QPointer>

RecordDragFrame::RecordDragFrame(QWidget* parent)
    : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void RecordDragFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = event->position().toPoint();
    }
    QFrame::mousePressEvent(event);
}

void RecordDragFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && m_draggable && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Clearing the press before the drag means the release that follows it is not taken for a
        // click.
        m_pressed = false;
        startDrag();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void RecordDragFrame::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
    else
        QFrame::mouseReleaseEvent(event);
}

void RecordDragFrame::startDrag()
{
    // exec() runs a nested event loop in which this frame may be deleted, so only a still-living
    // frame emits dragFinished.
    QPointer<RecordDragFrame> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(LumivoxMimeData::forRecord(m_record));
    if (m_dragImage) {
        drag->setPixmap(m_dragImage());
        drag->setHotSpot(lvPointerDragAnchorStrategy());
    }
    emit dragStarted();
    // Copy and move are both offered, with copy as the default. Any result other than IgnoreAction
    // counts as accepted.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (self)
        emit dragFinished(action != Qt::IgnoreAction);
}
