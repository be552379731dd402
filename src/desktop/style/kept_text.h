#pragma once

#include <QRectF>
#include <QString>

#include <optional>

class QFont;
class QPainter;
class QPaintDevice;

// Text laid out once and kept. drawText shapes its text again on every paint (an emoji font even
// decodes a bitmap for each glyph it measures), which cost more than the rest of a whole-window
// repaint. Kept lines are drawn the way drawText draws them, without the shaping, so they give the
// same pixels. For the interface thread only.
namespace KeptText {

// Draws `text` into `box` as painter.drawText(box, flags, text) does, in the painter's font and pen,
// cut with an ellipsis to the box's width unless `elide` is Qt::ElideNone. One plain line is drawn
// from its kept layout; anything else (wrapping, line breaks, tabs, mnemonics, right-to-left
// painters) is drawn directly.
void draw(QPainter& painter, const QRectF& box, int flags, const QString& text,
          Qt::TextElideMode elide = Qt::ElideNone);

// The size of one plain line of `text` as painter.drawText lays it out on `device` (the bounding
// rectangle QFontMetricsF gives), from the layout draw() keeps for it, laid out now if it was not
// kept yet, so that drawing it afterwards shapes nothing. Nothing for what draw() does not keep.
std::optional<QSizeF> lineSize(const QFont& font, QPaintDevice& device, Qt::LayoutDirection direction,
                               const QString& text);

} // namespace KeptText
