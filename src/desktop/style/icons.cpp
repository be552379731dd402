#include "desktop/style/icons.h"

#include <QFontDatabase>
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

} // namespace Icons
