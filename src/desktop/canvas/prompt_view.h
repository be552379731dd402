#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <vector>

class QTextLayout;

// Read-only, selectable, scrollable wrapped text for prompts of any length. The lines are broken
// lazily, from the top down to the last one shown, and only the lines in view are shaped and
// drawn, so replacing a prompt of thousands of spells costs what the visible lines cost; a text
// edit would lay out the whole paragraph on every change.
class PromptView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PromptView(QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);

    // The selected part of the text; empty when nothing is selected.
    QString selectedText() const;
    void selectAll();
    void copy();

    // The number of lines broken so far and whether they reach the end of the text (for tests).
    int linesBroken() const { return int(m_lines.size()); }
    bool allLinesBroken() const { return m_complete; }
    // The text position under a point of the viewport.
    int positionAt(const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        int start = 0;
        int length = 0;
    };

    void relayout();
    // Breaks lines until there are `count` of them or the text ends.
    void breakLines(int count);
    void updateScrollRange();
    double lineHeight() const;
    double lineWidth() const;
    double margin() const;
    int firstVisibleLine() const;
    // One laid-out line of the text, ready to measure or draw.
    void layoutLine(QTextLayout& layout, const Line& line) const;

    QString m_text;
    QString m_shaped; // m_text with line breaks that the layout understands
    std::vector<Line> m_lines;
    int m_brokenTo = 0;       // text position where the next line starts
    double m_brokenWidth = 0; // the width the lines were broken for
    bool m_complete = true;
    int m_anchor = 0;
    int m_cursor = 0;
};
