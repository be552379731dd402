#pragma once

#include "core/models/prompt_piece.h"
#include "core/utils/text_search.h"

#include <QAbstractScrollArea>
#include <QSet>

#include <vector>

class PuzzleController;
class QPainter;

// The materials of the canvas sidebar in one painted, scrolling widget: each category as a header
// that opens and closes, with the tags of the open ones as chips. With a search query it shows the
// matching tags of every category at once, grouped under their category. Rows are laid out only
// as far down as they are looked at, so a library of 100,000 materials costs what is on screen.
class TagBoard final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TagBoard(PuzzleController& controller, QWidget* parent = nullptr);

    // Reads the controller's materials again (after they were replaced).
    void reload();
    // Filters by `query` (see TextSearch); a blank query shows the categories again.
    void setQuery(const QString& query);
    QString query() const { return m_query; }
    bool isSearching() const { return !m_terms.isEmpty(); }

    int categoryCount() const { return int(m_categories.size()); }
    QString categoryTitle(int category) const;
    bool isExpanded(int category) const;
    void setExpanded(int category, bool expanded);

    // The tags shown, in order: with a query, the matches.
    struct Tag {
        int category = -1;
        int item = -1;
    };
    QList<Tag> shownTags() const;
    QString label(const Tag& tag) const;
    QString spell(const Tag& tag) const;
    quint32 colorValue(const Tag& tag) const;
    // The rectangle of the n-th shown tag in viewport coordinates (laid out on demand), or empty.
    QRect tagRect(int shownIndex);
    // The n-th shown tag that Enter adds and the arrow keys move; -1 when there is none.
    int currentTag() const;
    // Moves the current tag by `step` among the shown tags and scrolls it into view.
    void moveCurrent(int step);
    // Adds the current tag (as a click on it would); false when there is none.
    bool activateCurrent();
    // The text of the tag's tooltip: label, spell, category and the hint.
    QString toolTipFor(const Tag& tag) const;

signals:
    // A tag was clicked (or chosen by key): add this new piece.
    void tagActivated(const PiecePtr& piece);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Category {
        QString title;
        quint32 color = 0;
        bool negative = false; // its materials land in the negative lane
        int first = 0;         // first entry of the search index
        int count = 0;
    };
    struct Item {
        QString label;
        QString spell;
        int category = 0;
    };
    // One row of the board: a category header (item -1) or a tag.
    struct Entry {
        int category = 0;
        int item = -1;  // index into m_items
        int header = 0; // entry index of the category's header
    };

    void rebuildEntries();
    // Reads the items of one category of the controller into the board, in place of its old ones.
    void reloadCategory(int category);
    // Only `oldCount` items from `first` of the category changed, into `newCount` others.
    void replaceItems(int category, size_t first, size_t oldCount, size_t newCount);
    // Puts `items` in place of the category's `oldCount` items from `first`.
    void spliceItems(int category, size_t first, size_t oldCount, std::vector<Item> items);
    Category readCategory(const Json& category, int index, std::vector<Item>& items) const;
    static Item readItem(const Json& item, int category);
    void invalidateLayout();
    // Lays entries out until one starts below `y` (content coordinates) or all are placed.
    void layoutTo(int y);
    void layoutThrough(int entry);
    int estimatedHeight() const;
    void updateScrollRange();
    int entryAt(const QPoint& viewportPos);
    int chipWidth(int item);
    int headerHeight() const;
    int chipHeight() const;
    int sectionBottom(int header);
    void ensureVisible(int entry);
    void activate(int entry);
    void startDrag(int entry);
    int tagEntry(int shownIndex) const;
    Tag tagOf(const Entry& entry) const;

    PuzzleController& m_controller;
    std::vector<Category> m_categories;
    std::vector<Item> m_items;
    // The controller's revisions the board was read at, so that a reload reads only what changed.
    std::vector<quint64> m_readRevisions;
    quint64 m_readListRevision = 0;
    bool m_read = false;
    // The search index of m_items, built when first searched; see index().
    const SearchIndex& index();
    SearchIndex m_index;
    bool m_indexed = false;
    QSet<QString> m_open; // category titles, kept across reloads

    QString m_query;
    QStringList m_terms;
    std::vector<int> m_matches; // ascending items of the current query

    std::vector<Entry> m_entries;
    std::vector<int> m_tagEntries; // entry index of each shown tag
    std::vector<int> m_sectionEnd; // per entry: for a header, the entry after its section
    void drawSectionBox(QPainter& p, const QRectF& box, const QColor& fill, const QColor& border, int top, int bottom);
    std::vector<QRect> m_rects; // laid-out prefix of m_entries, content coordinates
    std::vector<int> m_widths;  // chip width per item, -1 until measured
    int m_layoutWidth = -1;
    int m_cursorX = 0;
    int m_cursorY = 0;
    int m_rowHeight = 0;
    bool m_inTags = false;

    int m_current = -1; // entry index of the current tag
    int m_pressEntry = -1;
    QPoint m_pressPos;
    int m_lastClickEntry = -1;
    ulong m_lastClickTime = 0;
};
