#include "desktop/canvas/draggable_tag.h"

#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

namespace {

QFont labelFont()
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(textPx(12));
    f.setBold(true);
    return f;
}

} // namespace

namespace DraggableTag {

QColor textColorFor(quint32 colorValue)
{
    // Black or white, whichever stands out more from the colour: a luminance threshold leaves
    // white on mid-tones that it cannot be read on.
    const QColor c = argb(colorValue);
    const QColor dark = argb(Colors::black87), white(Qt::white);
    return Tone::contrast(Tone::over(dark, c), c) >= Tone::contrast(white, c) ? dark : white;
}

QSize sizeFor(const QString& label)
{
    const QFontMetrics fm(labelFont());
    return QSize(fm.horizontalAdvance(label) + scaled(16) + scaled(8), fm.height() + scaled(12) + scaled(4));
}

QRect chipRect(const QRect& box)
{
    return box.adjusted(scaled(4), scaled(2), -scaled(4), -scaled(2));
}

void paint(QPainter& p, const QRect& box, const QString& label, quint32 colorValue, int fullWidth)
{
    QColor bg = argb(colorValue);
    bg.setAlpha(230);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    const QRect chip = chipRect(box);
    p.drawRoundedRect(chip, scaled(8), scaled(8));
    p.setFont(labelFont());
    p.setPen(textColorFor(colorValue));
    // A box as wide as the label needs shows it whole, without measuring it again.
    const QString shown = fullWidth >= 0 && box.width() >= fullWidth
                              ? label
                              : p.fontMetrics().elidedText(label, Qt::ElideRight, chip.width() - scaled(8));
    p.drawText(chip, Qt::AlignCenter, shown);
}

QPixmap dragImage(const QString& label, quint32 colorValue, qreal dpr)
{
    const QRect chip = chipRect(QRect(QPoint(0, 0), sizeFor(label)));
    const int lift = scaled(4);
    QPixmap pm(QSize(chip.width() + 2 * lift, chip.height() + 2 * lift) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.8);
    const QRectF body(lift, 0, chip.width(), chip.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(body.translated(0, lift), scaled(8), scaled(8));
    p.setBrush(argb(colorValue));
    p.drawRoundedRect(body, scaled(8), scaled(8));
    p.setFont(labelFont());
    p.setPen(textColorFor(colorValue));
    p.drawText(body, Qt::AlignCenter, label);
    return pm;
}

PiecePtr newPiece(const QString& label, const QString& spell, quint32 colorValue, bool negative)
{
    return makePiece({QStringLiteral("drag_") + Clock::microsText(), label, spell, colorValue, false, 0,
                      QStringLiteral("A"), Clock::LocalTime::now(), negative});
}

} // namespace DraggableTag
