#pragma once

#include "core/models/atelier_mode.h"

#include "desktop/widgets/tile_list_view.h"

#include <QWidget>

class AtelierContainerModel;
class ContainerTileDelegate;
class QLabel;
class QToolButton;

// The tiles of the containers. Unprotected tiles are dragged to reorder; item tiles dropped on a
// tile move into that container.
class AtelierContainerView final : public TileListView {
    Q_OBJECT
public:
    // Format of a tile's drag: "cat_" and its index, meaningful inside this screen only.
    static const QString kTileMime;

    explicit AtelierContainerView(AtelierContainerModel* model, QWidget* parent = nullptr);

    void setMode(AtelierMode mode);

signals:
    void containerClicked(int index);
    void containerMenuRequested(int index, const QPoint& globalPos);
    void reorderRequested(int oldIndex, int newIndex);
    void itemDropped(int itemIndex, int containerIndex);

protected:
    bool isDraggable(int row) const override;
    void startTileDrag(int row) override;
    void tileClicked(int row) override;
    void tileMenuRequested(int row, const QPoint& globalPos) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Drop position between tiles for a reorder: the row before which the tile lands.
    int insertionRow(const QPoint& pos) const;
    void clearDropMarks();

    ContainerTileDelegate* m_delegate = nullptr;
    int m_insertionRow = -1;
    int m_dropTargetRow = -1;
};

// The left column: the "CATEGORY"/"FOLDER" header with the add button above the tiles.
class AtelierContainerPanel final : public QWidget {
    Q_OBJECT
public:
    explicit AtelierContainerPanel(AtelierContainerModel* model, QWidget* parent = nullptr);

    AtelierContainerView* view() const { return m_view; }
    void setMode(AtelierMode mode);
    void applyScale();

signals:
    void addRequested();

private:
    QLabel* m_caption = nullptr;
    QToolButton* m_addButton = nullptr;
    QWidget* m_header = nullptr;
    AtelierContainerView* m_view = nullptr;
};
