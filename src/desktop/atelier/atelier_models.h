#pragma once

#include "core/models/atelier_mode.h"
#include "core/models/json.h"

#include <QAbstractListModel>
#include <QColor>

#include <optional>
#include <set>
#include <vector>

class AtelierController;

// Roles shared by the container and item models.
namespace AtelierRole {
enum : int {
    Label = Qt::UserRole + 1,
    Spell,
    Memo,
    Color,
    Selected,
    Protected,
};
} // namespace AtelierRole

// A list model whose rows are read live from a controller: it only has to follow their count.
class LiveListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

protected:
    // Adds or removes rows at the end to reach `count`, then repaints every row.
    void followCount(int count);
    // Adds or removes rows at the end to reach `count`; repaints nothing else.
    void resizeTo(int count);

    int m_count = 0;
};

// The containers (categories or folders) of the controller's current mode. Reads the controller
// live; refresh() tells the views what moved after a notification.
class AtelierContainerModel final : public LiveListModel {
    Q_OBJECT
public:
    explicit AtelierContainerModel(AtelierController& controller, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    // Repaints only the tiles that show something else: an edit of items changes none of them.
    void refresh();

private:
    // What a tile shows.
    struct Tile {
        QString label;
        QRgb color = 0;
        bool selected = false;
        bool isProtected = false;
        bool operator==(const Tile&) const = default;
    };
    Tile tileAt(int row) const;

    AtelierController& m_controller;
    std::vector<Tile> m_tiles; // as last shown, row by row
};

// The items of the selected container. Rows are read live from the controller, so a refresh only
// adjusts the row count at the end and repaints; a different container resets the model.
class AtelierItemModel final : public LiveListModel {
    Q_OBJECT
public:
    explicit AtelierItemModel(AtelierController& controller, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    // Returns true when another container (or mode) is now shown.
    bool refresh();

    // Shows only the items whose label or spell matches `query` (see TextSearch); blank shows all.
    void setFilter(const QString& query);
    QString filter() const { return m_filter; }
    bool isFiltered() const { return !m_terms.isEmpty(); }

    // The record at the row, or nullptr.
    const Json* item(int row) const;
    // The rows selected in the controller.
    const std::set<int>& selection() const;
    // The index in the container of the item at the row (rows skip what the filter hides); -1 when none.
    int itemIndex(int row) const;
    // The record at an index of the container, whatever the filter shows, or nullptr.
    const Json* record(int itemIndex) const;
    // Colour of category item tiles (the category's integer colour, else the highlight colour).
    QColor tileColor() const;

private:
    AtelierController& m_controller;
    AtelierMode m_mode = AtelierMode::materials;
    std::optional<int> m_container;
    // With the index, tells another container at the same position (after a reload) from the same one.
    QString m_containerName;
    QString m_filter;
    QStringList m_terms;
    std::vector<int> m_shown; // item indexes that pass the filter, when filtered
    void applyFilter();
};
