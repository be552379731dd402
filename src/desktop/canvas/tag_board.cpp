/*
 * Shows the library's categories as a scrollable board of headers and tag chips, for picking
 * materials by click, keyboard or drag. All items live in one flat array in library order, with
 * each category holding its first index and count, so reload can replace just the items one edit
 * changed instead of reading the whole library again. A list of entries (headers and tags) is
 * rebuilt from that array for the open categories or the search matches, and rectangles are laid
 * out lazily, only as far down as painting, hit-testing or scrolling needs. The scroll range comes
 * from an estimate that improves as more of the board is laid out.
 */
#include "desktop/canvas/tag_board.h"

#include "core/controllers/library_rules.h"
#include "core/controllers/puzzle_controller.h"
#include "core/utils/splice.h"
#include "desktop/canvas/canvas_sidebar.h"
#include "desktop/canvas/draggable_tag.h"
#include "desktop/style/icons.h"
#include "desktop/style/kept_text.h"
#include "desktop/style/rounded_box.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/drag_payload.h"

#include <QApplication>
#include <QDrag>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {

// Uses the key's text when json::present finds a value for it, and the fallback otherwise.
QString textOr(const Json& object, const char* key, const QString& fallback)
{
    const Json* v = json::present(object, key);
    return v ? json::toText(*v) : fallback;
}

// Space around the content on every side, at the current UI scale.
int margin()
{
    return scaled(8);
}

// Extra indent of chip rows inside a section box; added to the margin on both the left and the
// right.
int tagInset()
{
    return scaled(6) + 1;
}

} // namespace

