/*
 * Shows the container tiles and the panel that heads them, and turns tile drags and drops into
 * signals. A tile drag carries "cat_" plus its row under kTileMime, and tileIndexOf reads that
 * back, so only such payloads start a reorder. While a drag moves over the view, dragMoveEvent
 * sets either an insertion row (tile drags) or a target row (item drags). paintEvent draws a line
 * or a rounded outline from those two fields, and dropEvent clears them and emits reorderRequested
 * or itemDropped. The panel builds the header, divider and view, and passes mode and scale changes
 * on to them.
 */
#include "desktop/atelier/atelier_container_list.h"

#include "desktop/atelier/atelier_divider.h"
#include "desktop/atelier/atelier_models.h"
#include "desktop/atelier/atelier_tiles.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/drag_payload.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

const QString AtelierContainerView::kTileMime = QStringLiteral("application/x-lumivox-container-tile");

namespace {

// Returns the row carried by a container-tile drag. Gives nothing when the data is null, lacks
// kTileMime, lacks the "cat_" prefix or has no integer after it: "cat_3" gives 3, while "cat_x"
// gives nothing.
std::optional<int> tileIndexOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(AtelierContainerView::kTileMime))
        return std::nullopt;
    const QString key = QString::fromUtf8(data->data(AtelierContainerView::kTileMime));
    if (!key.startsWith(QLatin1String("cat_")))
        return std::nullopt;
    bool ok = false;
    // mid(4) skips the four characters of "cat_".
    const int index = key.mid(4).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

} // namespace

// ---- view ----

AtelierContainerView::AtelierContainerView(AtelierContainerModel* model, QWidget* parent)
    : TileListView(parent)
    , m_delegate(new ContainerTileDelegate(this))
{
    setObjectName(QStringLiteral("containerList"));
    setModel(model);
    setItemDelegate(m_delegate);
    // Selection and editing are off, so a click reaches the owner only through containerClicked.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Uniform sizes let the list size every row from one measured tile.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setBackgroundRole(QPalette::Window);
    // Drag events arrive through the viewport, so it is the viewport that must accept drops.
    viewport()->setAcceptDrops(true);
}

void AtelierContainerView::setMode(AtelierMode mode)
{
    // Asked on every refresh: only a change of mode repaints the tiles.
    if (mode == m_delegate->mode())
        return;
    m_delegate->setMode(mode);
    viewport()->update();
}

// Rows whose model data sets AtelierRole::Protected cannot be dragged. A missing value reads as
// false, so unmarked rows can be dragged.
bool AtelierContainerView::isDraggable(int row) const
{
    return !model()->index(row, 0).data(AtelierRole::Protected).toBool();
}

void AtelierContainerView::tileClicked(int row)
{
    emit containerClicked(row);
}

void AtelierContainerView::tileMenuRequested(int row, const QPoint& globalPos)
{
    emit containerMenuRequested(row, globalPos);
}

// The pixmap is the tile's painted part of the viewport. The hot spot is the press position's
// offset from the tile's top-left, so the pointer keeps its place on the pixmap. exec runs until
// the drop ends and offers only a move.
void AtelierContainerView::startTileDrag(int row)
{
    const QRect tile = ContainerTileDelegate::tileRect(visualRect(model()->index(row, 0)));
    auto* data = new QMimeData;
    // Written as "cat_<row>", the form tileIndexOf parses.
    data->setData(kTileMime, QStringLiteral("cat_%1").arg(row).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(viewport()->grab(tile));
    drag->setHotSpot(pressPos() - tile.topLeft());
    drag->exec(Qt::MoveAction);
}

// Over a tile, the upper half means before it and the lower half after it. With a tile spanning y
// 40..79 (centre 59), y 50 gives its row and y 70 gives its row + 1. Off every tile, an empty list
// or a point above the first tile gives 0, and anything else gives count.
int AtelierContainerView::insertionRow(const QPoint& pos) const
{
    const int count = model()->rowCount();
    const QModelIndex index = indexAt(pos);
    if (index.isValid()) {
        const QRect r = visualRect(index);
        return pos.y() < r.center().y() ? index.row() : index.row() + 1;
    }
    if (count == 0 || pos.y() < visualRect(model()->index(0, 0)).top())
        return 0;
    return count;
}

// Resets both marks and repaints, so the line or outline disappears.
void AtelierContainerView::clearDropMarks()
{
    m_insertionRow = -1;
    m_dropTargetRow = -1;
    viewport()->update();
}

void AtelierContainerView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    // Only tile drags and item drags are accepted; anything else is refused and never reaches
    // dropEvent.
    if (tileIndexOf(data) || LumivoxMimeData::itemIndexOf(data))
        event->acceptProposedAction();
    else
        event->ignore();
}

