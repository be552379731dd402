/*
 * Draws the sidebar's material tags without a widget per tag. sizeFor gives a tag's box from its
 * label, and chipRect insets that box to the coloured chip. paint draws the chip and label in
 * place, dragImage renders a raised copy for dragging, and newPiece makes the piece a drop or
 * click adds.
 */
#include "desktop/canvas/draggable_tag.h"

#include "desktop/style/kept_text.h"
#include "desktop/style/rounded_box.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace {

QFont labelFont()
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(textPx(12));
    f.setBold(true);
    return f;
}

bool hasLineBreak(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

} // namespace

namespace DraggableTag {

QColor textColorFor(quint32 colorValue)
{
    // Black or white, whichever stands out more from the colour: a luminance threshold leaves
    // white on mid-tones that it cannot be read on.
    const QColor c = argb(colorValue);
    const QColor dark = argb(Colors::black87), white(Qt::white);
    // Black87 is translucent, so it is first blended over the colour before its contrast is
    // measured; on a tie the dark colour wins.
    return Tone::contrast(Tone::over(dark, c), c) >= Tone::contrast(white, c) ? dark : white;
}

QSize sizeFor(const QString& label)
{
    const QFontMetrics fm(labelFont());
    // Width is the label advance plus 16 of chip padding and 8 of margin; height is the line
    // height plus 12 of padding and 4 of margin, all scaled.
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
    const QRect chip = chipRect(box);
    p.drawPixmap(chip.topLeft(), roundedBox(chip.size(), bg, Qt::transparent, scaled(8),
                                            p.device() ? p.device()->devicePixelRatioF() : 1.0));
    const QFont font = labelFont();
    p.setFont(font);
    p.setPen(textColorFor(colorValue));
    // A box as wide as the label needs shows it whole, from its kept layout and without measuring it
    // again: a sidebar paints dozens of tags per frame.
    if (fullWidth >= 0 && box.width() >= fullWidth && !hasLineBreak(label)) {
        KeptText::draw(p, chip, Qt::AlignCenter, label);
        return;
    }
    // The label is elided to the chip width less 8 scaled, leaving 4 of padding on each side.
    p.drawText(chip, Qt::AlignCenter, p.fontMetrics().elidedText(label, Qt::ElideRight, chip.width() - scaled(8)));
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
    // The body sits lift in from the left at the top, and its shadow is the same shape moved down
    // by lift; this is why the pixmap is grown by lift on every side.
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