// Horizontal scrolling is off because chips wrap to the viewport width. Strong focus lets the
// keyboard move the current entry, and mouse tracking lets moves without a button change the
// cursor shape.
TagBoard::TagBoard(PuzzleController& controller, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("tagBoard"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    connect(&UiScale::instance(), &UiScale::changed, this, [this] {
        // Chip widths depend on the scale, so every cached width is marked unknown (-1) and
        // measured again on the next layout.
        std::fill(m_widths.begin(), m_widths.end(), -1);
        invalidateLayout();
    });
    reload();
}

// Key "l" is the label, with a fallback title when absent, and "v" the spell, empty when absent.
TagBoard::Item TagBoard::readItem(const Json& item, int category)
{
    return {textOr(item, "l", QStringLiteral("無題")), textOr(item, "v", QString()), category};
}

// Appends the category's items to the given vector and leaves the category's first index for the
// caller to set; a category without an "items" array gets a count of 0.
TagBoard::Category TagBoard::readCategory(const Json& category, int index, std::vector<Item>& items) const
{
    Category c;
    c.title = textOr(category, "name", QStringLiteral("無題"));
    c.color = CanvasSidebar::categoryColor(category);
    c.negative = library::isNegativeCategory(category);
    // Counting from the vector's size before the append gives only this category's items, even
    // when earlier categories are already in the vector.
    const size_t first = items.size();
    const Json* list = json::find(category, "items");
    if (list && list->is_array())
        for (const Json& item : *list)
            items.push_back(readItem(item, index));
    c.count = int(items.size() - first);
    return c;
}

// Reads one category again in full and splices its new items over its old range in the flat array.
void TagBoard::reloadCategory(int index)
{
    std::vector<Item> items;
    Category& c = m_categories[size_t(index)];
    const int first = c.first;
    const int oldCount = c.count;
    c = readCategory(m_controller.categories()[size_t(index)], index, items);
    // Old first and count are put back because spliceItems needs the old range and adds the size
    // difference to the count itself.
    c.first = first;
    c.count = oldCount;
    spliceItems(index, 0, size_t(oldCount), std::move(items));
}

// Replaces items first..first+oldCount of a category with the newCount items now at that place in
// the controller's list. Example: a 10-item category where 2 items at 3 were replaced by 3 must
// now list 10 - 2 + 3 = 11 items, and items 3, 4 and 5 are read.
void TagBoard::replaceItems(int index, size_t first, size_t oldCount, size_t newCount)
{
    const Category& c = m_categories[size_t(index)];
    const Json* list = json::find(m_controller.categories()[size_t(index)], "items");
    // When the list does not agree with the change, the whole category is read again instead.
    if (!list || !list->is_array() || first + oldCount > size_t(c.count) ||
        list->size() != size_t(c.count) - oldCount + newCount) {
        reloadCategory(index);
        return;
    }
    std::vector<Item> items;
    items.reserve(newCount);
    for (size_t i = first; i < first + newCount; ++i)
        items.push_back(readItem((*list)[i], index));
    spliceItems(index, first, oldCount, std::move(items));
}

// first is relative to the category. Example: a category starting at 120 with first 3 replaces
// from flat index 123; with 3 new items for 2 old, the delta of +1 is added to its count and to
// every later category's start.
void TagBoard::spliceItems(int index, size_t first, size_t oldCount, std::vector<Item> items)
{
    Category& c = m_categories[size_t(index)];
    const size_t at = size_t(c.first) + first;
    const int delta = int(items.size()) - int(oldCount);
    // New items get unknown widths, kept in step with m_items.
    replaceRange(m_widths, at, oldCount, std::vector<int>(items.size(), -1));
    replaceRange(m_items, at, oldCount, std::move(items));
    c.count += delta;
    for (size_t later = size_t(index) + 1; later < m_categories.size(); ++later)
        m_categories[later].first += delta;
}

void TagBoard::reload()
{
    // Only the categories the controller replaced since the last read are read again, while the
    // list itself kept its order; a library of 100,000 materials is not read anew for one edit.
    const std::vector<quint64>& revisions = m_controller.categoryRevisions();
    // Only a list with the same revision and the same number of categories as last read can be
    // patched category by category.
    if (m_read && m_readListRevision == m_controller.categoryListRevision() &&
        revisions.size() == m_categories.size() && m_readRevisions.size() == revisions.size()) {
        bool changed = false;
        const PuzzleController::ItemChange& items = m_controller.lastItemChange();
        for (size_t c = 0; c < revisions.size(); ++c)
            if (revisions[c] != m_readRevisions[c]) {
                // Only some items changed since this category was read: take just those.
                if (items.category == qsizetype(c) && items.from == m_readRevisions[c] && items.to == revisions[c])
                    replaceItems(int(c), items.first, items.oldCount, items.newCount);
                else
                    reloadCategory(int(c));
                changed = true;
            }
        // Nothing changed since the last read: entries, matches and the search index stay as they
        // are.
        if (!changed)
            return;
    } else {
        // First read, or the category list itself changed: everything is read again in library
        // order.
        m_categories.clear();
        m_items.clear();
        for (const Json& category : m_controller.categories()) {
            const int first = int(m_items.size());
            Category c = readCategory(category, int(m_categories.size()), m_items);
            c.first = first;
            m_categories.push_back(std::move(c));
        }
        m_widths.assign(m_items.size(), -1);
    }
    m_read = true;
    m_readRevisions = revisions;
    m_readListRevision = m_controller.categoryListRevision();
    // The search index is dropped and built again only when something searches; an active query is
    // run again at once on the new items.
    m_index.clear();
    m_indexed = false;
    m_matches = m_terms.isEmpty() ? std::vector<int>() : index().find(m_query);
    rebuildEntries();
}

const SearchIndex& TagBoard::index()
{
    // Built by the first search after a reload: an edit of the library does not fold every
    // material again while nobody searches.
    if (!m_indexed) {
        // Each item is added in flat order, so a match's number is its index in m_items.
        m_index.clear();
        m_index.reserve(qsizetype(m_items.size()));
        for (const Item& item : m_items)
            m_index.add(item.label, item.spell);
        m_indexed = true;
    }
    return m_index;
}

// Same terms as before: only the text is kept, and the matches, current entry and scroll position
// stay.
void TagBoard::setQuery(const QString& query)
{
    const QStringList terms = TextSearch::terms(query);
    if (terms == m_terms) {
        m_query = query;
        return;
    }
    // A query that only grew can only lose matches: look among the previous ones.
    const bool narrowing =
        !m_terms.isEmpty() && !terms.isEmpty() && TextSearch::fold(query).startsWith(TextSearch::fold(m_query));
    if (terms.isEmpty())
        m_matches.clear();
    else
        m_matches = narrowing ? index().findAmong(query, m_matches) : index().find(query);
    m_query = query;
    m_terms = terms;
    // The current entry is dropped, so rebuildEntries picks the first match and the view goes back
    // to the top.
    m_current = -1;
    rebuildEntries();
    verticalScrollBar()->setValue(0);
}

// Empty title for a category out of range.
QString TagBoard::categoryTitle(int category) const
{
    return category >= 0 && category < categoryCount() ? m_categories[size_t(category)].title : QString();
}

// Open categories are kept by title, so they stay open when a reload renumbers them; categories
// with the same title open and close together.
bool TagBoard::isExpanded(int category) const
{
    return m_open.contains(categoryTitle(category));
}

// While searching, entries do not depend on which categories are open, so only the set changes.
void TagBoard::setExpanded(int category, bool expanded)
{
    if (category < 0 || category >= categoryCount() || expanded == isExpanded(category))
        return;
    if (expanded)
        m_open.insert(categoryTitle(category));
    else
        m_open.remove(categoryTitle(category));
    if (!isSearching())
        rebuildEntries();
}

// Entries are {category, item, header}; a header has item -1 and header set to its own index, and
// a tag records the index of its section's header.
void TagBoard::rebuildEntries()
{
    // The current entry is kept by what it shows, not by its position.
    const Entry kept = m_current >= 0 && m_current < int(m_entries.size()) ? m_entries[size_t(m_current)] : Entry{-1};
    m_entries.clear();
    m_tagEntries.clear();
    int header = -1;
    auto addHeader = [&](int category) {
        header = int(m_entries.size());
        m_entries.push_back({category, -1, header});
    };
    auto addTag = [&](int item) {
        m_tagEntries.push_back(int(m_entries.size()));
        m_entries.push_back({m_items[size_t(item)].category, item, header});
    };
    // A header is added each time a match's category differs from the previous match's.
    if (isSearching()) {
        int last = -1;
        for (int item : m_matches) {
            const int category = m_items[size_t(item)].category;
            if (category != last)
                addHeader(category);
            last = category;
            addTag(item);
        }
    } else {
        for (int c = 0; c < categoryCount(); ++c) {
            addHeader(c);
            if (isExpanded(c)) {
                const Category& category = m_categories[size_t(c)];
                for (int i = 0; i < category.count; ++i)
                    addTag(category.first + i);
            }
        }
    }
    // For each header, the index of the next header, or the entry count for the last one. Example:
    // entries H T T H H T give 3 for the header at 0, 4 for the one at 3 and 6 for the one at 4.
    m_sectionEnd.assign(m_entries.size(), int(m_entries.size()));
    int open = -1;
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (m_entries[size_t(i)].item < 0) {
            if (open >= 0)
                m_sectionEnd[size_t(open)] = i;
            open = i;
        }

    // The kept entry is found again by category and item; headers match through their item of -1.
    m_current = -1;
    if (kept.category >= 0)
        for (int i = 0; i < int(m_entries.size()); ++i)
            if (m_entries[size_t(i)].category == kept.category && m_entries[size_t(i)].item == kept.item) {
                m_current = i;
                break;
            }
    // While searching with nothing kept, the first match becomes current, so Enter adds it.
    if (m_current < 0 && isSearching() && !m_tagEntries.empty())
        m_current = m_tagEntries.front();
    invalidateLayout();
}

// ---- layout ----

int TagBoard::headerHeight() const
{
    return scaled(36);
}

// Measured with an empty label: every chip has the same height, and only the width depends on the
// label.
int TagBoard::chipHeight() const
{
    return DraggableTag::sizeFor(QString()).height();
}

// Width measured once per item and cached until the scale, palette or font changes.
int TagBoard::chipWidth(int item)
{
    int& w = m_widths[size_t(item)];
    if (w < 0)
        w = DraggableTag::sizeFor(m_items[size_t(item)].label).width();
    return w;
}

// Resets the layout cursor and lays out only down to the bottom of the current view; the rest is
// laid out on demand.
void TagBoard::invalidateLayout()
{
    m_rects.clear();
    m_layoutWidth = viewport()->width();
    m_cursorX = 0;
    m_cursorY = margin();
    m_rowHeight = 0;
    m_inTags = false;
    layoutTo(verticalScrollBar()->value() + viewport()->height());
    updateScrollRange();
    viewport()->update();
}

// Continues from the last laid-out entry and stops once the cursor passes y, so repeated calls
// only add rectangles.
void TagBoard::layoutTo(int y)
{
    const int width = m_layoutWidth;
    const int left = margin() + tagInset();
    // Kept at least 1 wide when the viewport is narrower than its margins.
    const int right = qMax(left + 1, width - margin() - tagInset());
    const int headerH = headerHeight();
    const int chipH = chipHeight();
    for (size_t i = m_rects.size(); i < m_entries.size(); ++i) {
        if (m_cursorY > y)
            break;
        const Entry& e = m_entries[i];
        QRect r;
        if (e.item < 0) {
            // A header after tags first closes the last chip row and adds a gap of 8 below it.
            if (m_inTags) {
                m_cursorY += m_rowHeight + scaled(8);
                m_inTags = false;
            }
            // Every header but the first has a gap of 6 above it.
            if (i > 0)
                m_cursorY += scaled(6);
            r = QRect(margin(), m_cursorY, qMax(1, width - 2 * margin()), headerH);
            m_cursorY += headerH;
        } else {
            if (!m_inTags) {
                m_inTags = true;
                m_cursorX = left;
                m_rowHeight = 0;
            }
            // A chip wider than the row is narrowed to the row width.
            const int w = qMin(chipWidth(e.item), right - left);
            // A chip wraps only when it is not the first on its row, so an oversize chip still
            // gets a row of its own. Example: at scale 1, left is 15 and right is 285 in a
            // 300-wide view, so a 60-wide chip at x 240 moves to the next row.
            if (m_cursorX > left && m_cursorX + w > right) {
                m_cursorX = left;
                m_cursorY += m_rowHeight;
                m_rowHeight = 0;
            }
            r = QRect(m_cursorX, m_cursorY, w, chipH);
            m_cursorX += w;
            m_rowHeight = qMax(m_rowHeight, chipH);
        }
        m_rects.push_back(r);
    }
}

// Lays out four view heights beyond the cursor at a time until the entry has a rectangle or all
// entries do.
void TagBoard::layoutThrough(int entry)
{
    while (int(m_rects.size()) <= entry && m_rects.size() < m_entries.size())
        layoutTo(m_cursorY + 4 * viewport()->height() + 1);
}

// The bottom laid out so far includes the open chip row and the bottom margin.
int TagBoard::estimatedHeight() const
{
    const int laidBottom = m_cursorY + (m_inTags ? m_rowHeight + scaled(8) : 0) + margin();
    // Exact once everything is laid out; 0 for a board without entries.
    if (m_rects.size() >= m_entries.size() || m_rects.empty())
        return m_entries.empty() ? 0 : laidBottom;
    // What is not laid out yet is taken to be as dense as what is.
    const double perEntry = double(laidBottom) / double(m_rects.size());
    // Example: 50 entries laid out to 2000 pixels average 40 each, so 150 entries in all are
    // estimated at 2000 + 100 × 40 = 6000.
    return laidBottom + int(perEntry * double(m_entries.size() - m_rects.size()));
}

// The range is set from the estimate and grows or shrinks as more of the layout becomes known.
void TagBoard::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(scaled(24));
    bar->setPageStep(viewport()->height());
    bar->setRange(0, qMax(0, estimatedHeight() - viewport()->height()));
}

