/*
 * A material drop frame for the toy box page whose only own work is painting: a faint fill with a
 * grey dashed outline, and a stronger orange fill and solid outline while a drag hovers.
 */
#include "desktop/studio/toy_box_drop_area.h"

#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QPainter>

ToyBoxDropArea::ToyBoxDropArea(const AtelierController& controller, QWidget* parent)
    : MaterialDropFrame(controller, parent)
{
    setObjectName(QStringLiteral("toyBoxDropArea"));
    setAcceptDrops(true);
}

void ToyBoxDropArea::paintEvent(QPaintEvent*)
{
    const QColor orange = Tone::orange();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the wider hover outline, centred on the box edge, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const double radius = scaled(10);
    if (isDragOver()) {
        p.setBrush(Tone::withAlpha(orange, 0.15));
        p.setPen(QPen(orange, scaled(2.5)));
    } else {
        p.setBrush(Tone::withAlpha(orange, 0.03));
        p.setPen(QPen(Tone::withAlpha(Tone::grey(), 0.35), scaled(1), Qt::DashLine));
    }
    p.drawRoundedRect(box, radius, radius);
}
