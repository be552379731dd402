/*
 * Exposes the controller's containers, and the items of its selected container, as Qt list models
 * whose data() reads the controller on every call instead of keeping copies. LiveListModel keeps
 * only a row count. Its subclasses tell views about changes by growing or shrinking that count at
 * the end and by emitting dataChanged. The container model keeps a snapshot of what each tile last
 * showed, so refresh() repaints only rows whose label, colour, selection or protection changed.
 * The item model maps rows to item indexes through an optional filter, and resets when the mode,
 * selected index or category name differs from what it last showed.
 */
#include "desktop/atelier/atelier_models.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_records.h"
#include "core/utils/text_search.h"
#include "desktop/style/theme_style.h"

namespace {

// Fallback ARGB colour for containers: every work folder uses it, and a category uses it when its
// "color" field is absent or not an integer.
constexpr quint32 kBlueGrey = 0xFF607D8Bu;

// Categories in materials mode, work folders in any other mode; container rows index into this
// list.
const AtelierController::JsonList& containersOf(const AtelierController& c)
{
    return c.mode() == AtelierMode::materials ? c.categories() : c.workFolders();
}

// The selection index that matches containersOf for the same mode; empty when nothing is selected.
std::optional<int> selectedContainerOf(const AtelierController& c)
{
    return c.mode() == AtelierMode::materials ? c.selectedCategoryIndex() : c.selectedFolderIndex();
}

} // namespace

int LiveListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : m_count;
}

void LiveListModel::followCount(int count)
{
    resizeTo(count);
    // Needed because rows are read live, so a row may show different data even when the count is
    // unchanged; with a count of 0 there is no valid range, so nothing is emitted.
    if (m_count > 0)
        emit dataChanged(index(0), index(m_count - 1));
}