// Bottom of a header's section box. When its last entry is not laid out yet, the box is taken to
// end just below the view, so it is drawn as continuing.
int TagBoard::sectionBottom(int header)
{
    const int last = m_sectionEnd[size_t(header)] - 1;
    if (last >= int(m_rects.size()))
        return verticalScrollBar()->value() + viewport()->height() + scaled(20);
    if (last == header)
        return m_rects[size_t(header)].bottom() + 1;
    // An open section ends 8 below its last chip row.
    return m_rects[size_t(last)].bottom() + 1 + scaled(8);
}

void TagBoard::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Chips wrap by width, so a new width lays everything out again; a new height only lays out
    // further.
    if (viewport()->width() != m_layoutWidth) {
        invalidateLayout();
        return;
    }
    layoutTo(verticalScrollBar()->value() + viewport()->height());
    updateScrollRange();
}

// The deltas are ignored: painting places everything by the scroll bar's value, so only the newly
// exposed part needs laying out.
void TagBoard::scrollContentsBy(int, int)
{
    layoutTo(verticalScrollBar()->value() + viewport()->height());
    updateScrollRange();
    viewport()->update();
}

void TagBoard::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Chip widths depend on font and style, so they are measured again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        std::fill(m_widths.begin(), m_widths.end(), -1);
        invalidateLayout();
    }
}

