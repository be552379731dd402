/*
 * Turns raw mouse events on the list into the four tile callbacks. A left press records only the
 * row and the point. A move past the platform drag distance hands that row to startTileDrag, and a
 * release over the same row reports a click. Both clear m_pressedRow to -1, so one press yields at
 * most one drag or one click.
 */
#include "desktop/widgets/tile_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>

void TileListView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons return without calling QListView, so they neither select nor start a drag.
    if (event->button() != Qt::LeftButton)
        return;
    m_pressedRow = indexAt(event->position().toPoint()).row();
    m_pressPos = event->position().toPoint();
}

void TileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is handled as a fresh press, so it can still end in a
    // click or a drag.
    mousePressEvent(event);
}

void TileListView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedRow < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int row = m_pressedRow;
    m_pressedRow = -1;
    if (isDraggable(row))
        startTileDrag(row);
}

void TileListView::mouseReleaseEvent(QMouseEvent* event)
{
    const int row = m_pressedRow;
    m_pressedRow = -1;
    if (event->button() == Qt::LeftButton && row >= 0 && indexAt(event->position().toPoint()).row() == row)
        tileClicked(row);
}

void TileListView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        tileMenuRequested(index.row(), event->globalPos());
}
