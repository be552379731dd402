/*
 * Paints three custom buttons of the options screen by hand: the menu's section entry, the round
 * theme swatch and the cartridge tile. Each takes its sizes from scaled() and its colours from
 * Tone at paint time, so restyle only recomputes geometry and repaints. Selection or current state
 * is held in flags whose setters return early when nothing changed and otherwise repaint. The
 * swatch also updates its geometry when selected, because its name turns bold and may need more
 * width.
 */
#include "desktop/options/option_buttons.h"

#include "core/models/theme_definitions.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QPainter>

namespace {

// Takes the font by value and returns a resized, bolded copy, so size hints and painting measure
// the same font without touching the widget's own.
QFont sized(QFont f, double pixelSize, bool bold)
{
    f.setPixelSize(textPx(pixelSize));
    f.setBold(bold);
    return f;
}

} // namespace

// ---- SectionEntry ----

SectionEntry::SectionEntry(int section, const QString& iconName, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_section(section)
    , m_icon(iconName)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SectionEntry::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SectionEntry::sizeHint() const
{
    // Measured bold, so the hint covers the label's widest form even though it is painted bold
    // only while selected.
    const QFontMetrics fm(sized(font(), 14, true));
    // The 72 units are the 16 before the icon, the 24 icon, the 16 gap and 16 on the right; a 100
    // pixel label at scale 1 gives 172 by 48.
    return QSize(scaled(16 + 24 + 16 + 16) + fm.horizontalAdvance(text()), scaled(48));
}

void SectionEntry::restyle()
{
    updateGeometry();
    update();
}

void SectionEntry::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor highlight = Tone::highlight();
    const QRectF box = QRectF(rect()).adjusted(scaled(8), scaled(2), -scaled(8), -scaled(2));
    // A selected entry gets a 10 percent highlight fill; a pressed but unselected one gets 5
    // percent.
    if (m_selected || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Tone::withAlpha(highlight, m_selected ? 0.1 : 0.05));
        p.drawRoundedRect(box, scaled(8), scaled(8));
    }
    const int icon = scaled(24);
    // The icon is centred vertically: a 48 high entry with a 24 icon puts its top at 12.
    const QRect iconRect(int(box.left()) + scaled(8), (height() - icon) / 2, icon, icon);
    p.setFont(Icons::font(icon));
    p.setPen(m_selected ? Tone::accentMark() : Tone::grey());
    // The icon name is drawn as text in the icon font.
    p.drawText(iconRect, Qt::AlignCenter, m_icon);
    p.setFont(sized(font(), 14, m_selected));
    p.setPen(Tone::text());
    // Text starts 16 scaled past the first pixel after the icon and ends 24 scaled short of the
    // right edge.
    const QRect textRect(iconRect.right() + 1 + scaled(16), 0, width() - iconRect.right() - scaled(24), height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- ThemeSwatch ----

namespace {
// Unscaled diameter of the swatch circle.
constexpr double kSwatch = 60;
constexpr double kShadow = 6; // room around the circle for its shadow
} // namespace

ThemeSwatch::ThemeSwatch(int index, QWidget* parent)
    : QAbstractButton(parent)
    , m_index(index)
{
    setText(appThemes().at(size_t(index)).name);
    setCursor(Qt::PointingHandCursor);
    setToolTip(text());
}

void ThemeSwatch::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

QFont ThemeSwatch::nameFont() const
{
    return sized(font(), 12, m_selected);
}

QSize ThemeSwatch::sizeHint() const
{
    const QFontMetrics fm(nameFont());
    // The circle plus shadow room on both sides, 72 unscaled; the swatch is as wide as the wider
    // of this and its name plus 4.
    const int circle = scaled(kSwatch + 2 * kShadow);
    return QSize(qMax(circle, fm.horizontalAdvance(text()) + scaled(4)), circle + scaled(4) + fm.height());
}

void ThemeSwatch::restyle()
{
    updateGeometry();
    update();
}

void ThemeSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = appThemes().at(size_t(m_index));
    const double d = kSwatch * uiScale();
    const QPointF centre(width() / 2.0, scaled(kShadow) + d / 2);

    // A soft shadow: rings of falling opacity, a little below the circle.
    p.setPen(Qt::NoPen);
    // Four rings from radius d/2 + 4 down to d/2 + 1, each at alpha 14, overlap so the shadow
    // darkens toward the circle's edge.
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 14));
        const double r = d / 2 + i * uiScale();
        p.drawEllipse(centre + QPointF(0, 2 * uiScale()), r, r);
    }
    p.setBrush(argb(theme.primary));
    p.drawEllipse(centre, d / 2, d / 2);

    if (m_selected) {
        const double ring = 4 * uiScale();
        p.setBrush(Qt::NoBrush);
        // Ring and check stand out from the swatch's own colour, whatever the applied theme.
        const QColor swatch = argb(theme.primary);
        p.setPen(QPen(Tone::readableOn(swatch, Tone::accentMark(), Tone::kLargeRatio), ring));
        // Inset by half the pen width so the stroke lies inside the circle's edge.
        p.drawEllipse(centre, d / 2 - ring / 2, d / 2 - ring / 2);
        const int icon = scaled(28);
        p.setFont(Icons::font(icon));
        p.setPen(Tone::onFill(swatch, Tone::kLargeRatio));
        p.drawText(QRectF(centre.x() - icon / 2.0, centre.y() - icon / 2.0, icon, icon), Qt::AlignCenter,
                   QStringLiteral("check"));
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Tone::accentMark(), qMax(1.0, 2 * uiScale())));
        // Drawn 3 scaled outside the circle so it is not hidden by the selection ring.
        p.drawEllipse(centre, d / 2 + scaled(3), d / 2 + scaled(3));
    }

    p.setFont(nameFont());
    p.setPen(Tone::text());
    // Same offset as in sizeHint, so the name sits just under the shadow room.
    const int top = scaled(kSwatch + 2 * kShadow) + scaled(4);
    p.drawText(QRect(0, top, width(), height() - top), Qt::AlignHCenter | Qt::AlignTop, text());
}