// The current entry's ring depends on focus, so gaining or losing it repaints.
void TagBoard::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TagBoard::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- painting ----

void TagBoard::drawSectionBox(QPainter& p, const QRectF& box, const QColor& fill, const QColor& border, int top,
                              int bottom)
{
    // Boxes shorter than a header plus one pixel are closed headers or sections holding nothing.
    const int radius = scaled(8);
    const QRect outer = box.toAlignedRect();
    // Closed headers, the most of what shows, are copied from a box painted once.
    if (outer.height() <= headerHeight() + 1) {
        p.drawPixmap(outer.topLeft(), roundedBox(outer.size(), fill, border, radius, viewport()->devicePixelRatioF()));
        return;
    }
    // An open section may be far taller than the view: only what shows is drawn, with the cut
    // ends (and their rounded corners) just outside it.
    QRectF shown = box;
    // The drawn box runs from two radii above the view to two radii below it, so the rounded
    // corners of the cut ends stay out of sight.
    shown.setTop(std::max(box.top(), qreal(top - 2 * radius)));
    shown.setBottom(std::min(box.bottom(), qreal(bottom + 2 * radius)));
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(shown, radius, radius);
}

void TagBoard::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    // Top and bottom of the view in content coordinates.
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // Lays out everything down to the view's bottom before drawing.
    layoutTo(bottom);
    if (m_entries.empty()) {
        // Without entries only a failed search shows a notice, naming the query.
        if (isSearching()) {
            QFont f = font();
            f.setPixelSize(textPx(13));
            p.setFont(f);
            p.setPen(QColor(0xFF9E9E9E));
            p.drawText(viewport()->rect().adjusted(margin(), margin(), -margin(), -margin()),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                       QStringLiteral("「%1」に一致する素材はありません").arg(m_query.trimmed()));
        }
        return;
    }
    // From here on all drawing uses content coordinates.
    p.translate(0, -top);
    // Rectangles are laid out in order with bottoms that never decrease, so a binary search finds
    // the first one reaching the view's top.
    const auto it =
        std::lower_bound(m_rects.begin(), m_rects.end(), top, [](const QRect& r, int y) { return r.bottom() < y; });
    if (it == m_rects.end())
        return;
    const int first = int(it - m_rects.begin());
    const QColor text = palette().color(QPalette::WindowText);
    // Focus rings in the accent that stands out from the background, also in dark themes.
    const QColor highlight = Tone::accentMark();
    const bool showCurrent = hasFocus() || isSearching();

    // Section boxes first: a header with the tags of an open category inside its tint.
    for (int h = m_entries[size_t(first)].header; h < int(m_rects.size()) && m_rects[size_t(h)].top() <= bottom;
         h = m_sectionEnd[size_t(h)]) {
        const Entry& e = m_entries[size_t(h)];
        const Category& category = m_categories[size_t(e.category)];
        const bool open = isSearching() || isExpanded(e.category);
        const QRect header = m_rects[size_t(h)];
        const QRectF box(header.left() + 0.5, header.top() + 0.5, header.width() - 1,
                         sectionBottom(h) - header.top() - 1);
        QColor fill = argb(category.color);
        // Open sections take a light tint, closed ones a strong one.
        fill.setAlphaF(open ? 0.1f : 0.5f);
        QColor border = argb(category.color);
        border.setAlphaF(0.5f);
        drawSectionBox(p, box, fill, border, top, bottom);

        const QRect row = header.adjusted(scaled(10), 0, -scaled(8), 0);
        QFont f = font();
        f.setPixelSize(textPx(13));
        f.setBold(true);
        p.setFont(f);
        // Dark category colours (the 🚫 ones) tint a closed header too deeply for the text colour.
        const QColor under = viewport()->palette().color(viewport()->backgroundRole());
        // The header text colour is chosen against the fill blended over the viewport background.
        const QColor headerText = Tone::readableOn(Tone::over(fill, under), text);
        p.setPen(headerText);
        QString trailing;
        if (isSearching()) {
            // While searching, the count after the title is the section's entries minus its
            // header. Example: a header at 4 with the next at 9 shows 4.
            trailing = QStringLiteral("%1件").arg(m_sectionEnd[size_t(h)] - h - 1);
        } else {
            // When not searching, a chevron from the icon font shows whether the category is open.
            p.setFont(Icons::font(scaled(20)));
            KeptText::draw(p, row, Qt::AlignRight | Qt::AlignVCenter,
                           open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
            p.setFont(f);
        }
        // The title stops short of the count or chevron, with a gap of 6.
        const int trailingWidth = isSearching() ? p.fontMetrics().horizontalAdvance(trailing) : scaled(20);
        QRect titleRect = row.adjusted(0, 0, -trailingWidth - scaled(6), 0);
        QString title = category.title;
        // The sign of a negative category comes from an emoji font whose glyph may be drawn wider
        // than its advance: it gets its own place, as wide as the font in use draws it.
        static const QString sign = QStringLiteral("🚫");
        if (title.startsWith(sign)) {
            // Measured once per font: measuring an emoji decodes its bitmap.
            static QHash<QString, int> signWidths;
            auto width = signWidths.constFind(p.font().key());
            if (width == signWidths.constEnd()) {
                const QFontMetrics fm = p.fontMetrics();
                width = signWidths.insert(p.font().key(),
                                          std::max(fm.horizontalAdvance(sign), fm.boundingRect(sign).right() + 1));
            }
            const int signWidth = *width;
            KeptText::draw(p, titleRect, Qt::AlignLeft | Qt::AlignVCenter, sign);
            titleRect.setLeft(titleRect.left() + signWidth + scaled(4));
            title = title.mid(sign.size()).trimmed();
        }
        KeptText::draw(p, titleRect, Qt::AlignLeft | Qt::AlignVCenter, title, Qt::ElideRight);
        if (isSearching()) {
            p.setPen(QColor(0xFF9E9E9E));
            KeptText::draw(p, row, Qt::AlignRight | Qt::AlignVCenter, trailing);
        }
        // The ring on a current header shows only while the board has focus.
        if (h == m_current && hasFocus()) {
            p.setPen(QPen(highlight, scaled(2)));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(header).adjusted(1, 1, -1, -1), scaled(8), scaled(8));
        }
    }

    // Chips are drawn from the first visible entry until one starts below the view; headers are
    // skipped here.
    for (int i = first; i < int(m_rects.size()) && m_rects[size_t(i)].top() <= bottom; ++i) {
        const Entry& e = m_entries[size_t(i)];
        if (e.item < 0)
            continue;
        const Item& item = m_items[size_t(e.item)];
        DraggableTag::paint(p, m_rects[size_t(i)], item.label, m_categories[size_t(e.category)].color,
                            chipWidth(e.item));
        // The current chip's ring also shows while searching without focus, marking what Enter
        // would add.
        if (i == m_current && showCurrent) {
            p.setPen(QPen(highlight, scaled(2)));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(DraggableTag::chipRect(m_rects[size_t(i)])).adjusted(-2, -2, 2, 2), scaled(9),
                              scaled(9));
        }
    }
}

