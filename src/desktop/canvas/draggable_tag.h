#pragma once

#include "core/models/prompt_piece.h"

#include <QPoint>
#include <QWidget>

// A material chip of the sidebar; dragging it carries a new piece.
class DraggableTag final : public QWidget {
    Q_OBJECT
public:
    DraggableTag(const QString& spell, const QString& label, quint32 colorValue, QWidget* parent = nullptr);

    QString spell() const { return m_spell; }
    QString label() const { return m_label; }
    quint32 colorValue() const { return m_color; }
    // The piece the next drag carries; made when the tag is built.
    PiecePtr dragPiece() const { return m_piece; }

    // Black87 on light colours (relative luminance of 0.5 or more), white otherwise.
    static QColor textColorFor(quint32 colorValue);
    // The chip as shown under the pointer while dragging.
    QPixmap dragImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QFont labelFont() const;
    QRect chipRect() const;

    QString m_spell;
    QString m_label;
    quint32 m_color;
    PiecePtr m_piece;
    QPoint m_pressPos;
    bool m_pressed = false;
};
