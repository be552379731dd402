#pragma once

#include <QColor>
#include <QString>

// The one colour vocabulary of the screens: the applied theme's roles, the fixed accents, and the
// two helpers every painter and style sheet needs.
namespace Tone {
QColor text();
// Neutral grey for secondary texts and marks, as dark (or light) as it takes to read on both the
// window background and the card colour.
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

// Readable colours. Text needs 4.5:1 against what it is drawn on; large text, icons and focus
// rings need 3:1 (WCAG AA).
constexpr double kTextRatio = 4.5;
constexpr double kLargeRatio = 3.0;
// Relative luminance (0 to 1) and contrast ratio (1 to 21) of opaque colours.
double luminance(const QColor& color);
double contrast(const QColor& a, const QColor& b);
// `top` as it shows when drawn over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom);
// `preferred` when it reaches `ratio` on `background`; otherwise the same hue made just as much
// darker or lighter as it takes, the smaller change of the two; black or white as the last resort.
// Translucent colours are judged as they show over the background and come back opaque.
QColor readableOn(const QColor& background, const QColor& preferred, double ratio = kTextRatio);
// `preferred` made readable on both surfaces of the theme, the window background and the card colour.
QColor readableOnSurfaces(const QColor& preferred, double ratio = kTextRatio);
// The accent for texts drawn on the window background: the highlight colour where it reads, else
// the primary colour made readable (in dark themes the highlight is the background itself).
QColor accent();
// The same for icons, marks and focus rings, which need 3:1.
QColor accentMark();
// Text and icons on the primary colour (title bars, raised buttons): on-primary, made readable.
QColor onPrimary();
// Text and icons on a fill of the highlight colour: the theme's on-primary colour, made readable.
QColor onHighlight();
// Grey secondary text that still reads on `background` (the window background by default).
QColor greyOn(const QColor& background = QColor(), double ratio = kTextRatio);
// White, or the darkest shade of `fill` that reads on it when white does not.
QColor onFill(const QColor& fill, double ratio = kTextRatio);
} // namespace Tone
