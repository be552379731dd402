/*
 * Shows read-only wrapped text in a scroll area and breaks it into lines only as far as painting
 * or a hit test needs. setText and relayout clear the stored lines, and breakLines appends more of
 * them, working through the text in chunks of kChunk characters. updateScrollRange guesses the
 * full height from the lines broken so far. paintEvent and positionAt shape each visible line
 * again with layoutLine. The selection is kept as the positions m_anchor and m_cursor in m_text,
 * which are also valid in m_shaped because the two strings have the same length.
 */
#include "desktop/canvas/prompt_view.h"

#include "desktop/dialogs/copy_notice.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Text broken into lines per step: a few screens of a wide prompt area.
constexpr int kChunk = 2048;

} // namespace

PromptView::PromptView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // Lines always wrap to the viewport width, so there is never anything to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    updateScrollRange();
}

void PromptView::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Hard breaks in a spell are shown as breaks; positions stay those of the text.
    m_shaped = text;
    // Each '\n' becomes one QChar::LineSeparator, which QTextLayout treats as a forced break. The
    // swap is one character for one, so every stored Line start and every selection position means
    // the same place in m_text and in m_shaped.
    m_shaped.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Positions from the old text could point past the end of the new one, so the selection
    // collapses to the start.
    m_anchor = m_cursor = 0;
    relayout();
}

QString PromptView::selectedText() const
{
    // The anchor may come after the cursor when the user drags upward, so the two are ordered
    // before slicing.
    const int from = std::min(m_anchor, m_cursor), to = std::max(m_anchor, m_cursor);
    return m_text.mid(from, to - from);
}

void PromptView::selectAll()
{
    m_anchor = 0;
    m_cursor = int(m_text.size());
    viewport()->update();
}

void PromptView::copy()
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        copyWithNotice(this, selected);
}

double PromptView::margin() const
{
    return 4;
}

double PromptView::lineHeight() const
{
    // The value is clamped to at least 1 because it is used as a divisor in firstVisibleLine,
    // positionAt and relayout.
    return std::max(1.0, QFontMetricsF(font()).lineSpacing());
}

double PromptView::lineWidth() const
{
    // The value is clamped to at least 1 so that a viewport narrower than both margins still gives
    // a positive wrap width.
    return std::max(1.0, viewport()->width() - 2 * margin());
}

void PromptView::relayout()
{
    m_lines.clear();
    m_brokenTo = 0;
    // The width is recorded so that viewportEvent can tell a change in width, which needs new
    // breaks, from a change in height only.
    m_brokenWidth = lineWidth();
    // Empty text counts as fully broken with no lines, so breakLines returns at once.
    m_complete = m_shaped.isEmpty();
    breakLines(firstVisibleLine() + int(std::ceil(viewport()->height() / lineHeight())) + 1);
    viewport()->update();
}

void PromptView::breakLines(int count)
{
    if (m_complete || int(m_lines.size()) >= count)
        return;
    const double width = m_brokenWidth;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    while (!m_complete && int(m_lines.size()) < count) {
        int length = std::min(kChunk, int(m_shaped.size()) - m_brokenTo);
        const bool last = m_brokenTo + length >= m_shaped.size();
        // The chunk is not allowed to end between the two halves of a surrogate pair. It is
        // shortened by one, so the high surrogate starts the next chunk together with its partner.
        if (!last && m_shaped.at(m_brokenTo + length - 1).isHighSurrogate())
            --length;
        QTextLayout layout(m_shaped.mid(m_brokenTo, length), font());
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<Line> found;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // textStart is relative to the chunk, so the chunk's offset turns it into a position
            // in the whole text.
            found.push_back({m_brokenTo + line.textStart(), line.textLength()});
        }
        layout.endLayout();
        // The last line of a piece of text may go on past it: it is broken again with what follows.
        if (!last && found.size() > 1)
            found.pop_back();
        // If no new line ends past m_brokenTo, another pass would not make progress, so breaking
        // stops here and the loop cannot run forever.
        if (found.empty() || found.back().start + found.back().length <= m_brokenTo) {
            m_complete = true; // nothing more to break
            break;
        }
        m_lines.insert(m_lines.end(), found.begin(), found.end());
        m_brokenTo = found.back().start + found.back().length;
        m_complete = last;
    }
    updateScrollRange();
}