// Rows change only at the end: going from 5 to 3 removes rows 3..4, and going from 3 to 5 inserts
// rows 3..4. m_count must change between begin and end so views read the new count.
void LiveListModel::resizeTo(int count)
{
    if (count > m_count) {
        beginInsertRows(QModelIndex(), m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows(QModelIndex(), count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
}

// ---- containers ----

AtelierContainerModel::AtelierContainerModel(AtelierController& controller, QObject* parent)
    : LiveListModel(parent)
    , m_controller(controller)
{
    // Set directly, without insert notifications, because no view can be attached during
    // construction; tileAt reads through data(), which is bounded by the controller's list, so the
    // snapshot can be taken here.
    m_count = int(containersOf(m_controller).size());
    for (int row = 0; row < m_count; ++row)
        m_tiles.push_back(tileAt(row));
}

// Built through data() so the snapshot holds exactly what a view reads; the colour is reduced to
// QRgb so tiles compare as plain values.
AtelierContainerModel::Tile AtelierContainerModel::tileAt(int row) const
{
    const QModelIndex at = index(row);
    return {data(at, AtelierRole::Label).toString(), data(at, AtelierRole::Color).value<QColor>().rgba(),
            data(at, AtelierRole::Selected).toBool(), data(at, AtelierRole::Protected).toBool()};
}

QVariant AtelierContainerModel::data(const QModelIndex& index, int role) const
{
    const auto& list = containersOf(m_controller);
    // Bounded by the controller's list rather than m_count, so a view asking before refresh()
    // catches up gets an empty value instead of an out-of-range read.
    if (!index.isValid() || index.row() >= int(list.size()))
        return QVariant();
    const Json& container = list[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case AtelierRole::Label:
        return atelier::textOf(container, {"name"});
    case AtelierRole::Color: {
        if (m_controller.mode() == AtelierMode::works)
            return argb(kBlueGrey);
        const Json* color = json::present(container, "color");
        return argb(color && json::isInteger(*color) ? quint32(json::toInteger(*color)) : kBlueGrey);
    }
    case AtelierRole::Selected:
        // An empty optional never equals a row, so no tile reads as selected then.
        return selectedContainerOf(m_controller) == index.row();
    case AtelierRole::Protected:
        return atelier::isProtectedRecord(container);
    default:
        return QVariant();
    }
}

void AtelierContainerModel::refresh()
{
    const int count = int(containersOf(m_controller).size());
    resizeTo(count);
    // New rows start as default tiles (empty label, colour 0), so their first comparison below
    // almost always finds a change.
    m_tiles.resize(size_t(count));
    // Each run of changed tiles is repainted together; a repaint of every tile costs a frame's
    // share on each edit of a large category.
    int first = -1;
    // Runs one past the last row so that a run reaching the end is closed too. For example, if
    // tiles 2 and 3 of 5 changed, first becomes 2 at row 2, and row 4 emits dataChanged(2, 3).
    for (int row = 0; row <= count; ++row) {
        bool changed = false;
        if (row < count) {
            Tile tile = tileAt(row);
            changed = !(tile == m_tiles[size_t(row)]);
            if (changed)
                m_tiles[size_t(row)] = std::move(tile);
        }
        if (changed && first < 0)
            first = row;
        if (!changed && first >= 0) {
            emit dataChanged(index(first), index(row - 1));
            first = -1;
        }
    }
}

// ---- items ----

AtelierItemModel::AtelierItemModel(AtelierController& controller, QObject* parent)
    : LiveListModel(parent)
    , m_controller(controller)
{
    // Remembers what is shown, so refresh() can tell a switch of container from an edit within
    // one; the filter starts empty, so the count is the whole list.
    m_mode = m_controller.mode();
    m_container = selectedContainerOf(m_controller);
    m_containerName = m_controller.currentCategoryName();
    m_count = int(m_controller.currentItems().size());
}

int AtelierItemModel::itemIndex(int row) const
{
    // Unfiltered, row and item index coincide.
    if (!isFiltered())
        return row >= 0 && row < int(m_controller.currentItems().size()) ? row : -1;
    // Filtered, m_shown maps a row to an item index: with m_shown {1, 4}, row 1 is item 4.
    return row >= 0 && row < int(m_shown.size()) ? m_shown[size_t(row)] : -1;
}

const Json* AtelierItemModel::record(int itemIndex) const
{
    const Json& items = m_controller.currentItems();
    if (itemIndex < 0 || itemIndex >= int(items.size()))
        return nullptr;
    return &items[itemIndex];
}

const Json* AtelierItemModel::item(int row) const
{
    return record(itemIndex(row));
}

void AtelierItemModel::applyFilter()
{
    // Rebuilt from scratch over the current items; an unfiltered model keeps m_shown empty.
    m_shown.clear();
    if (!isFiltered())
        return;
    const Json& items = m_controller.currentItems();
    SearchIndex index;
    index.reserve(qsizetype(items.size()));
    for (const Json& item : items)
        index.add(atelier::textOf(item, {"l"}), atelier::textOf(item, {"v"}));
    m_shown = index.find(m_filter);
}

void AtelierItemModel::setFilter(const QString& query)
{
    const QStringList terms = TextSearch::terms(query);
    m_filter = query;
    // m_filter always takes the new text, but a query with the same terms leaves the model as it
    // is.
    if (terms == m_terms)
        return;
    // A reset rather than row moves, since a new filter can drop or keep any rows.
    beginResetModel();
    m_terms = terms;
    applyFilter();
    m_count = isFiltered() ? int(m_shown.size()) : int(m_controller.currentItems().size());
    endResetModel();
}

const std::set<int>& AtelierItemModel::selection() const
{
    // These are item indexes in the container, not view rows; under a filter the two differ.
    return m_controller.currentSelectedIndices();
}

QColor AtelierItemModel::tileColor() const
{
    const quint32 highlight = currentTheme().highlight();
    if (m_controller.mode() != AtelierMode::materials)
        return argb(highlight);
    const auto selected = m_controller.selectedCategoryIndex();
    const auto& list = m_controller.categories();
    // Falls back to the theme highlight with no selected category or an out-of-range index.
    if (!selected || *selected < 0 || *selected >= int(list.size()))
        return argb(highlight);
    const Json* color = json::present(list[*selected], "color");
    return color && json::isInteger(*color) ? argb(quint32(json::toInteger(*color))) : argb(highlight);
}

QVariant AtelierItemModel::data(const QModelIndex& index, int role) const
{
    // item() returns nullptr for a row past the filter or past the controller's list, so stale
    // rows give empty values.
    const Json* record = index.isValid() ? item(index.row()) : nullptr;
    if (!record)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case AtelierRole::Label:
        return atelier::textOf(*record, {"l"}, QStringLiteral("無題"));
    case AtelierRole::Spell:
        return atelier::textOf(*record, {"v"});
    case AtelierRole::Memo:
        return atelier::textOf(*record, {"memo"});
    case AtelierRole::Color:
        return tileColor();
    case AtelierRole::Selected:
        // The row is mapped back to its item index, because the selection holds item indexes.
        return m_controller.currentSelectedIndices().count(itemIndex(index.row())) > 0;
    case AtelierRole::Protected:
        return atelier::isProtectedRecord(*record);
    default:
        return QVariant();
    }
}

bool AtelierItemModel::refresh()
{
    const AtelierMode mode = m_controller.mode();
    const auto container = selectedContainerOf(m_controller);
    const QString name = m_controller.currentCategoryName();
    // The filter is reapplied first, since edits to items can change which of them match.
    applyFilter();
    const int count = isFiltered() ? int(m_shown.size()) : int(m_controller.currentItems().size());
    // The name check catches a different category landing at the same index, for example after a
    // reload.
    if (mode != m_mode || container != m_container || name != m_containerName) {
        beginResetModel();
        m_mode = mode;
        m_container = container;
        m_containerName = name;
        m_count = count;
        endResetModel();
        return true;
    }
    // Rows are read live, so only the count needs to follow; every row is then repainted.
    followCount(count);
    return false;
}
