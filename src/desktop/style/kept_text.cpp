#include "desktop/style/kept_text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <memory>

namespace KeptText {

namespace {

// One line shaped once, as drawText shapes it.
struct Line {
    std::shared_ptr<QTextLayout> layout;
    qreal advance = 0;
    qreal width = 0;
    qreal height = 0;
};

// Enough for a canvas of a thousand pieces, the sidebar and the labels; a few megabytes at most.
constexpr qsizetype kMaxKept = 4096;

// Per font: the canvas, the sidebar and the labels each draw in fonts of their own, paint after paint.
QHash<QString, QHash<QString, Line>>& keptLines()
{
    static QHash<QString, QHash<QString, Line>> fonts;
    return fonts;
}

// Fonts are resolved for the device drawn on, as drawText resolves them, and lines laid out in the
// painter's direction.
QString fontKey(const QFont& font, const QPaintDevice& device, Qt::LayoutDirection direction)
{
    return font.key() + u'@' + QString::number(device.logicalDpiY()) + u'/' + QString::number(int(direction));
}

// The lines of one font. A paint draws many lines in the same font; comparing fonts is cheaper
// than spelling out their keys.
QHash<QString, Line>& linesFor(const QFont& font, const QPaintDevice& device, Qt::LayoutDirection direction)
{
    static QFont lastFont;
    static int lastDpi = -1;
    static Qt::LayoutDirection lastDirection = Qt::LayoutDirectionAuto;
    static QHash<QString, Line>* last = nullptr;
    const int dpi = device.logicalDpiY();
    // Only this function adds fonts, and it takes the place afresh whenever it does.
    if (!last || dpi != lastDpi || direction != lastDirection || font != lastFont) {
        last = &keptLines()[fontKey(font, device, direction)];
        lastFont = font;
        lastDpi = dpi;
        lastDirection = direction;
    }
    return *last;
}

// The kept line under `key`, laid out from `shown`. Null on the first paint of a line: it is drawn
// directly then and laid out only when painted again, so text painted once (the first frame) costs
// what it did. `now` lays it out at once (text measured before it is painted).
const Line* line(const QString& key, const QString& shown, const QFont& font, QPaintDevice& device,
                 Qt::LayoutDirection direction, bool now = false)
{
    static qsizetype count = 0;
    QHash<QString, Line>* kept = &linesFor(font, device, direction);
    auto it = kept->find(key);
    if (it == kept->end()) {
        // Names come and go with the library; starting afresh now and then bounds the memory.
        if (count >= kMaxKept) {
            for (auto& fontLines : keptLines())
                fontLines.clear();
            count = 0;
        }
        it = kept->insert(key, Line());
        ++count;
        if (!now)
            return nullptr;
    }
    if (!it->layout) {
        auto layout = std::make_shared<QTextLayout>(shown, font, &device);
        layout->setCacheEnabled(true);
        QTextOption option;
        option.setTextDirection(direction);
        layout->setTextOption(option);
        layout->beginLayout();
        QTextLine measured = layout->createLine();
        // drawText's width for a line that does not wrap.
        measured.setLineWidth(0x01000000);
        layout->endLayout();
        it->advance = measured.horizontalAdvance();
        it->width = measured.naturalTextWidth();
        // The height drawText centres by: that of its one line, leading left out, unrounded. Taken
        // from this layout rather than measured again, which would shape the text a second time.
        it->height = measured.ascent() + measured.descent();
        it->layout = std::move(layout);
    }
    return &*it;
}

bool isPlainLine(const QString& text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c == u'&' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

} // namespace

std::optional<QSizeF> lineSize(const QFont& font, QPaintDevice& device, Qt::LayoutDirection direction,
                               const QString& text)
{
    // What draw() keeps: no right-to-left painters.
    if (direction == Qt::RightToLeft || !isPlainLine(text))
        return std::nullopt;
    const Line* kept = line(text, text, font, device, direction, true);
    return QSizeF(kept->width, kept->height);
}

void draw(QPainter& painter, const QRectF& box, int flags, const QString& text, Qt::TextElideMode elide)
{
    if (text.isEmpty())
        return;
    const QFont& font = painter.font();
    // Tabs, line breaks and mnemonics never reach the kept path (isPlainLine), so the flags that
    // only concern them (labels pass Qt::TextExpandTabs) change nothing there.
    constexpr int kLaidOutDirectly = Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::TextJustificationForced |
                                     Qt::TextIncludeTrailingSpaces | Qt::TextForceRightToLeft | Qt::AlignJustify;
    const Line* kept = nullptr;
    QString shown = text;
    QPaintDevice* device = painter.device();
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if (device && !(flags & kLaidOutDirectly) && direction != Qt::RightToLeft && isPlainLine(text)) {
        if (elide == Qt::ElideNone) {
            kept = line(text, text, font, *device, direction);
        } else {
            const QString key = text + QChar(0x1f) + QString::number(box.width()) + u':' + QString::number(int(elide));
            QHash<QString, Line>& fontLines = linesFor(font, *device, direction);
            const auto found = fontLines.constFind(key);
            if (found != fontLines.constEnd() && found->layout) {
                kept = &*found;
                shown = kept->layout->text();
            } else {
                shown = QFontMetricsF(font, device).elidedText(text, elide, box.width());
                kept = line(key, shown, font, *device, direction);
            }
            if (kept && !isPlainLine(kept->layout->text()))
                kept = nullptr;
        }
    } else if (elide != Qt::ElideNone) {
        shown = QFontMetricsF(font, device).elidedText(text, elide, box.width());
    }
    if (!kept) {
        painter.drawText(box, flags, shown);
        return;
    }
    // Placed and clipped as drawText places and clips one line.
    qreal x = 0, y = 0;
    if (flags & Qt::AlignBottom)
        y = box.height() - kept->height;
    else if (flags & Qt::AlignVCenter)
        y = (box.height() - kept->height) / 2;
    // The clip is decided on the line's natural width, its place on its advance.
    qreal boundsX = 0;
    if (flags & Qt::AlignRight) {
        x = box.width() - kept->advance;
        boundsX = box.width() - kept->width;
    } else if (flags & Qt::AlignHCenter) {
        x = (box.width() - kept->advance) / 2;
        boundsX = (box.width() - kept->width) / 2;
    }
    const QRectF bounds(box.x() + boundsX, box.y() + y, kept->width, kept->height);
    const bool clip = !(flags & Qt::TextDontClip) && !box.contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    kept->layout->lineAt(0).draw(&painter, QPointF(box.x() + x, box.y() + y));
    if (clip)
        painter.restore();
}

} // namespace KeptText
