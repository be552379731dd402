/*
 * Turns Qt's drag events into a hover flag for painting and two hooks. The subclass's accepts()
 * decides both entry and drop, and dropped() runs only once a drop is accepted.
 */
#include "desktop/studio/hover_drop_frame.h"

#include <QDragEnterEvent>
#include <QDropEvent>

void HoverDropFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dragOver = true;
    update();
}

void HoverDropFrame::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void HoverDropFrame::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dragOver = false;
    update();
}

void HoverDropFrame::dropEvent(QDropEvent* event)
{
    // The hover look is cleared before the check, so a refused drop leaves no highlight behind
    // either.
    m_dragOver = false;
    update();
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dropped(event->mimeData());
}
