/*
 * Places items left to right and wraps when the next one would pass the right edge; doLayout
 * either sets geometries or, in test mode, only measures the height for a width, which
 * heightForWidth uses.
 */
#include "desktop/widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpacing(hSpacing)
    , m_vSpacing(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes them here.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::setSpacings(int hSpacing, int vSpacing)
{
    m_hSpacing = hSpacing;
    m_vSpacing = vSpacing;
    invalidate();
}

void FlowLayout::setFitsItemsToRow(bool fit)
{
    m_fitsItemsToRow = fit;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The minimum is the largest single item, since each may end up alone on a row.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x(), y = area.y(), lineHeight = 0;
    bool lineStarted = false;
    for (QLayoutItem* item : m_items) {
        // Hidden widgets take no place.
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        if (m_fitsItemsToRow)
            hint = hint.boundedTo(QSize(qMax(1, area.width()), QWIDGETSIZE_MAX));
        // With an area of 200 wide, items 120 and 90 and spacing 6, the second would end at 216,
        // past 200, so it starts a new row; lineStarted keeps an oversized first item on its row.
        if (lineStarted && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + m_vSpacing;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_hSpacing;
        lineHeight = qMax(lineHeight, hint.height());
        lineStarted = true;
    }
    // The height from the rect's top including the bottom margin; with no visible item it is just
    // the two margins.
    return y + lineHeight - rect.y() + m.bottom();
}
