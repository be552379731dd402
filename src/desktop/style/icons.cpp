#include "desktop/style/icons.h"

#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QPointer>
#include <QTabBar>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace Icons {

QString family()
{
    static const QString name = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return name;
}

QFont font(int pixelSize)
{
    QFont f(family());
    f.setPixelSize(qMax(1, pixelSize));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QPixmap pixmap(const QString& name, const QColor& color, int pixelSize)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const int side = qMax(1, pixelSize);
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font(side));
    p.setPen(color);
    p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, name);
    return pm;
}

QIcon icon(const QString& name, const QColor& color, int pixelSize)
{
    QIcon result;
    result.addPixmap(pixmap(name, color, pixelSize), QIcon::Normal);
    QColor faded = color;
    faded.setAlphaF(color.alphaF() * 0.38);
    result.addPixmap(pixmap(name, faded, pixelSize), QIcon::Disabled);
    return result;
}

namespace {

struct Bound {
    QPointer<QWidget> widget;
    int tab; // -1 for a button
    QString name;
    Tone tone;
    int size;
    QColor fixed;
};

QList<Bound>& bound()
{
    static QList<Bound> list;
    return list;
}

QColor colorOf(const Bound& b)
{
    switch (b.tone) {
    case Tone::onPrimary:
        return ::Tone::onPrimary();
    case Tone::text:
        return argb(currentTheme().onBackground);
    default:
        // Fixed colours (amber, red) keep their hue but stand out from the theme's surfaces.
        return ::Tone::readableOnSurfaces(b.fixed, ::Tone::kLargeRatio);
    }
}

void apply(const Bound& b)
{
    const QIcon i = icon(b.name, colorOf(b), b.size);
    if (b.tab >= 0)
        static_cast<QTabBar*>(b.widget.data())->setTabIcon(b.tab, i);
    else
        static_cast<QAbstractButton*>(b.widget.data())->setIcon(i);
}

void add(Bound b)
{
    apply(b);
    bound().append(std::move(b));
}

} // namespace

void bind(QAbstractButton* button, const QString& name, Tone tone, int pixelSize, const QColor& fixed)
{
    // A button bound again keeps only its latest icon.
    bound().removeIf([button](const Bound& b) { return b.widget == button && b.tab < 0; });
    button->setIconSize(QSize(pixelSize, pixelSize));
    add({button, -1, name, tone, pixelSize, fixed});
}

void bindTab(QTabBar* tabs, int index, const QString& name, Tone tone, int pixelSize)
{
    tabs->setIconSize(QSize(pixelSize, pixelSize));
    add({tabs, index, name, tone, pixelSize, QColor()});
}

void refreshBound()
{
    bound().removeIf([](const Bound& b) { return b.widget.isNull(); });
    for (const Bound& b : std::as_const(bound()))
        apply(b);
}

} // namespace Icons