// ---- tags ----

QList<TagBoard::Tag> TagBoard::shownTags() const
{
    // Tags in shown order, so a tag's position in this list is the shown index used by tagEntry
    // and tagRect.
    QList<Tag> tags;
    tags.reserve(qsizetype(m_tagEntries.size()));
    for (int entry : m_tagEntries)
        tags.append(tagOf(m_entries[size_t(entry)]));
    return tags;
}

// tag.item is the index within the category; any tag out of range gives an empty label.
QString TagBoard::label(const Tag& tag) const
{
    if (tag.category < 0 || tag.category >= categoryCount())
        return {};
    const Category& c = m_categories[size_t(tag.category)];
    return tag.item >= 0 && tag.item < c.count ? m_items[size_t(c.first + tag.item)].label : QString();
}

QString TagBoard::spell(const Tag& tag) const
{
    if (tag.category < 0 || tag.category >= categoryCount())
        return {};
    const Category& c = m_categories[size_t(tag.category)];
    return tag.item >= 0 && tag.item < c.count ? m_items[size_t(c.first + tag.item)].spell : QString();
}

// 0 for a tag whose category is out of range.
quint32 TagBoard::colorValue(const Tag& tag) const
{
    return tag.category >= 0 && tag.category < categoryCount() ? m_categories[size_t(tag.category)].color : 0;
}

