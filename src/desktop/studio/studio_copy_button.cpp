/*
 * Draws a clickable button in one of two forms: a tall tinted block with an icon above a caption
 * and a drop shadow, or a small square holding only an icon. The constructor fixes the form,
 * caption, icon and shadow and wires the press callback. `applyScale` runs once at construction
 * and again on every UI scale change, resizing the shadow and asking layouts to reread `sizeHint`.
 * `paintEvent` draws a rounded fill, darkened while pressed, then the icon, or the icon and
 * caption.
 */
#include "desktop/studio/studio_copy_button.h"

#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

// In the small form the stored caption and icon are always "COPY" and the copy icon, whatever is
// passed, so the getters report those.
StudioCopyButton::StudioCopyButton(const QColor& color, std::function<void()> onPressed, bool large,
                                   const QString& caption, const QString& icon, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
    , m_large(large)
    , m_caption(large && !caption.isEmpty() ? caption : QStringLiteral("COPY"))
    , m_icon(large && !icon.isEmpty() ? icon : QStringLiteral("content_copy"))
{
    setCursor(Qt::PointingHandCursor);
    // Only the large form carries text, so `text()` is empty for the small button.
    setText(m_large ? m_caption : QString());
    if (m_large) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Only the large form gets a shadow; `m_shadow` stays null otherwise, which `applyScale`
        // checks.
        m_shadow = new QGraphicsDropShadowEffect(this);
        m_shadow->setColor(Tone::withAlpha(m_color, 0.4));
        setGraphicsEffect(m_shadow);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setToolTip(QStringLiteral("クリップボードにコピー"));
    }
    // An empty callback is simply not connected; the lambda keeps its own copy of the function.
    if (onPressed)
        connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
    // The connection is tied to this button as receiver, so it goes away with it; the direct call
    // below applies the current scale at once.
    connect(&UiScale::instance(), &UiScale::changed, this, &StudioCopyButton::applyScale);
    applyScale();
}

void StudioCopyButton::applyScale()
{
    if (m_shadow) {
        m_shadow->setBlurRadius(scaled(10));
        m_shadow->setOffset(0, scaled(3));
    }
    // Without this, layouts would keep the size hint from the previous scale.
    updateGeometry();
    update();
}

QSize StudioCopyButton::sizeHint() const
{
    return m_large ? QSize(scaled(56), scaled(72)) : QSize(scaled(32), scaled(32));
}

void StudioCopyButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = scaled(m_large ? 12 : 8);
    // The large block is deepened for its white marks; the small one's mark stands out from its tint.
    QColor fill = m_large ? Tone::readableOn(Qt::white, m_color) : Tone::withAlpha(m_color, 0.10);
    // darker(115) divides the colour's value by 1.15 while the button is held down.
    if (isDown())
        fill = fill.darker(115);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), radius, radius);

    if (!m_large) {
        p.setFont(Icons::font(scaled(18)));
        // The small fill is only 10% opaque, so the pen is worked out from the fill together with
        // the theme's card colour rather than from the fill alone.
        p.setPen(Tone::readableOn(Tone::over(fill, argb(currentTheme().card)), m_color, Tone::kLargeRatio * 1.2));
        p.drawText(rect(), Qt::AlignCenter, m_icon);
        return;
    }
    QFont captionFont = font();
    captionFont.setPixelSize(textPx(10));
    captionFont.setBold(true);
    const QFontMetrics fm(captionFont);
    const int iconSize = scaled(24);
    const int gap = scaled(4);
    // The icon, gap and caption line are centred as one stack; e.g. height 72, icon 24, gap 4 and
    // a 12-pixel line give top = (72 - 24 - 4 - 12) / 2 = 16.
    const int top = (height() - iconSize - gap - fm.height()) / 2;
    p.setPen(Qt::white);
    p.setFont(Icons::font(iconSize));
    p.drawText(QRect(0, top, width(), iconSize), Qt::AlignCenter, m_icon);
    p.setFont(captionFont);
    // A caption wider than the block ends in an ellipsis, leaving a small margin, instead of being
    // clipped.
    p.drawText(QRect(0, top + iconSize + gap, width(), fm.height()), Qt::AlignCenter,
               fm.elidedText(m_caption, Qt::ElideRight, width() - scaled(4)));
}
