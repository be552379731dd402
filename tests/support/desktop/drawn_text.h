#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

// One run of text as a widget drew it: what, where, in which colour and size.
struct DrawnText {
    QString text;
    QRectF rect;      // in the coordinates of the widget the screen was recorded from
    QColor color;     // the pen, with the painter's opacity folded into its alpha
    double pixelSize; // the font's height in logical pixels, after the painter's scaling
    bool bold = false;
    bool icon = false; // a glyph of the icon font
    QWidget* widget = nullptr;
};

// Every text that the visible widgets below `root` (itself included) draw, as they paint now.
// Texts outside what the widget's ancestors show (scrolled away, cut off) are left out; texts that
// a widget paints into a pixmap of its own first are not seen.
QList<DrawnText> recordDrawnTexts(QWidget* root);

// The colour the screen shows most around `rect` of `image` (padded by `pad` pixels), leaving out
// the text's own colour when anything else shows: what a text there is drawn on.
QColor backgroundAround(const QImage& image, const QRectF& rect, const QColor& text, int pad = 4);

// WCAG relative luminance and contrast ratio (1 to 21) of opaque colours.
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& a, const QColor& b);
// `top` drawn over the opaque `bottom`.
QColor composite(const QColor& top, const QColor& bottom);

// A short description of the widget for failure messages: its class and object name and those of
// the nearest named ancestor.
QString describeWidget(const QWidget* widget);
