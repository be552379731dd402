#include "desktop/style/app_style.h"

#include "desktop/style/kept_text.h"

#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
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

QIcon AppStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    // The search fields' clear button, the one standard picture of the first frame: Fusion's own,
    // read as the PNG it is. Read without naming its format, the first picture of a run is offered
    // to every image plugin first, which loads them all (and the JPEG library) before the first frame.
    if (standardIcon == SP_LineEditClearButton) {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/cleartext-16.png"), "png");
        reader.setAutoDetectImageFormat(false);
        if (const QImage clear = reader.read(); !clear.isNull())
            return QIcon(QPixmap::fromImage(clear));
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}
