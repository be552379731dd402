#pragma once

#include "core/models/prompt_piece.h"

#include <QFrame>
#include <QList>

#include <functional>

class PuzzleController;
class FlowLayout;
class QLabel;
class QScrollArea;
class QMimeData;

// The canvas's toy box: a strip of chips that pieces can be parked in and dragged out of.
class ToyBoxStrip final : public QFrame {
    Q_OBJECT
public:
    explicit ToyBoxStrip(PuzzleController& controller, QWidget* parent = nullptr);

    // Rebuilds the chips when the toy box changed.
    void refresh();
    bool isHovered() const { return m_hover; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool accepts(const QMimeData* data) const;
    void restyle();
    void openChipMenu(const PiecePtr& piece, const QPoint& globalPos);
    // The scrolling area of the chips, made with the first chip: an empty box shows only its hint.
    void buildChipArea();

    PuzzleController& m_controller;
    QWidget* m_frame = nullptr;
    QWidget* m_area = nullptr;
    QWidget* m_scroll = nullptr;
    FlowLayout* m_flow = nullptr;
    QLabel* m_empty = nullptr;
    QList<PiecePtr> m_shown;
    bool m_hover = false;
};

// One toy box piece; dragging it carries the piece itself.
class ToyChip final : public QWidget {
    Q_OBJECT
public:
    // Runs on a right click, with the pointer's global position.
    std::function<void(const QPoint&)> onMenu;

    explicit ToyChip(const PiecePtr& piece, QWidget* parent = nullptr);
    PiecePtr piece() const { return m_piece; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void paintChip(QPainter& painter, const QRectF& rect, bool dragging) const;

    PiecePtr m_piece;
    QPoint m_pressPos;
    bool m_pressed = false;
};
