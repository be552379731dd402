#include "desktop/style/icons.h"

#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRawFont>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextLayout>

#include <optional>

namespace Icons {

QString family()
{
    static const QString name = [] {
        // The bundled TrueType copy, always: a system may list the same face as WOFF2 as well, and
        // the file registered last is the one drawn from. Opening the WOFF2 decompresses the whole
        // font (5 ms at the first icon drawn); the TrueType file opens at once. The list of system
        // fonts is read first, so that the bundled copy is registered after it.
        QFontDatabase::families();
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

namespace {

// The icon font at each pixel size, every size made from the first one asked for. A font of its own
// per size would have the system's font configuration worked through again for each (about 1.5 M
// instructions), and the first window alone draws icons in five sizes. Kept for the whole run and
// never destroyed: the fonts must not outlive the toolkit's font data at exit.
struct IconFonts {
    int baseSize = 0;
    QRawFont base;
    QHash<int, QRawFont> sized;
    // The font's ligature for each name; none when a name shapes to more than one glyph.
    QHash<QString, std::optional<quint32>> glyphs;

    QRawFont at(int pixelSize)
    {
        if (!baseSize) {
            baseSize = pixelSize;
            base = QRawFont::fromFont(font(pixelSize));
        }
        if (const auto found = sized.constFind(pixelSize); found != sized.constEnd())
            return *found;
        QRawFont raw = base;
        raw.setPixelSize(pixelSize);
        sized.insert(pixelSize, raw);
        return raw;
    }

    std::optional<quint32> glyph(const QString& name)
    {
        if (const auto found = glyphs.constFind(name); found != glyphs.constEnd())
            return *found;
        // The glyph a ligature shapes to is the same at every size.
        QTextLayout layout(name, font(baseSize));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        std::optional<quint32> glyph;
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() == 1 && runs.first().glyphIndexes().size() == 1)
            glyph = runs.first().glyphIndexes().first();
        glyphs.insert(name, glyph);
        return glyph;
    }
};

IconFonts& iconFonts()
{
    static auto* fonts = new IconFonts;
    return *fonts;
}

} // namespace

void draw(QPainter& painter, const QRectF& rect, const QString& name, int pixelSize)
{
    pixelSize = qMax(1, pixelSize);
    IconFonts& fonts = iconFonts();
    const QRawFont raw = fonts.at(pixelSize);
    const std::optional<quint32> glyph = raw.isValid() ? fonts.glyph(name) : std::nullopt;
    if (!glyph) {
        painter.save();
        painter.setFont(font(pixelSize));
        painter.drawText(rect, Qt::AlignCenter, name);
        painter.restore();
        return;
    }
    // Where the line of the text centred in the rectangle has its baseline.
    const qreal advance = raw.advancesForGlyphIndexes(QList<quint32>{*glyph}).value(0).x();
    const qreal height = raw.ascent() + raw.descent();
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({*glyph});
    run.setPositions({QPointF(0, 0)});
    painter.drawGlyphRun(
        QPointF(rect.x() + (rect.width() - advance) / 2, rect.y() + (rect.height() - height) / 2 + raw.ascent()), run);
}

namespace {

// The glyph drawn centred on a square of `side` logical pixels at the given pixel ratio.
QPixmap drawGlyph(const QString& name, const QColor& color, int side, qreal dpr)
{
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color);
    draw(p, QRect(0, 0, side, side), name, side);
    return pm;
}

qreal appPixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// Draws an icon's glyph only when a size, mode and pixel ratio is first asked for, and keeps it.
// A window shows few of its icons at first and hardly any disabled, and the first glyphs drawn
// through the font are slow. Answers as an icon holding the normal and the faded picture at the
// icon's size would: smaller requests are scaled down, larger ones get that size, and the active
// and selected modes come from the style.
class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(const QString& name, const QColor& color, int side)
        : m_name(name)
        , m_color(color)
        , m_side(qMax(1, side))
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const Key key{size.width(), size.height(), int(mode), scale};
        if (const auto found = m_cache.constFind(key); found != m_cache.cend())
            return *found;
        QPixmap pm = drawn(mode == QIcon::Disabled, scale);
        const QSize fitted = fit(pm.size(), size);
        if (pm.size() != fitted)
            pm = pm.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if ((mode == QIcon::Active || mode == QIcon::Selected) && qobject_cast<QApplication*>(qApp)) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pm, &option);
            if (!generated.isNull())
                pm = generated;
        }
        m_cache.insert(key, pm);
        return pm;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal dpr = device ? device->devicePixelRatio() : appPixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * dpr, mode, state, dpr));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return fit(QSize(m_side, m_side) * appPixelRatio(), size);
    }

    // The pictures the icon has of its own: the normal and the disabled one, in the off state.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        if (state != QIcon::Off || (mode != QIcon::Normal && mode != QIcon::Disabled))
            return {};
        return {QSize(m_side, m_side) * appPixelRatio()};
    }

    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("LumivoxGlyph"); }
    QIconEngine* clone() const override { return new GlyphIconEngine(m_name, m_color, m_side); }

private:
    struct Key {
        int width;
        int height;
        int mode;
        qreal scale;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, k.width, k.height, k.mode, k.scale);
        }
    };

    // The picture at the icon's own size, shrunk to fit a smaller request.
    static QSize fit(QSize actual, const QSize& request)
    {
        if (!actual.isNull() && (actual.width() > request.width() || actual.height() > request.height()))
            actual.scale(request, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap drawn(bool disabled, qreal scale) const
    {
        QColor color = m_color;
        if (disabled)
            color.setAlphaF(m_color.alphaF() * 0.38);
        return drawGlyph(m_name, color, m_side, scale);
    }

    const QString m_name;
    const QColor m_color;
    const int m_side;
    QHash<Key, QPixmap> m_cache;
};

} // namespace

QPixmap pixmap(const QString& name, const QColor& color, int pixelSize)
{
    return drawGlyph(name, color, qMax(1, pixelSize), appPixelRatio());
}

QIcon icon(const QString& name, const QColor& color, int pixelSize)
{
    return QIcon(new GlyphIconEngine(name, color, pixelSize));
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
