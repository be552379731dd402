#include "desktop/style/app_style.h"

#include "desktop/style/kept_text.h"

#include <QPainter>
#include <QStyleFactory>

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void AppStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                            const QString& text, QPalette::ColorRole textRole) const
{
    // Disabled text is Fusion's own business; it is rare enough to be drawn as Fusion draws it.
    if (!enabled || text.isEmpty()) {
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
        return;
    }
    const QPen saved = painter->pen();
    if (textRole != QPalette::NoRole)
        painter->setPen(QPen(pal.brush(textRole), saved.widthF()));
    KeptText::draw(*painter, rect, flags, text);
    painter->setPen(saved);
}
