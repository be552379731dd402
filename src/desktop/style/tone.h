#pragma once

#include <QColor>
#include <QString>

// The one colour vocabulary of the screens: the applied theme's roles, the fixed accents, and the
// two helpers every painter and style sheet needs.
namespace Tone {
QColor text();
QColor grey();
QColor highlight();
QColor primary();
QColor divider();
QColor white();
QColor blue();
QColor green();
QColor orange();
QColor red();
QColor teal();
// `color` with its alpha replaced by `opacity` (0 to 1).
QColor withAlpha(QColor color, double opacity);
// The colour as a style sheet value, alpha included.
QString css(const QColor& color);
} // namespace Tone