// ---- CartridgeTile ----

CartridgeTile::CartridgeTile(const QString& id, QWidget* parent)
    : QAbstractButton(parent)
    , m_id(id)
{
    setText(id);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CartridgeTile::setState(const QString& name, bool current)
{
    if (m_name == name && m_current == current)
        return;
    m_name = name;
    m_current = current;
    // The tooltip carries the full name, since the painted one may be elided.
    setToolTip(name);
    update();
}

QSize CartridgeTile::sizeHint() const
{
    return QSize(scaled(120), scaled(96));
}

void CartridgeTile::restyle()
{
    updateGeometry();
    update();
}

void CartridgeTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor highlight = Tone::highlight();
    const double border = qMax(1.0, uiScale());
    // Inset by half the border so the stroke is not clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(Tone::accentMark(), border));
    QColor fill = m_current ? highlight : argb(currentTheme().card);
    if (isDown())
        fill = fill.darker(108);
    p.setBrush(fill);
    p.drawRoundedRect(box, scaled(12), scaled(12));

    const QFont nameFont = sized(font(), 12, true);
    const QFont letterFont = sized(font(), 32, true);
    const QFontMetrics nm(nameFont), lm(letterFont);
    const int gap = scaled(2);
    // Centres the name, gap and letter block: with height 96, a 16 high name, gap 2 and 40 high
    // letter, top is (96 - 58) / 2 = 19.
    const int top = (height() - nm.height() - gap - lm.height()) / 2;
    const QRect inner = rect().adjusted(scaled(6), 0, -scaled(6), 0);
    p.setFont(nameFont);
    // On the current tile's highlight fill the text takes an on-fill colour; otherwise grey is
    // adjusted to stay readable on the card.
    p.setPen(m_current ? Tone::onFill(fill) : Tone::readableOn(fill, Tone::grey()));
    p.drawText(QRect(inner.left(), top, inner.width(), nm.height()), Qt::AlignCenter,
               nm.elidedText(m_name, Qt::ElideRight, inner.width()));
    p.setFont(letterFont);
    p.setPen(m_current ? Tone::onFill(fill, Tone::kLargeRatio)
                       : Tone::readableOn(fill, Tone::accentMark(), Tone::kLargeRatio));
    // The id is drawn large under the name.
    p.drawText(QRect(inner.left(), top + nm.height() + gap, inner.width(), lm.height()), Qt::AlignCenter, m_id);
}