QString TagBoard::toolTipFor(const Tag& tag) const
{
    return QStringLiteral("%1\n%2\nカテゴリー: %3\nクリックまたはドラッグで追加")
        .arg(label(tag), spell(tag), categoryTitle(tag.category));
}

// Example: an entry for item 123 in a category starting at 120 is tag 3 of that category.
TagBoard::Tag TagBoard::tagOf(const Entry& entry) const
{
    // Items are numbered across the library; a tag names its place in its category.
    return {entry.category, entry.item - m_categories[size_t(entry.category)].first};
}

int TagBoard::tagEntry(int shownIndex) const
{
    return shownIndex >= 0 && shownIndex < int(m_tagEntries.size()) ? m_tagEntries[size_t(shownIndex)] : -1;
}

// Lays out through the tag first so it has a rectangle, and returns it in viewport coordinates;
// empty for an index out of range.
QRect TagBoard::tagRect(int shownIndex)
{
    const int entry = tagEntry(shownIndex);
    if (entry < 0)
        return {};
    layoutThrough(entry);
    updateScrollRange();
    return m_rects[size_t(entry)].translated(0, -verticalScrollBar()->value());
}

// m_tagEntries is built in ascending order, so a binary search finds the current entry; -1 when
// the current entry is a header or there is none.
int TagBoard::currentTag() const
{
    const auto it = std::lower_bound(m_tagEntries.begin(), m_tagEntries.end(), m_current);
    return it != m_tagEntries.end() && *it == m_current ? int(it - m_tagEntries.begin()) : -1;
}

