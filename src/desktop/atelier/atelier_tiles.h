#pragma once

#include "core/models/atelier_mode.h"

#include <QPixmap>
#include <QStyledItemDelegate>

// Paints a container tile: a rounded box in the container's colour with its name.
class ContainerTileDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setMode(AtelierMode mode) { m_mode = mode; }
    AtelierMode mode() const { return m_mode; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The rounded box inside a row's rectangle.
    static QRect tileRect(const QRect& row);

private:
    AtelierMode m_mode = AtelierMode::materials;
};

// Paints the items of a container: category item tiles in a grid cell, or work tiles in a list row.
class ItemTileDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setMode(AtelierMode mode) { m_mode = mode; }
    // Size of one grid cell of category items, gap included.
    void setCellSize(const QSize& size) { m_cell = size; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A tile too narrow for its texts cuts them with an ellipsis and tells them whole here.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The texts of the tile in that cell when one of them does not fit on its line, else empty.
    QString cutTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The height the two lines of a category item tile take, in the view's font.
    static int categoryTextHeight(const QFont& base);

private:
    void paintCategoryItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintWork(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    AtelierMode m_mode = AtelierMode::materials;
    QSize m_cell;
};

// The drag image of an item: its label in white on the colour, `width` wide, with a shadow below.
QPixmap moveChip(const QString& label, const QColor& color, int width);
