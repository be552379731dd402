#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

// An antialiased rounded box of `size` (logical pixels), filled and with an optional 1 px border
// inside its edge, drawn once per size, colours, radius and pixel ratio and kept: copying its
// pixels costs a fraction of filling the shape again, and lists paint dozens of them per frame.
// For the interface thread only; the reference holds until the next call.
const QPixmap& roundedBox(QSize size, const QColor& fill, const QColor& border, int radius, qreal dpr);
