#pragma once

#include "core/models/prompt_piece.h"

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSize>

class QPainter;

// The look of a material tag of the sidebar and what it carries. The sidebar paints its tags in
// one widget (a library can hold 100,000), so a tag is drawn from these rather than being a widget.
namespace DraggableTag {

// Black87 on light colours (relative luminance of 0.5 or more), white otherwise.
QColor textColorFor(quint32 colorValue);
// The tag's box, its outer margin of 4 left and right and 2 above and below included.
QSize sizeFor(const QString& label);
// The chip inside a tag's box.
QRect chipRect(const QRect& box);
// The chip in place: the label on the colour at opacity 0.9.
// `fullWidth`, when known, is the box width sizeFor(label) gives.
void paint(QPainter& painter, const QRect& box, const QString& label, quint32 colorValue, int fullWidth = -1);
// The chip as shown under the pointer while dragging: full colour, raised, at opacity 0.8.
QPixmap dragImage(const QString& label, quint32 colorValue, qreal devicePixelRatio);
// The piece a drag or a click delivers: a new "drag_" piece each time.
PiecePtr newPiece(const QString& label, const QString& spell, quint32 colorValue, bool negative = false);

} // namespace DraggableTag