// Moves among tags only, without wrapping. With no current tag, a forward step goes to the first
// and a backward step to the last.
void TagBoard::moveCurrent(int step)
{
    if (m_tagEntries.empty())
        return;
    const int at = currentTag();
    const int next =
        at < 0 ? (step > 0 ? 0 : int(m_tagEntries.size()) - 1) : std::clamp(at + step, 0, int(m_tagEntries.size()) - 1);
    m_current = m_tagEntries[size_t(next)];
    ensureVisible(m_current);
    viewport()->update();
}

bool TagBoard::activateCurrent()
{
    if (m_current < 0 || m_current >= int(m_entries.size()))
        return false;
    activate(m_current);
    return true;
}

// A header toggles its category, except while searching, when all shown sections are open; a tag
// emits a new piece built from its item and category.
void TagBoard::activate(int entry)
{
    const Entry e = m_entries[size_t(entry)];
    m_current = entry;
    if (e.item < 0) {
        if (!isSearching())
            setExpanded(e.category, !isExpanded(e.category));
        viewport()->update();
        return;
    }
    const Item& item = m_items[size_t(e.item)];
    viewport()->update();
    const Category& category = m_categories[size_t(e.category)];
    emit tagActivated(DraggableTag::newPiece(item.label, item.spell, category.color, category.negative));
}

// Scrolls only as far as needed to show the entry with a margin above or below it.
void TagBoard::ensureVisible(int entry)
{
    layoutThrough(entry);
    updateScrollRange();
    const QRect r = m_rects[size_t(entry)];
    QScrollBar* bar = verticalScrollBar();
    if (r.top() - margin() < bar->value())
        bar->setValue(r.top() - margin());
    else if (r.bottom() + margin() > bar->value() + viewport()->height())
        bar->setValue(r.bottom() + margin() - viewport()->height());
}

// Lays out down to the point first, then checks rectangles from the first one reaching its height.
int TagBoard::entryAt(const QPoint& viewportPos)
{
    const QPoint pos = viewportPos + QPoint(0, verticalScrollBar()->value());
    layoutTo(pos.y());
    const auto it =
        std::lower_bound(m_rects.begin(), m_rects.end(), pos.y(), [](const QRect& r, int y) { return r.bottom() < y; });
    for (auto i = it; i != m_rects.end() && i->top() <= pos.y(); ++i)
        if (i->contains(pos)) {
            const int entry = int(i - m_rects.begin());
            // A tag answers on its chip, not on its outer margin.
            if (m_entries[size_t(entry)].item >= 0 && !DraggableTag::chipRect(*i).contains(pos))
                return -1;
            return entry;
        }
    return -1;
}

