/*
 * Draws prompt pieces on the canvas. PiecePainter builds the piece outline, fills it and caches
 * finished sprites by look. DesktopPiece::layout places the lock icon, the name cut to two lines,
 * the delete mark and a weight badge in the piece's box. DesktopPiece::paint draws the shape and
 * then those parts, choosing text colours against the fill as it looks over the theme background,
 * with all sizes scaled by uiScale.
 */
#include "desktop/canvas/desktop_piece.h"

#include "core/utils/prompt_weight.h"
#include "desktop/style/icons.h"
#include "desktop/style/kept_text.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QTextLayout>

#include <cmath>

double PieceTheme::getWidth()
{
    return 90 * uiScale();
}

double PieceTheme::getHeight()
{
    return 80 * uiScale();
}

QColor PiecePainter::fillColor() const
{
    QColor c = argb(color);
    // Unselected pieces are drawn at 204 of 255 alpha, so the background shows through and the
    // fill must be composited before text colours are picked.
    c.setAlpha(isSelected ? 255 : 204);
    return c;
}

QPainterPath PiecePainter::path(const QSizeF& size) const
{
    const double w = size.width(), h = size.height();
    QPainterPath p;
    switch (design) {
    case PieceDesign::hexagon:
        // The flat top and bottom edges run from a quarter to three quarters of the width; the
        // side points sit at mid-height.
        p.moveTo(0.25 * w, 0);
        p.lineTo(0.75 * w, 0);
        p.lineTo(w, 0.5 * h);
        p.lineTo(0.75 * w, h);
        p.lineTo(0.25 * w, h);
        p.lineTo(0, 0.5 * h);
        p.closeSubpath();
        break;
    case PieceDesign::roundedRectangle:
        p.addRoundedRect(QRectF(0, 0, w, h), 8 * uiScale(), 8 * uiScale());
        break;
    case PieceDesign::oval:
        p.addEllipse(QRectF(0, 0, w, h));
        break;
    }
    return p;
}

void PiecePainter::paint(QPainter& painter, const QSizeF& size) const
{
    // Pieces of one look share one rendered shape: the raster engine fills every antialiased path
    // through its thread pool, which costs far more than copying finished pixels, and a canvas
    // shows dozens of pieces in a handful of colours. Scaled or rotated painters draw the path.
    if (painter.transform().type() > QTransform::TxTranslate || !painter.device()) {
        paintShape(painter, size);
        return;
    }
    // The sprite extends past the shape: a selected piece needs room for the glow and rim drawn
    // outside the path, and an unselected one needs a pixel for antialiased edges; ceil keeps the
    // offset whole.
    const double margin = std::ceil(isSelected ? 12 * uiScale() : 1.0);
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Every input that changes the pixels is in the key, so a resized, reselected or recoloured
    // piece, or a screen with another pixel ratio, gets its own sprite.
    const QString key = QStringLiteral("lumivox-piece/%1/%2/%3/%4/%5/%6")
                            .arg(int(design))
                            .arg(color)
                            .arg(isSelected)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio);
    QPixmap sprite;
    if (!QPixmapCache::find(key, &sprite)) {
        const QSizeF full(size.width() + 2 * margin, size.height() + 2 * margin);
        // Sized in device pixels and then tagged with the ratio, so it paints at logical size: at
        // ratio 2, a 90 by 80 piece with margin 1 becomes 184 by 164 pixels.
        sprite = QPixmap((full * ratio).toSize());
        sprite.setDevicePixelRatio(ratio);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        p.translate(margin, margin);
        paintShape(p, size);
        p.end();
        QPixmapCache::insert(key, sprite);
    }
    // The sprite's origin is the margin's outer corner, so it is drawn that far up and to the left
    // to put the shape at the piece origin.
    painter.drawPixmap(QPointF(-margin, -margin), sprite);
}

