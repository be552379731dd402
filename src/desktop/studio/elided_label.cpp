/*
 * A QLabel that draws its own text with QTextLayout, wrapping at word boundaries or anywhere. It
 * stops after maxLines lines and elides the remaining text onto the last one. visibleLines() is
 * the single source of lines: heightForWidth counts them to size a multi-line label, and
 * paintEvent draws exactly those lines, so the measured and drawn text agree.
 */
#include "desktop/studio/elided_label.h"

#include <QPainter>
#include <QTextLayout>

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent)
    : QLabel(parent)
    , m_maxLines(qMax(1, maxLines))
{
    // Ignored horizontally, so the layout may make the label narrower than its text, which is then
    // elided.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (m_maxLines > 1) {
        QSizePolicy policy = sizePolicy();
        // Only multi-line labels ask the layout for a height that depends on width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

QStringList ElidedLabel::visibleLines(int width) const
{
    QString source = text();
    // Hard newlines become line separators, which QTextLayout breaks at inside one paragraph.
    source.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics fm(font());
    QStringList lines;
    // Empty text or no width yields no lines at all.
    if (source.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(source, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // On the last allowed line, the rest of the text, with its breaks turned into spaces, is
        // elided into one line. E.g. with maxLines 2 the first line wraps normally and the second
        // holds everything after it; with maxLines 1 this happens on the first line.
        if (static_cast<int>(lines.size()) == m_maxLines - 1) {
            QString rest = source.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        QString part = source.mid(line.textStart(), line.textLength());
        // Separators and trailing spaces at the wrap point are removed so they add no width to an
        // aligned line.
        part.remove(QChar::LineSeparator);
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // The preferred size is the whole text on one line plus the margins.
    const int width = fm.horizontalAdvance(text()) + m.left() + m.right() + 1;
    return QSize(width, fm.height() + m.top() + m.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // The minimum width is two average characters, enough for an elided fragment.
    return QSize(fm.averageCharWidth() * 2 + m.left() + m.right(), fm.height() + m.top() + m.bottom());
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // At least one line high, even when the text is empty or the width is zero.
    const int lines = qMax(1, static_cast<int>(visibleLines(width - m.left() - m.right()).size()));
    return lines * fm.lineSpacing() + m.top() + m.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QFontMetrics fm(font());
    const QStringList lines = visibleLines(area.width());
    const int total = static_cast<int>(lines.size()) * fm.lineSpacing();
    int y = area.top();
    // Vertical alignment moves the whole block of lines; each line is then centred within its own
    // line height.
    if (alignment() & Qt::AlignVCenter)
        y += (area.height() - total) / 2;
    else if (alignment() & Qt::AlignBottom)
        y += area.height() - total;
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString& line : lines) {
        p.drawText(QRect(area.left(), y, area.width(), fm.lineSpacing()),
                   static_cast<int>(horizontal | Qt::AlignVCenter), line);
        y += fm.lineSpacing();
    }
}