// ---- input ----

bool TagBoard::viewportEvent(QEvent* event)
{
    // Tooltips are worked out here per chip and tied to its rectangle, so the tip goes away when
    // the pointer leaves the chip.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int entry = entryAt(help->pos());
        if (entry >= 0 && m_entries[size_t(entry)].item >= 0) {
            QToolTip::showText(help->globalPos(), toolTipFor(tagOf(m_entries[size_t(entry)])), viewport(),
                               m_rects[size_t(entry)].translated(0, -verticalScrollBar()->value()));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Handled by its release, like any click.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TagBoard::mousePressEvent(QMouseEvent* event)
{
    // Only a left press records an entry to click or drag.
    m_pressEntry = event->button() == Qt::LeftButton ? entryAt(event->position().toPoint()) : -1;
    m_pressPos = event->position().toPoint();
    QAbstractScrollArea::mousePressEvent(event);
}

void TagBoard::mouseMoveEvent(QMouseEvent* event)
{
    // Without a button held, the cursor shows whether something under it can be clicked.
    if (!(event->buttons() & Qt::LeftButton)) {
        viewport()->setCursor(entryAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    // A drag starts only from a pressed tag, once the pointer has moved the system drag distance.
    if (m_pressEntry < 0 || m_entries[size_t(m_pressEntry)].item < 0 ||
        (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int entry = m_pressEntry;
    // Clearing the press keeps the release that ends the drag from also counting as a click.
    m_pressEntry = -1;
    startDrag(entry);
}

void TagBoard::mouseReleaseEvent(QMouseEvent* event)
{
    const int entry = m_pressEntry;
    m_pressEntry = -1;
    // A click counts only when the left button is released over the same entry it was pressed on.
    if (event->button() != Qt::LeftButton || entry < 0 || entryAt(event->position().toPoint()) != entry)
        return;
    // The second click of a double click adds nothing more (and leaves a header as the first set it).
    const bool secondOfDouble =
        entry == m_lastClickEntry && event->timestamp() - m_lastClickTime < ulong(QApplication::doubleClickInterval());
    // The second click clears the remembered entry, so a third click counts as a new one.
    m_lastClickEntry = secondOfDouble ? -1 : entry;
    m_lastClickTime = event->timestamp();
    if (!secondOfDouble)
        activate(entry);
}

// Only reached for tag entries; the drag carries a copy of a new piece for the tag.
void TagBoard::startDrag(int entry)
{
    const Entry e = m_entries[size_t(entry)];
    const Item& item = m_items[size_t(e.item)];
    const quint32 color = m_categories[size_t(e.category)].color;
    auto* drag = new QDrag(this);
    drag->setMimeData(LumivoxMimeData::forPiece(
        DraggableTag::newPiece(item.label, item.spell, color, m_categories[size_t(e.category)].negative)));
    drag->setPixmap(DraggableTag::dragImage(item.label, color, devicePixelRatioF()));
    drag->setHotSpot(lvPointerDragAnchorStrategy());
    drag->exec(Qt::CopyAction);
}

// Arrow keys, Home and End move over all entries, headers included, clamped at both ends.
void TagBoard::keyPressEvent(QKeyEvent* event)
{
    const int count = int(m_entries.size());
    auto moveTo = [&](int entry) {
        if (count == 0)
            return;
        m_current = std::clamp(entry, 0, count - 1);
        ensureVisible(m_current);
        viewport()->update();
    };
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveTo(m_current < 0 ? 0 : m_current - 1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveTo(m_current < 0 ? 0 : m_current + 1);
        return;
    case Qt::Key_Home:
        moveTo(0);
        return;
    case Qt::Key_End:
        moveTo(count - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a current entry, Enter or Space first selects the first entry instead of
        // activating anything.
        if (m_current < 0)
            moveTo(0);
        else
            activateCurrent();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}
