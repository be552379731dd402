/*
 * A checkable tab painted entirely by hand: an icon-font glyph above a bold caption, centred as
 * one block. When checked it fills with a 12% tint of its colour and adds a 3-pixel marker bar, on
 * the right edge in a column or along the bottom once setStacked(true). setStacked also swaps
 * which direction the tab stretches in.
 */
#include "desktop/studio/chimera_tab_button.h"

#include "desktop/style/icons.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QPainter>

ChimeraTabButton::ChimeraTabButton(const QString& icon, const QString& text, const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_color(color)
{
    setText(text);
    setCheckable(true);
    // Auto-exclusive buttons under the same parent behave as one group, so checking a tab unchecks
    // the others.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize ChimeraTabButton::sizeHint() const
{
    return QSize(scaled(92), scaled(64));
}

void ChimeraTabButton::setStacked(bool stacked)
{
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    // In a column the tab has a fixed width and grows in height; in a row it stretches across and
    // keeps a fixed height.
    setSizePolicy(stacked ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  stacked ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    update();
}

void ChimeraTabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Purple and orange are too deep or too pale for some backgrounds: the tab's colour follows.
    const QColor under = Tone::over(Tone::withAlpha(m_color, 0.12), palette().color(QPalette::Window));
    // The checked colour is tested against the tint blended over the window colour, which is what
    // the caption actually sits on.
    const QColor tone = isChecked() ? Tone::readableOn(under, m_color) : Tone::grey();
    if (isChecked()) {
        p.fillRect(rect(), Tone::withAlpha(m_color, 0.12));
        p.fillRect(m_stacked ? QRect(0, height() - scaled(3), width(), scaled(3))
                             : QRect(width() - scaled(3), 0, scaled(3), height()),
                   m_color);
    }
    const int iconPx = scaled(22);
    QFont f = font();
    f.setPixelSize(textPx(11));
    f.setBold(true);
    const QFontMetrics fm(f);
    // Glyph, 4-pixel gap and one text line are centred as a block; e.g. height 64, glyph 22 and
    // text 14 give top = (64 - 22 - 4 - 14) / 2 = 12.
    const int top = (height() - iconPx - scaled(4) - fm.height()) / 2;
    p.setPen(tone);
    p.setFont(Icons::font(iconPx));
    p.drawText(QRect(0, top, width(), iconPx), Qt::AlignCenter, m_icon);
    p.setFont(f);
    p.drawText(QRect(0, top + iconPx + scaled(4), width(), fm.height()), Qt::AlignCenter, text());
}
