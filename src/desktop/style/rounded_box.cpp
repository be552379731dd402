/*
 * Draws an antialiased rounded box into a transparent pixmap and keeps it in a static map keyed by
 * size, both colours, radius and pixel ratio, so repeat calls return the cached pixmap.
 */
#include "desktop/style/rounded_box.h"

#include <QPainter>
#include <QtMath>

#include <map>
#include <tuple>

const QPixmap& roundedBox(QSize size, const QColor& fill, const QColor& border, int radius, qreal dpr)
{
    // A handful of sizes and colours show at a time; the cache starts over when it grows large.
    static std::map<std::tuple<int, int, QRgb, QRgb, int, qreal>, QPixmap> boxes;
    const auto key = std::make_tuple(size.width(), size.height(), fill.rgba(), border.rgba(), radius, dpr);
    if (const auto it = boxes.find(key); it != boxes.end())
        return it->second;
    // Clearing drops every pixmap at once, so references handed out earlier stop being valid here.
    if (boxes.size() >= 512)
        boxes.clear();
    // Backing store is in device pixels, rounded up: a 10×10 box at ratio 1.5 gets 15×15 pixels.
    QPixmap pixmap(QSize(qCeil(size.width() * dpr), qCeil(size.height() * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (border.alpha() > 0) {
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        // A 1 px pen is centred on its path; insetting by half a pixel keeps the whole stroke
        // inside the pixmap.
        p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), radius, radius);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRect(QPoint(0, 0), size), radius, radius);
    }
    p.end();
    return boxes.emplace(key, std::move(pixmap)).first->second;
}
