#include "desktop/style/kept_label.h"

#include "desktop/style/kept_text.h"

#include <QTextDocument>
#include <QtMath>

std::optional<QSize> KeptLabel::keptSize() const
{
    // QLabel's own measure of a plain line with no indent, margin, frame, wrapping or mnemonic:
    // the text's bounding rectangle rounded out, plus the contents margins. The width it is given
    // does not matter for a line that does not wrap, so its size and minimum size are the same.
    if (wordWrap() || margin() != 0 || indent() > 0 || frameWidth() != 0 || buddy() || !pixmap().isNull() ||
        textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText ||
        (textFormat() == Qt::AutoText && Qt::mightBeRichText(text())))
        return std::nullopt;
    // The font is final once polished, as QLabel makes sure before it measures.
    ensurePolished();
    const std::optional<QSizeF> line =
        KeptText::lineSize(font(), *const_cast<KeptLabel*>(this), layoutDirection(), text());
    if (!line)
        return std::nullopt;
    const QMargins margins = contentsMargins();
    const QSize size(qCeil(line->width()) + margins.left() + margins.right(),
                     qCeil(line->height()) + margins.top() + margins.bottom());
    return size.expandedTo(minimumSize());
}

QSize KeptLabel::sizeHint() const
{
    const std::optional<QSize> size = keptSize();
    return size ? *size : QLabel::sizeHint();
}

QSize KeptLabel::minimumSizeHint() const
{
    const std::optional<QSize> size = keptSize();
    return size ? *size : QLabel::minimumSizeHint();
}

int KeptLabel::heightForWidth(int width) const
{
    const std::optional<QSize> size = keptSize();
    return size ? size->height() : QLabel::heightForWidth(width);
}
