/*
 * Records the text a widget tree paints by rendering each visible widget onto a device whose
 * engine draws nothing and only keeps the text runs Qt hands it. collect walks the tree from the
 * root and renders each widget on its own. It shifts the runs into root coordinates and drops
 * those that the ancestors do not show. The remaining helpers judge a run against a screenshot:
 * the dominant colour around it, a translucent pen composited over that colour, and the WCAG
 * contrast ratio between the two.
 */
#include "support/desktop/drawn_text.h"

#include "desktop/style/icons.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QWidget>

#include <cmath>

namespace {

// A paint engine that draws nothing and keeps the text runs it is given.
class RecordingEngine final : public QPaintEngine {
public:
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    QList<DrawnText> texts;
    QWidget* widget = nullptr;
    QPointF offset;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    Type type() const override { return QPaintEngine::User; }

    // `p` is the baseline start, so the box spans from the ascent above it to the descent below
    // it, and is then mapped through the painter's full transform.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QString text = item.text().trimmed();
        if (text.isEmpty())
            return;
        const QFont font = item.font();
        const QFontMetricsF metrics(font);
        const QTransform t = painter()->combinedTransform();
        const QRectF local(p.x(), p.y() - metrics.ascent(), item.width(), metrics.ascent() + metrics.descent());
        // For a uniform scale s the determinant is s², so its square root gives s back: a painter
        // scaled by 2 has determinant 4 and yields 2.
        const double scale = std::sqrt(std::abs(t.determinant()));
        QColor color = painter()->pen().color();
        // A pen of alpha 1.0 under painter opacity 0.5 is recorded with alpha 0.5.
        color.setAlphaF(static_cast<float>(color.alphaF() * painter()->opacity()));
        DrawnText d;
        d.text = text;
        d.rect = t.mapRect(local).translated(offset);
        d.color = color;
        // Point sizes are converted at 96 dpi, the resolution the device reports, so 12 pt becomes
        // 16 px, which a scale of 2 then makes 32.
        d.pixelSize = (font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0) * scale;
        d.bold = font.weight() >= QFont::DemiBold;
        d.icon = font.family() == Icons::family();
        d.widget = widget;
        texts.append(d);
    }
};

// Reports itself as a plain 96-dpi, 32-bit device of ratio 1 and the given size, so that fonts and
// geometry resolve as they would on a simple screen.
class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size)
        : m_size(size)
    {
    }
    RecordingEngine engine;

    // Qt asks for the engine through a const method but needs a mutable pointer to it.
    QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Millimetres follow from pixels at 96 dpi; 96 px gives int(25.4) = 25 mm.
            return int(m_size.width() * 25.4 / 96);
        case PdmHeightMM:
            return int(m_size.height() * 25.4 / 96);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The scaled ratio is the ratio times this scale factor, so a ratio of 1 returns the
            // factor itself.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize m_size;
};

// The part of `widget` that its ancestors up to `root` let through, in root coordinates.
QRect shownRect(QWidget* widget, QWidget* root)
{
    // Starts from the widget's own rectangle in root coordinates, then intersects it with each
    // ancestor in turn. A child at x 10 to 109 inside a viewport 60 wide keeps only x 10 to 59.
    QRect shown(widget->mapTo(root, QPoint(0, 0)), widget->size());
    // When `widget` is the root itself, the loop starts at the root's parent and exits at once,
    // leaving the full root rectangle.
    for (QWidget* w = widget->parentWidget(); w && w != root->parentWidget(); w = w->parentWidget()) {
        if (w == root) {
            shown &= root->rect();
            break;
        }
        shown &= QRect(w->mapTo(root, QPoint(0, 0)), w->size());
    }
    return shown;
}

void collect(QWidget* widget, QWidget* root, QList<DrawnText>& out)
{
    if (!widget->isVisible())
        return;
    const QRect shown = shownRect(widget, root);
    if (shown.isEmpty())
        return;
    // Empty render flags leave out the children and the background, so each run is recorded once,
    // by the widget that draws it.
    RecordingDevice device(root->size());
    device.engine.widget = widget;
    const QPoint at = widget->mapTo(root, QPoint(0, 0));
    {
        QPainter painter(&device);
        // The inner block ends the painter before the runs are read.
        widget->render(&painter, QPoint(0, 0), QRegion(), QWidget::RenderFlags());
    }
    for (DrawnText d : std::as_const(device.engine.texts)) {
        d.rect.translate(at);
        // A run counts as shown by its centre; a run that is half cut off is kept, clipped to the
        // visible area.
        if (!shown.contains(d.rect.center().toPoint()))
            continue;
        d.rect &= QRectF(shown);
        out.append(d);
    }
    for (QObject* child : widget->children()) {
        // Windows are skipped because they are separate top-levels and are not shown inside the
        // root.
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            collect(w, root, out);
    }
}

double channel(double c)
{
    c /= 255.0;
    // Converts an 8-bit sRGB channel to linear light: 0 gives 0 and 255 gives 1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QList<DrawnText> recordDrawnTexts(QWidget* root)
{
    QList<DrawnText> out;
    collect(root, root, out);
    return out;
}

QColor backgroundAround(const QImage& image, const QRectF& rect, const QColor& text, int pad)
{
    // Alpha is forced to opaque everywhere, so that colours compare by RGB alone.
    const QRgb own = text.rgb() | 0xFF000000u;
    const QRect area = rect.toAlignedRect().adjusted(-pad, -pad, pad, pad) & image.rect();
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y) | 0xFF000000u;
            const int n = ++counts[c];
            // Ties keep whichever colour reached the count first. The text's own colour is counted
            // but never chosen.
            if (c != own && n > bestCount) {
                bestCount = n;
                best = c;
            }
        }
    }
    // When the area is empty or holds only the text's colour, that colour itself is returned.
    return bestCount < 0 ? QColor::fromRgb(own) : QColor::fromRgb(best);
}

double relativeLuminance(const QColor& color)
{
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // White against black gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composite(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    // Per channel, t·a + b·(1 − a): red 255 at alpha 0.5 over 0 gives lround(127.5) = 128. The
    // result is opaque.
    const auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

QString describeWidget(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("?");
    // A named widget gives "Class#name". Otherwise its class is followed by that of the nearest
    // named ancestor, and a tree with no names gives the class alone.
    QString text = QLatin1String(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        return text + QLatin1Char('#') + widget->objectName();
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            return text + QStringLiteral(" in ") + QLatin1String(w->metaObject()->className()) + QLatin1Char('#') +
                   w->objectName();
    }
    return text;
}
