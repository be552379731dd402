#pragma once

#include "core/models/prompt_piece.h"

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class QPainter;

enum class PieceDesign { hexagon, roundedRectangle, oval };

// Piece size and shape; the desktop always draws hexagons.
struct PieceTheme {
    static constexpr PieceDesign currentDesign = PieceDesign::hexagon;
    static double getWidth();
    static double getHeight();
};

// Draws the shape of one piece.
struct PiecePainter {
    quint32 color = 0;
    PieceDesign design = PieceDesign::hexagon;
    bool isSelected = false;

    // The piece colour at full alpha when selected, at 204 otherwise.
    QColor fillColor() const;
    QPainterPath path(const QSizeF& size) const;
    void paint(QPainter& painter, const QSizeF& size) const;
    // The shape drawn directly, as `paint` draws it.
    void paintShape(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const PiecePainter& old) const { return old.color != color || old.isSelected != isSelected; }
};

// The view of one piece: shape, lock icon, name, and the delete mark when selected.
namespace DesktopPiece {

struct Layout {
    QRectF lockIcon;    // empty when unlocked
    QRectF name;        // the text box
    QRectF deleteMark;  // empty when not selected
    QStringList lines;  // the name cut to at most two lines
    QRectF weightBadge; // empty at weight 1.0
    QString weightText;
};

Layout layout(const PromptPiece& piece, bool isSelected, const QSizeF& size);
// Paints the piece into `box` (its top-left is the piece origin) at `opacity`.
void paint(QPainter& painter, const QRectF& box, const PromptPiece& piece, bool isSelected, double opacity);

} // namespace DesktopPiece

// The name cut to `maxLines` lines of `width`, the last one ending in an ellipsis when cut.
QStringList elidedLines(const QString& text, const QFont& font, double width, int maxLines);