void AtelierContainerView::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QPoint pos = event->position().toPoint();
    // Both marks are reset on each move, so at most one shows and none stays behind once the
    // pointer leaves a valid target.
    m_insertionRow = -1;
    m_dropTargetRow = -1;
    if (tileIndexOf(data)) {
        m_insertionRow = insertionRow(pos);
        event->acceptProposedAction();
    } else if (LumivoxMimeData::itemIndexOf(data) && indexAt(pos).isValid()) {
        m_dropTargetRow = indexAt(pos).row();
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    viewport()->update();
}

void AtelierContainerView::dragLeaveEvent(QDragLeaveEvent*)
{
    clearDropMarks();
}

void AtelierContainerView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QPoint pos = event->position().toPoint();
    // Marks are cleared before the branches, so refused drops also remove them.
    clearDropMarks();
    if (const auto tile = tileIndexOf(data)) {
        event->acceptProposedAction();
        // The new index counts rows before the dragged tile is removed: dropping row 0 on the
        // lower half of row 2 in a three-row list emits (0, 3).
        emit reorderRequested(*tile, insertionRow(pos));
    } else if (const auto item = LumivoxMimeData::itemIndexOf(data)) {
        const QModelIndex target = indexAt(pos);
        // An item dropped off every tile is refused rather than sent to some container.
        if (!target.isValid()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        emit itemDropped(*item, target.row());
    } else {
        event->ignore();
    }
}

void AtelierContainerView::paintEvent(QPaintEvent* event)
{
    // The list paints its tiles first, so the marks lie on top.
    QListView::paintEvent(event);
    if (m_insertionRow < 0 && m_dropTargetRow < 0)
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor highlight = argb(currentTheme().highlight());
    const int count = model()->rowCount();
    // The line sits on the top edge of the insertion row, or just below the last tile when the row
    // equals count. It is inset 8 scaled pixels on each side, at least 2 pixels high, and starts
    // one scaled pixel above the edge so that it straddles it.
    if (m_insertionRow >= 0 && count > 0) {
        const QRect r = m_insertionRow < count ? visualRect(model()->index(m_insertionRow, 0))
                                               : visualRect(model()->index(count - 1, 0));
        const int y = m_insertionRow < count ? r.top() : r.bottom() + 1;
        p.fillRect(QRect(r.left() + scaled(8), y - scaled(1), r.width() - 2 * scaled(8), qMax(2, scaled(2))),
                   highlight);
    }
    // The bounds check skips a row the model no longer has. The outline is inset by half the pen
    // width so that the whole stroke stays inside the tile.
    if (m_dropTargetRow >= 0 && m_dropTargetRow < count) {
        const QRect tile = ContainerTileDelegate::tileRect(visualRect(model()->index(m_dropTargetRow, 0)));
        const qreal w = scaled(2);
        p.setPen(QPen(highlight, w));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(tile).adjusted(w / 2, w / 2, -w / 2, -w / 2), scaled(8), scaled(8));
    }
}

// ---- panel ----

AtelierContainerPanel::AtelierContainerPanel(AtelierContainerModel* model, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("containerPanel"));
    m_header = new QWidget(this);
    m_caption = new QLabel(m_header);
    m_caption->setObjectName(QStringLiteral("containerCaption"));
    m_addButton = new QToolButton(m_header);
    m_addButton->setObjectName(QStringLiteral("addContainerButton"));
    m_addButton->setAutoRaise(true);
    m_addButton->setToolTip(QStringLiteral("新規フォルダ作成"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    // The add button only forwards its click as addRequested.
    connect(m_addButton, &QToolButton::clicked, this, &AtelierContainerPanel::addRequested);

    auto* header = new QHBoxLayout(m_header);
    header->addWidget(m_caption, 1);
    header->addWidget(m_addButton);

    m_view = new AtelierContainerView(model, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    // A divider one unscaled pixel thick under the header.
    layout->addWidget(new AtelierDivider(Qt::Horizontal, 1, this));
    layout->addWidget(m_view, 1);
    // Scale-dependent sizes are set here once and again on each later applyScale call.
    applyScale();
}

void AtelierContainerPanel::setMode(AtelierMode mode)
{
    // Any mode other than materials shows "FOLDER".
    m_caption->setText(mode == AtelierMode::materials ? QStringLiteral("CATEGORY") : QStringLiteral("FOLDER"));
    m_view->setMode(mode);
}

// Recomputes every scale-dependent size: the fixed 200-pixel width, the header margins, the
// caption font and the add icon. It then rescales the dividers and has the view lay its tiles out
// again at the new sizes.
void AtelierContainerPanel::applyScale()
{
    setFixedWidth(scaled(200));
    m_header->layout()->setContentsMargins(scaled(16), scaled(8), scaled(8), scaled(8));
    QFont f = m_caption->font();
    f.setPixelSize(textPx(12));
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, scaled(1.2));
    m_caption->setFont(f);
    Icons::bind(m_addButton, QStringLiteral("add_circle_outline"), Icons::Tone::text, scaled(24));
    // findChildren finds dividers at any depth below the panel.
    for (auto* divider : findChildren<AtelierDivider*>())
        divider->applyScale();
    m_view->doItemsLayout();
}
