/*
 * A fixed-size line: applyScale turns the unscaled thickness into at least one pixel across the
 * orientation, and paintEvent fills the widget with the theme's divider colour.
 */
#include "desktop/atelier/atelier_divider.h"

#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QPainter>

AtelierDivider::AtelierDivider(Qt::Orientation orientation, double thickness, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_thickness(thickness)
{
    applyScale();
}

void AtelierDivider::applyScale()
{
    const int t = qMax(1, scaled(m_thickness));
    if (m_orientation == Qt::Horizontal)
        setFixedHeight(t);
    else
        setFixedWidth(t);
}

void AtelierDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), argb(currentTheme().divider));
}
