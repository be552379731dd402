#include "desktop/widgets/menu_button.h"

#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QPainter>

MenuButton::MenuButton(const QString& iconName, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(iconName)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("menuButton"));
    // The sizes follow the scale: the row lays the buttons out anew when it changes.
    connect(&UiScale::instance(), &UiScale::changed, this, [this] { updateGeometry(); });
}

QColor MenuButton::foreground()
{
    // Some dark themes' primary colours are too deep to read on their background as they are.
    return currentTheme().isDark() ? Tone::readableOnSurfaces(argb(currentTheme().primary)) : argb(Colors::black87);
}

static QFont labelFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(textPx(10));
    f.setBold(true);
    return f;
}

QSize MenuButton::sizeHint() const
{
    const QFontMetrics fm(labelFont(font()));
    const int w = qMax(scaled(24), fm.horizontalAdvance(text())) + 2 * scaled(8);
    const int h = scaled(24) + scaled(4) + int(fm.height() * 1.1) + 2 * scaled(4);
    return QSize(w, h);
}

QSize MenuButton::minimumSizeHint() const
{
    // In a narrow row the buttons give up their side padding before their label is cut.
    const QFontMetrics fm(labelFont(font()));
    return QSize(qMax(scaled(24), fm.horizontalAdvance(text())) + 2 * scaled(2), sizeHint().height());
}

void MenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown()) {
        QColor hover = foreground();
        hover.setAlphaF(isDown() ? 0.16 : 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        p.drawRoundedRect(rect(), scaled(8), scaled(8));
    }
    const QColor fg = foreground();
    const int icon = scaled(24);
    const QRect iconRect((width() - icon) / 2, scaled(4), icon, icon);
    p.setPen(fg);
    Icons::draw(p, iconRect, m_icon, icon);
    p.setFont(labelFont(font()));
    p.drawText(QRect(0, iconRect.bottom() + 1 + scaled(4), width(), height() - iconRect.bottom() - scaled(4)),
               Qt::AlignHCenter | Qt::AlignTop, text());
}

void MenuButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
