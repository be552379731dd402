#pragma once

#include "core/models/atelier_mode.h"
#include "core/models/json.h"

#include "desktop/widgets/tile_list_view.h"

#include <QWidget>

class AtelierController;
class AtelierItemModel;
class ItemTileDelegate;
class QAction;
class QBoxLayout;
class QLabel;
class QMimeData;
class QLineEdit;
class QPushButton;
class QStackedLayout;

// The items of the selected container: a 3-column grid of category items or a list of works.
// Painted by a delegate, so large containers stay cheap.
class AtelierItemView final : public TileListView {
    Q_OBJECT
public:
    explicit AtelierItemView(AtelierItemModel* model, QWidget* parent = nullptr);

    AtelierMode mode() const { return m_mode; }
    void setMode(AtelierMode mode);
    void applyScale();
    // What dragging the tile at `row` carries (owned by the caller); nullptr for no tile.
    QMimeData* tileMimeData(int row) const;

signals:
    void itemClicked(int index);
    void itemMenuRequested(int index, const QPoint& globalPos);

protected:
    bool isDraggable(int row) const override;
    void startTileDrag(int row) override;
    void tileClicked(int row) override;
    void tileMenuRequested(int row, const QPoint& globalPos) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateCellSize();

    AtelierItemModel* m_model;
    ItemTileDelegate* m_delegate = nullptr;
    AtelierMode m_mode = AtelierMode::materials;
};

// The right side of the library: header with the selection buttons and "作成", the items, or the
// empty-state text. Also the drop target for records and pieces dragged in from elsewhere.
class AtelierItemArea final : public QWidget {
    Q_OBJECT
public:
    explicit AtelierItemArea(AtelierController& controller, QWidget* parent = nullptr);

    AtelierItemView* view() const { return m_view; }
    AtelierItemModel* model() const { return m_model; }
    // Filters the shown items by label and spell.
    QLineEdit* searchField() const { return m_search; }
    // Follows the controller after a notification.
    void refresh();
    void applyScale();
    bool isDropHighlighted() const;

signals:
    void moveSelectedRequested();
    void deleteSelectedRequested();
    void createRequested();
    // Ctrl+C over the items: copy the spells of the selected ones.
    void copySelectedRequested();
    // A record (or a piece turned into its record) was dropped on the area.
    void recordDropped(const Json& record);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDropHighlight(bool on);
    // A narrow area puts the name above the tools and shows the buttons by their icons.
    void fitHeader();
    void showName();

    AtelierController& m_controller;
    AtelierItemModel* m_model = nullptr;
    QStackedLayout* m_pages = nullptr;
    QLabel* m_emptyText = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_header = nullptr;
    QBoxLayout* m_headerLayout = nullptr;
    QLabel* m_name = nullptr;
    QString m_fullName;
    QPushButton* m_moveButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_createButton = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_searchIcon = nullptr;
    AtelierItemView* m_view = nullptr;
    QWidget* m_dropHighlight = nullptr;
};
