#pragma once

#include <QListView>

// A list of painted tiles that are clicked, dragged from and right-clicked. A press alone does
// nothing: a release on the same tile is a click, a move past the drag distance starts a drag.
class TileListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

protected:
    virtual bool isDraggable(int row) const = 0;
    virtual void startTileDrag(int row) = 0;
    virtual void tileClicked(int row) = 0;
    virtual void tileMenuRequested(int row, const QPoint& globalPos) = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Where the left button went down, for placing a drag image under it.
    QPoint pressPos() const { return m_pressPos; }

private:
    int m_pressedRow = -1;
    QPoint m_pressPos;
};