void PiecePainter::paintShape(QPainter& painter, const QSizeF& size) const
{
    const QPainterPath shape = path(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (isSelected) {
        // A soft cyan glow below the shape, then the white rim.
        const double elevation = 4 * uiScale();
        QColor glow = argb(Colors::cyanAccent);
        painter.save();
        // The glow is shifted down by half the elevation, so it spreads further below the piece
        // than above it.
        painter.translate(0, elevation * 0.5);
        // Widest and faintest first: i from 4 to 1 gives pen widths of 2, 1.5, 1 and 0.5
        // elevations at alphas 30, 38, 51 and 76, so the narrow, dense strokes land on top near
        // the edge.
        for (int i = 4; i >= 1; --i) {
            glow.setAlpha(153 / (i + 1));
            painter.setPen(QPen(glow, elevation * i * 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(shape);
        }
        painter.restore();
        painter.setPen(QPen(Qt::white, 2 * uiScale(), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawPath(shape);
    painter.restore();
}

QStringList elidedLines(const QString& text, const QFont& font, double width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // Words wrap where they can, and a word longer than the width is broken anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // On the last allowed line, if text remains after it, everything from that line's start is
        // collapsed to single spaces and elided to the width; with maxLines 2 and a name needing
        // three lines, the second line ends in an ellipsis.
        if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < text.size()) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            consumed = int(text.size());
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    Q_UNUSED(consumed);
    return lines;
}

namespace DesktopPiece {
namespace {

QFont nameFont()
{
    QFont f;
    f.setPixelSize(textPx(11));
    f.setBold(true);
    return f;
}

struct NameLines {
    QStringList lines;
    double width = 0;
};

// A name laid out once per font and width: a canvas repaints hundreds of pieces at a time, and
// shaping their names was most of what a repaint cost.
const NameLines& nameLines(const QString& name, const QFont& font, double available)
{
    static QHash<QString, NameLines> cache;
    // Unit separators keep font, width and name from running together; the width is written with
    // eight significant digits so close fractional widths still get separate entries.
    const QString key = font.key() + QChar(0x1f) + QString::number(available, 'g', 8) + QChar(0x1f) + name;
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        // Names come and go with the library; the cache starts afresh long before it matters.
        if (cache.size() >= 8192)
            cache.clear();
        NameLines lines;
        lines.lines = elidedLines(name, font, available, 2);
        const QFontMetricsF fm(font);
        for (const QString& line : std::as_const(lines.lines))
            lines.width = qMax(lines.width, fm.horizontalAdvance(line));
        lines.width = qMin(lines.width, available);
        it = cache.insert(key, lines);
    }
    // The reference points into the static hash and is invalidated by the next insertion or clear,
    // so callers copy what they need before calling again.
    return *it;
}

} // namespace

Layout layout(const PromptPiece& piece, bool isSelected, const QSizeF& size)
{
    const double s = uiScale();
    const double inset = 8 * s;
    const double lock = piece.isLocked ? 12 * s : 0, lockGap = piece.isLocked ? 4 * s : 0;
    const double mark = isSelected ? 14 * s : 0, markGap = isSelected ? 4 * s : 0;
    // The name gets the width left after the insets and any lock and mark with their gaps: at
    // scale 1, a locked, selected piece 90 wide leaves 90 - 16 - 12 - 4 - 14 - 4 = 40.
    const double available = qMax(0.0, size.width() - 2 * inset - lock - lockGap - mark - markGap);

    Layout l;
    const QFont font = nameFont();
    const NameLines& name = nameLines(piece.name, font, available);
    l.lines = name.lines;
    const double textWidth = name.width;
    const double textHeight = QFontMetricsF(font).height() * qMax<qsizetype>(1, l.lines.size());

    // One row, centred and only as wide as its content.
    const double rowWidth = lock + lockGap + textWidth + markGap + mark;
    // Starting half the leftover width in from the left edge centres the lock, name and mark as
    // one row.
    double x = (size.width() - rowWidth) / 2;
    const double cy = size.height() / 2;
    if (piece.isLocked) {
        l.lockIcon = QRectF(x, cy - lock / 2, lock, lock);
        x += lock + lockGap;
    }
    l.name = QRectF(x, cy - textHeight / 2, textWidth, textHeight);
    x += textWidth + markGap;
    if (isSelected)
        l.deleteMark = QRectF(x, cy - mark / 2, mark, mark);
    // The weight sits on the lower edge, clear of the name.
    const double weight = PromptWeight::parse(piece.spell).weight;
    if (weight != 1.0) {
        // Two decimals with one trailing zero dropped: 1.5 shows as 1.5 rather than 1.50, 2 shows
        // as 2.0, and 0.75 stays 0.75.
        l.weightText = QString::number(weight, 'f', 2);
        if (l.weightText.endsWith(QLatin1Char('0')))
            l.weightText.chop(1);
        const double w = 30 * s, h = 14 * s;
        l.weightBadge = QRectF((size.width() - w) / 2, size.height() - h - 3 * s, w, h);
    }
    return l;
}

void paint(QPainter& painter, const QRectF& box, const PromptPiece& piece, bool isSelected, double opacity)
{
    if (opacity <= 0)
        return;
    painter.save();
    // The opacity multiplies what the painter already has, so a faded parent fades the piece too.
    painter.setOpacity(painter.opacity() * opacity);
    // The piece origin becomes the box's top-left, so the shape, the layout rectangles and the
    // sprite offset all work in piece coordinates.
    painter.translate(box.topLeft());
    PiecePainter{piece.colorValue, PieceTheme::currentDesign, isSelected}.paint(painter, box.size());

    const Layout l = layout(piece, isSelected, box.size());
    // White where it reads on the piece's colour, else a deep shade of that colour: pale and
    // mid-tone categories are too light for white.
    const QColor fill = Tone::over(PiecePainter{piece.colorValue, PieceTheme::currentDesign, isSelected}.fillColor(),
                                   argb(currentTheme().background));
    const QColor text = Tone::onFill(fill);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!l.lockIcon.isEmpty()) {
        painter.setFont(Icons::font(int(l.lockIcon.height() + 0.5)));
        painter.setPen(Tone::onFill(fill, Tone::kLargeRatio));
        painter.drawText(l.lockIcon, Qt::AlignCenter, QStringLiteral("lock"));
    }
    painter.setFont(nameFont());
    painter.setPen(text);
    const double lineHeight = QFontMetricsF(painter.font()).height();
    for (int i = 0; i < l.lines.size(); ++i)
        KeptText::draw(painter,
                       QRectF(l.name.left() - 1, l.name.top() + i * lineHeight, l.name.width() + 2, lineHeight),
                       Qt::AlignCenter, l.lines[i]);
    if (!l.weightBadge.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawRoundedRect(l.weightBadge, l.weightBadge.height() / 2, l.weightBadge.height() / 2);
        QFont f = nameFont();
        f.setPixelSize(qMax(1, int(9 * uiScale() + 0.5)));
        painter.setFont(f);
        painter.setPen(Qt::white);
        painter.drawText(l.weightBadge, Qt::AlignCenter, l.weightText);
    }
    if (!l.deleteMark.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The mark reads on the piece's colour; its circle is a shade away from the mark.
        const QColor mark = Tone::onFill(fill, Tone::kLargeRatio * 1.2);
        painter.setBrush(mark == QColor(Qt::white) ? argb(Colors::black26) : Tone::withAlpha(Qt::white, 0.4));
        painter.drawEllipse(l.deleteMark);
        painter.setFont(Icons::font(int(10 * uiScale() + 0.5)));
        painter.setPen(mark);
        painter.drawText(l.deleteMark, Qt::AlignCenter, QStringLiteral("close"));
    }
    painter.restore();
}

} // namespace DesktopPiece
