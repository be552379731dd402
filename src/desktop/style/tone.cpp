#include "desktop/style/tone.h"

#include "desktop/style/theme_style.h"

namespace Tone {

QColor text()
{
    return argb(currentTheme().onBackground);
}
QColor grey()
{
    return argb(Colors::grey);
}
QColor highlight()
{
    return argb(currentTheme().highlight());
}
QColor primary()
{
    return argb(currentTheme().primary);
}
QColor divider()
{
    return argb(currentTheme().divider);
}
QColor white()
{
    return QColor(Qt::white);
}
QColor blue()
{
    return argb(Colors::blue);
}
QColor green()
{
    return argb(0xFF4CAF50u);
}
QColor orange()
{
    return argb(Colors::orange);
}
QColor red()
{
    return argb(Colors::red);
}
QColor teal()
{
    return argb(0xFF59D9CCu);
}

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace Tone