void PromptView::updateScrollRange()
{
    // Until every line is broken, the rest of the text is assumed to break like the part before.
    double lines = double(m_lines.size());
    if (!m_complete) {
        // Characters per line so far is used as the rate for the rest of the text. For example, 40
        // lines covering 2000 characters give 50 per line, so 8000 characters left add ceil(8000 /
        // 50) = 160 lines to the estimate.
        const double perLine = m_lines.empty() ? 1.0 : double(m_brokenTo) / double(m_lines.size());
        lines += std::ceil(double(m_shaped.size() - m_brokenTo) / std::max(1.0, perLine));
    }
    const int content = int(std::ceil(lines * lineHeight() + 2 * margin()));
    QScrollBar* bar = verticalScrollBar();
    // The range is the content height less one page. Content that fits in the viewport gives a
    // range of 0.
    bar->setRange(0, std::max(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(std::max(1, int(lineHeight())));
}

int PromptView::firstVisibleLine() const
{
    return std::max(0, int((verticalScrollBar()->value() - margin()) / lineHeight()));
}

void PromptView::layoutLine(QTextLayout& layout, const Line& line) const
{
    layout.setText(m_shaped.mid(line.start, line.length));
    layout.setFont(font());
    QTextOption option;
    // The stored Line already is one wrapped line, so it is shaped again without wrapping to keep
    // it as exactly one QTextLine.
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine only = layout.createLine();
    if (only.isValid())
        only.setLineWidth(lineWidth());
    layout.endLayout();
}

int PromptView::positionAt(const QPoint& point)
{
    // The y position in content coordinates is divided by the line height. The lines up to that
    // index are broken first, so a click below the broken part still finds its line.
    const int index = std::max(0, int((point.y() + verticalScrollBar()->value() - margin()) / lineHeight()));
    breakLines(index + 1);
    if (index >= int(m_lines.size()))
        return int(m_text.size());
    const Line& line = m_lines[size_t(index)];
    QTextLayout layout;
    layoutLine(layout, line);
    const QTextLine laid = layout.lineAt(0);
    if (!laid.isValid())
        return line.start;
    return line.start + laid.xToCursor(point.x() - margin());
}

void PromptView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const double height = lineHeight();
    const int first = firstVisibleLine();
    // Scrolling into text that has not been broken yet breaks it here. This also refines the
    // scroll range estimate.
    breakLines(first + int(std::ceil(viewport()->height() / height)) + 1);
    const int from = std::min(m_anchor, m_cursor), to = std::max(m_anchor, m_cursor);
    const double scroll = verticalScrollBar()->value();
    painter.setPen(palette().color(QPalette::Text));
    for (int i = first; i < int(m_lines.size()); ++i) {
        // Drawing stops at the first line that starts below the viewport.
        const double y = margin() + i * height - scroll;
        if (y > viewport()->height())
            break;
        const Line& line = m_lines[size_t(i)];
        QTextLayout layout;
        layoutLine(layout, line);
        QList<QTextLayout::FormatRange> selections;
        // The selection is clipped to this line and turned into a position inside it. For example,
        // a selection from 10 to 30 on a line that starts at 25 with length 20 highlights 0 to 5.
        const int start = std::max(from, line.start), end = std::min(to, line.start + line.length);
        if (start < end) {
            QTextLayout::FormatRange range;
            range.start = start - line.start;
            range.length = end - start;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selections.append(range);
        }
        layout.draw(&painter, QPointF(margin(), y), selections);
    }
}

bool PromptView::viewportEvent(QEvent* event)
{
    // The viewport narrows when the scroll bar appears, without the view itself resizing.
    if (event->type() == QEvent::Resize) {
        // A new width invalidates every break. A change in height only moves the page size and the
        // scroll range.
        if (lineWidth() != m_brokenWidth)
            relayout();
        else
            updateScrollRange();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void PromptView::scrollContentsBy(int, int)
{
    // Nothing is scrolled as pixels. paintEvent places every line from the current scroll bar
    // value.
    viewport()->update();
}

void PromptView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_cursor = positionAt(event->position().toPoint());
    // A shift-click keeps the old anchor, so it extends the selection.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    viewport()->update();
}

void PromptView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_cursor = positionAt(event->position().toPoint());
    viewport()->update();
}

void PromptView::mouseReleaseEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void PromptView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_text.isEmpty())
        return;
    // The word under the pointer.
    const int at = std::min(positionAt(event->position().toPoint()), int(m_text.size()) - 1);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(at);
    const qsizetype start = words.isAtBoundary() ? at : words.toPreviousBoundary();
    words.setPosition(at);
    const qsizetype end = words.toNextBoundary();
    // A negative result means there is no boundary, so the selection falls back to the start or
    // the end of the text.
    m_anchor = start < 0 ? 0 : int(start);
    m_cursor = end < 0 ? int(m_text.size()) : int(end);
    viewport()->update();
}

void PromptView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void PromptView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("コピー"), this, &PromptView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(m_anchor != m_cursor);
    QAction* all = menu.addAction(QStringLiteral("すべて選択"), this, &PromptView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!m_text.isEmpty());
    menu.exec(event->globalPos());
}

void PromptView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A font change changes both the line height and the break positions, so all lines are broken
    // again.
    if (event->type() == QEvent::FontChange)
        relayout();
    else if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}
