#include "desktop/style/tone.h"

#include "desktop/style/theme_style.h"

#include <cmath>
#include <map>
#include <tuple>
#include <optional>

namespace Tone {

QColor text()
{
    return argb(currentTheme().onBackground);
}
QColor grey()
{
    return readableOnSurfaces(argb(Colors::grey));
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
    // Red texts (danger headers) and red fills under white text both need it a little deeper.
    return readableOnSurfaces(argb(Colors::red));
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

namespace {

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor background()
{
    return argb(currentTheme().background);
}

} // namespace

double luminance(const QColor& color)
{
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    const auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

namespace {

QColor searchReadable(const QColor& bg, const QColor& start, double ratio);

} // namespace

QColor readableOn(const QColor& surface, const QColor& preferred, double ratio)
{
    const QColor bg = surface.alpha() == 255 ? surface : over(surface, background());
    const QColor start = over(preferred, bg);
    // Kept per pair of colours: a canvas asks for the text colour of every piece it paints, and
    // the search below is slow next to a lookup.
    using Key = std::tuple<quint64, quint64, double>;
    static std::map<Key, QColor> found;
    const Key key{bg.rgba64(), start.rgba64(), ratio};
    if (const auto it = found.find(key); it != found.end())
        return it->second;
    if (found.size() >= 4096)
        found.clear();
    return found.emplace(key, searchReadable(bg, start, ratio)).first->second;
}

namespace {

QColor searchReadable(const QColor& bg, const QColor& start, double ratio)
{
    // A small margin, so that rounding in the painted pixels cannot tip a colour below the line.
    const double needed = ratio + 0.05;
    if (contrast(start, bg) >= needed)
        return start;
    // Walk the lightness both ways in small steps and keep the nearer colour that reads; the hue
    // and saturation stay, so the theme's colour stays recognisable.
    float h = 0, s = 0, l = 0, a = 1;
    start.getHslF(&h, &s, &l, &a);
    std::optional<QColor> best;
    float bestStep = 2;
    for (const float direction : {-1.0F, 1.0F}) {
        for (float step = 0.01F; step <= 1.0F; step += 0.01F) {
            const float next = l + direction * step;
            if (next < 0 || next > 1)
                break;
            const QColor candidate = QColor::fromHslF(h, s, next);
            if (contrast(candidate, bg) >= needed) {
                if (step < bestStep) {
                    bestStep = step;
                    best = candidate;
                }
                break;
            }
        }
    }
    if (best)
        return *best;
    const QColor black(Qt::black), white(Qt::white);
    return contrast(black, bg) >= contrast(white, bg) ? black : white;
}

} // namespace

QColor readableOnSurfaces(const QColor& preferred, double ratio)
{
    // A tenth more than needed: these colours also sit on light tints of the surfaces (selected
    // entries, header strips, slot cards).
    const double target = ratio * 1.1;
    const QColor bg = background(), card = argb(currentTheme().card);
    const QColor onBg = readableOn(bg, preferred, target);
    return contrast(onBg, card) >= target + 0.05 ? onBg : readableOn(card, onBg, target);
}

namespace {

QColor accentFor(double ratio)
{
    const QColor bg = background();
    const QColor preferred = contrast(highlight(), bg) >= ratio ? highlight() : primary();
    return readableOnSurfaces(preferred, ratio);
}

} // namespace

QColor accent()
{
    return accentFor(kTextRatio);
}

QColor accentMark()
{
    return accentFor(kLargeRatio);
}

QColor onPrimary()
{
    const AppTheme& t = currentTheme();
    return readableOn(argb(t.primary), argb(t.onPrimary));
}

QColor onHighlight()
{
    const AppTheme& t = currentTheme();
    return readableOn(highlight(), t.isDark() ? argb(t.onBackground) : argb(t.onPrimary));
}

QColor greyOn(const QColor& bg, double ratio)
{
    return readableOn(bg.isValid() ? bg : background(), grey(), ratio);
}

QColor onFill(const QColor& fill, double ratio)
{
    const QColor bg = fill.alpha() == 255 ? fill : over(fill, background());
    if (contrast(white(), bg) >= ratio + 0.05)
        return white();
    // A deep shade of the fill's own hue reads better on it than a neutral grey.
    return readableOn(bg, bg, ratio);
}

} // namespace Tone
