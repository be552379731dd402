#pragma once

#include "core/models/prompt_piece.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class PuzzleController;

// One lane of the canvas (the positive pieces, or the negative ones): one widget that lays out,
// paints and hit-tests the start zone, one cell per piece and the end zone, in wrapping rows, and
// handles their clicks, drags and drops. Pieces dragged in from the other lane move into this one.
class PieceCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit PieceCanvas(PuzzleController& controller, bool negative = false, QWidget* parent = nullptr);

    bool isNegative() const { return m_negative; }
    // The pieces shown, in canvas order.
    const QList<PiecePtr>& lanePieces() const { return m_lane; }

    // Lays the pieces out again after the controller changed.
    void refresh();

    QRectF startZoneRect() const { return m_startZone; }
    QRectF endZoneRect() const { return m_endZone; }
    // The piece box of cell `index` (without its gap).
    QRectF pieceRect(int index) const;
    // Identifier of the piece whose cell has its gap open while a piece hovers over it.
    QString gapTargetId() const { return m_gapTarget; }
    bool isEndZoneHovered() const { return m_endHover; }
    bool isDragOver() const { return m_dragOver; }
    // Where a new piece dragged over the canvas would land (before that index), or -1 for the end.
    int insertionIndex() const { return m_insertBefore; }
    // The piece that has the keyboard focus ring; empty when none.
    QString focusedId() const { return m_focusId; }
    void setFocusedId(const QString& id);
    int contentHeight() const { return m_contentHeight; }

    bool hasHeightForWidth() const override { return true; }
    // How long a piece's weight moves per wheel notch or key press.
    static constexpr double kWeightStep = 0.1;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // A double-click or F2 on a piece: the screen opens its edit dialog.
    void editRequested(const QString& id);

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Zone { none, start, cell, end };
    struct Hit {
        Zone zone = Zone::none;
        int index = -1;
    };
    // A value moving towards a target over 250 ms, easing out.
    struct Animated {
        double from = 0;
        double to = 0;
        QElapsedTimer clock;
        double value() const;
        bool running() const;
        void animateTo(double target);
    };

    int layoutFor(int width, bool apply);
    Hit hitTest(const QPointF& pos) const;
    void updateHover(const QString& draggedId, bool newPiece, const QPointF& pos);
    void clearHover();
    void startDrag(int index);
    void tick();
    double gapOf(const QString& id) const;
    int focusIndex() const;
    // Moves the focus ring to the piece at `index`; with `extend`, the selection runs from the
    // anchor to it.
    void moveFocus(int index, bool extend);
    // Moves the selected pieces (or the focused one) one place, or to an end with `toEnd`.
    void moveSelection(int step, bool toEnd);
    void copySelection();
    void deleteSelection();
    void toggleLockByKey();
    // The selected pieces of this lane, or the focused one when none is selected.
    QSet<QString> weightTargets() const;
    // True when the dragged piece and the selection it carries are all in this lane already.
    bool carriedWithinLane(const QString& id) const;

    PuzzleController& m_controller;
    const bool m_negative;
    QList<PiecePtr> m_lane;
    QList<QRectF> m_cells; // piece box plus its open gap
    QRectF m_startZone;
    QRectF m_endZone;
    int m_contentHeight = 0;

    QHash<QString, Animated> m_gaps;
    Animated m_endWidth;
    QString m_gapTarget;
    bool m_endHover = false;
    bool m_dragOver = false;
    QTimer m_animation;

    int m_pressIndex = -1;
    QPoint m_pressPos;
    QString m_draggedId;
    int m_insertBefore = -1;

    QString m_focusId;
    int m_focusIndex = -1; // where the focused piece was, for when it leaves the canvas
    QString m_anchorId;
};
