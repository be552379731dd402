/*
 * Shows the items of the selected container and the header that acts on them. AtelierItemView lays
 * the rows out as a wrapping grid of up to three columns in materials mode, or as one column
 * otherwise. It sizes grid cells from the viewport width and builds drag payloads carrying one
 * item or the whole selection. AtelierItemArea stacks an empty-state label over the content page,
 * wires the search, buttons and Ctrl+C to its model and signals, and accepts records or pieces
 * dropped from elsewhere. refresh() brings mode, model, page, name and bulk buttons back in line
 * with the controller.
 */
#include "desktop/atelier/atelier_item_area.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_records.h"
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
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The narrowest grid cell (tile and gap) before the grid drops to fewer than three tiles a row.
constexpr int kMinCellWidth = 80;
// Below this width the item header stacks the name above the tools.
constexpr int kWideHeaderWidth = 560;

// Tint and border over the whole item area while something is dragged over it.
class DropHighlight final : public QWidget {
public:
    explicit DropHighlight(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("itemAreaDropHighlight"));
        // Transparent to the mouse, so the widgets beneath still get clicks while the overlay
        // shows.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    // Fills the widget with the highlight colour at 8% opacity and draws a 3-scaled-pixel border,
    // inset by half the pen so that it lies inside the widget.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor highlight = argb(currentTheme().highlight());
        QColor tint = highlight;
        tint.setAlphaF(0.08f);
        p.fillRect(rect(), tint);
        const int w = scaled(3);
        p.setPen(QPen(highlight, w));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
    }
};

} // namespace

// ---- view ----

AtelierItemView::AtelierItemView(AtelierItemModel* model, QWidget* parent)
    : TileListView(parent)
    , m_model(model)
    , m_delegate(new ItemTileDelegate(this))
{
    setObjectName(QStringLiteral("itemView"));
    setModel(model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Static movement keeps QListView itself from moving tiles around.
    setMovement(QListView::Static);
    // Adjust lays the items out again whenever the view is resized.
    setResizeMode(QListView::Adjust);
    // Clicked tiles take the focus, so that Ctrl+C copies what was just selected.
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setBackgroundRole(QPalette::Window);
    // Applies the materials layout; setMode has no early return, so this runs even though m_mode
    // already holds materials.
    setMode(AtelierMode::materials);
}

void AtelierItemView::setMode(AtelierMode mode)
{
    m_mode = mode;
    m_delegate->setMode(mode);
    const bool grid = mode == AtelierMode::materials;
    // Materials use a wrapping left-to-right grid; any other mode uses a single top-to-bottom
    // column.
    setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(grid);
    // Work tiles grow by a line when they carry a memo; category tiles are all one size.
    setUniformItemSizes(grid);
    // Also clears the grid when the mode leaves materials.
    updateCellSize();
}

void AtelierItemView::applyScale()
{
    verticalScrollBar()->setSingleStep(scaled(24));
    updateCellSize();
}

// Example, with scaled() leaving values unchanged: a viewport width of 400 and a 16-pixel scroll
// bar give available 383. 383 / 80 = 4 is clamped to 3 columns, so cellWidth is 127 and tileWidth
// 119. The height is max(29, textHeight) + 8.
void AtelierItemView::updateCellSize()
{
    // Outside materials mode the grid and cell size are cleared, so rows take the delegate's own
    // heights.
    if (m_mode != AtelierMode::materials) {
        setGridSize(QSize());
        m_delegate->setCellSize(QSize());
        doItemsLayout();
        return;
    }
    // The scroll bar's width is always kept free, so that its appearing never reflows the grid; the
    // list wraps a row whose last cell would reach its right edge, hence the pixel kept back.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const int available = maximumViewportSize().width() - scrollBar - 1;
    // Three to a row wherever three tiles keep room for a few characters; fewer only below that.
    const int columns = std::clamp(available / scaled(kMinCellWidth), 1, 3);
    const int cellWidth = qMax(1, available / columns);
    const int gap = scaled(8);
    const int tileWidth = cellWidth - gap;
    // A tile is a quarter as high as it is wide, but never lower than its two lines of text.
    const int textHeight = ItemTileDelegate::categoryTextHeight(font()) + 2 * scaled(6);
    const QSize cell(cellWidth, qMax(tileWidth / 4, textHeight) + gap);
    // An unchanged cell stops here, so a resize that keeps the same cell changes nothing further.
    if (cell == gridSize())
        return;
    m_delegate->setCellSize(cell);
    setGridSize(cell);
}

void AtelierItemView::resizeEvent(QResizeEvent* event)
{
    // QListView handles the resize first; the cell size then follows the new viewport width.
    QListView::resizeEvent(event);
    updateCellSize();
}

bool AtelierItemView::isDraggable(int row) const
{
    // Protected items are dragged too, but only as copies (see tileMimeData).
    return m_model->item(row) != nullptr;
}

// Example: with the selection {2, 5, 7}, dragging item 5 carries records 2, 5 and 7 with grabbed
// 1. Dragging item 4, or a selection of only {5}, carries the dragged record alone. Selected
// indices without a record are skipped, and grabbed counts only the records kept.
QMimeData* AtelierItemView::tileMimeData(int row) const
{
    const Json* item = m_model->item(row);
    if (!item)
        return nullptr;
    // A tile of the selection carries the whole selection; any other tile only itself.
    // Selection and payload speak of indices in the container; rows skip what the filter hides.
    const int itemIndex = m_model->itemIndex(row);
    std::vector<Json> records;
    size_t grabbed = 0;
    const std::set<int>& selection = m_model->selection();
    if (selection.contains(itemIndex) && selection.size() > 1) {
        for (int index : selection) {
            const Json* selected = m_model->record(index);
            if (!selected)
                continue;
            if (index == itemIndex)
                grabbed = records.size();
            records.push_back(*selected);
        }
    } else {
        records.push_back(*item);
    }
    // A protected item never moves: without its index no target can move it, and the copies leave it unchanged.
    const std::optional<int> index = atelier::isProtectedRecord(*item) ? std::nullopt : std::optional<int>(itemIndex);
    // grabbed marks which carried record is the one under the pointer.
    return LumivoxMimeData::forItemTile(index, records, grabbed);
}

// Rows are what the filter shows; the controller counts items of the whole container.
void AtelierItemView::tileClicked(int row)
{
    // A negative index (no item at that row) emits nothing.
    if (const int index = m_model->itemIndex(row); index >= 0)
        emit itemClicked(index);
}

void AtelierItemView::tileMenuRequested(int row, const QPoint& globalPos)
{
    if (const int index = m_model->itemIndex(row); index >= 0)
        emit itemMenuRequested(index, globalPos);
}

// Nothing is dragged when the row has no item.
void AtelierItemView::startTileDrag(int row)
{
    QMimeData* data = tileMimeData(row);
    if (!data)
        return;
    const Json* item = m_model->item(row);
    QString label = item ? atelier::textOf(*item, {"l"}) : QString();
    const auto carried = LumivoxMimeData::itemRecordsOf(data);
    if (carried && carried->records.size() > 1)
        label += QStringLiteral(" ほか%1件").arg(carried->records.size() - 1);
    // Only payloads with an item index can move; protected items leave the index out (see
    // tileMimeData), so they offer copy alone. Movable drags offer both, with move as the default.
    const bool movable = data->hasFormat(Mime::itemIndex);
    const bool materials = m_mode == AtelierMode::materials;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Materials drags use the model's tile colour on a 120-pixel chip; other modes use the theme
    // highlight on a 250-pixel chip.
    drag->setPixmap(moveChip(label, materials ? m_model->tileColor() : argb(currentTheme().highlight()),
                             scaled(materials ? 120 : 250)));
    drag->setHotSpot(lvPointerDragAnchorStrategy());
    drag->exec(movable ? Qt::MoveAction | Qt::CopyAction : Qt::CopyAction, movable ? Qt::MoveAction : Qt::CopyAction);
}

// ---- area ----

AtelierItemArea::AtelierItemArea(AtelierController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_model(new AtelierItemModel(controller, this))
{
    setObjectName(QStringLiteral("itemArea"));
    // The area itself, not the item view, takes drops from elsewhere (see dropEvent).
    setAcceptDrops(true);

    m_emptyText = new QLabel(QStringLiteral("左のメニューから選択してください"), this);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);

    m_content = new QWidget(this);
    m_header = new QWidget(m_content);
    m_name = new QLabel(m_header);
    m_name->setObjectName(QStringLiteral("categoryName"));
    // Plain text, so a name is never read as markup.
    m_name->setTextFormat(Qt::PlainText);
    // A long name is cut rather than pushing the buttons out of the header.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_moveButton = new QPushButton(m_header);
    m_moveButton->setObjectName(QStringLiteral("moveSelectedButton"));
    m_deleteButton = new QPushButton(QStringLiteral("一括消去"), m_header);
    m_deleteButton->setObjectName(QStringLiteral("deleteSelectedButton"));
    // Pins the delete button's text to the same fixed red as its icon.
    m_deleteButton->setStyleSheet(
        QStringLiteral("QPushButton#deleteSelectedButton { color: %1; }").arg(argb(Colors::red).name()));
    m_search = new QLineEdit(m_header);
    m_search->setObjectName(QStringLiteral("itemSearch"));
    m_search->setClearButtonEnabled(true);
    // Lets Escape clear the search text (see eventFilter).
    m_search->installEventFilter(this);
    // Each change refilters and scrolls back to the top, since the old scroll position no longer
    // matches the rows shown.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setFilter(text);
        m_view->scrollToTop();
    });
    m_createButton = new QPushButton(QStringLiteral("作成"), m_header);
    m_createButton->setObjectName(QStringLiteral("createItemButton"));
    m_createButton->setProperty("raised", true);
    for (QPushButton* b : {m_moveButton, m_deleteButton, m_createButton}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
    }
    connect(m_moveButton, &QPushButton::clicked, this, &AtelierItemArea::moveSelectedRequested);
    connect(m_deleteButton, &QPushButton::clicked, this, &AtelierItemArea::deleteSelectedRequested);
    connect(m_createButton, &QPushButton::clicked, this, &AtelierItemArea::createRequested);

    // A QBoxLayout, so that fitHeader can turn it vertical. Its second item is the tools layout,
    // which applyScale reaches through itemAt(1).
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->addWidget(m_name, 1);
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(m_search, 1);
    tools->addWidget(m_moveButton);
    tools->addWidget(m_deleteButton);
    tools->addWidget(m_createButton);
    m_headerLayout->addLayout(tools);
    // A resize of the name label elides the name again (see eventFilter).
    m_name->installEventFilter(this);

    m_view = new AtelierItemView(m_model, m_content);
    auto* column = new QVBoxLayout(m_content);
    column->addWidget(m_header);
    column->addWidget(new AtelierDivider(Qt::Horizontal, 1, m_content));
    column->addWidget(m_view, 1);

    // Page 0 is the empty text and page 1 the content; refresh picks between them.
    m_pages = new QStackedLayout(this);
    m_pages->addWidget(m_emptyText);
    m_pages->addWidget(m_content);

    // Created after the pages so that it starts above them; setDropHighlight raises it again each
    // time it shows.
    m_dropHighlight = new DropHighlight(this);
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    // Fires while the focus is anywhere inside the area, including the item view.
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, &AtelierItemArea::copySelectedRequested);
    applyScale();
    // Fills the model and chooses the page from the controller straight away.
    refresh();
}

bool AtelierItemArea::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in a non-empty search field clears it and is consumed; in an empty field the key
    // passes on.
    if (watched == m_search && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
        m_search->clear();
        return true;
    }
    // The resize still passes on after the name is elided again.
    if (watched == m_name && event->type() == QEvent::Resize)
        showName();
    return QWidget::eventFilter(watched, event);
}

void AtelierItemArea::applyScale()
{
    QFont emptyFont = m_emptyText->font();
    emptyFont.setPixelSize(textPx(14));
    m_emptyText->setFont(emptyFont);
    QFont nameFont = m_name->font();
    nameFont.setPixelSize(textPx(18));
    nameFont.setBold(true);
    m_name->setFont(nameFont);
    QFont buttonFont = m_createButton->font();
    buttonFont.setPixelSize(textPx(13));
    const int icon = scaled(18);
    // Bound, so that a theme change redraws them even while the page is hidden.
    Icons::bind(m_moveButton, QStringLiteral("drive_file_move"), Icons::Tone::text, icon);
    Icons::bind(m_deleteButton, QStringLiteral("delete_sweep"), Icons::Tone::fixed, icon, argb(Colors::red));
    Icons::bind(m_createButton, QStringLiteral("add"), Icons::Tone::onPrimary, icon);
    for (QPushButton* b : {m_moveButton, m_deleteButton, m_createButton})
        b->setFont(buttonFont);
    m_search->setFont(buttonFont);
    // The leading action is added only once and later calls just replace its icon, so repeated
    // scaling never stacks icons.
    if (!m_searchIcon)
        m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_searchIcon->setIcon(Icons::icon(QStringLiteral("search"), QColor(0xFF9E9E9E), icon));
    m_headerLayout->setSpacing(scaled(8));
    // itemAt(1) is the tools layout added in the constructor.
    static_cast<QBoxLayout*>(m_headerLayout->itemAt(1)->layout())->setSpacing(scaled(8));
    m_content->layout()->setContentsMargins(scaled(16), scaled(12), scaled(16), 0);
    m_content->layout()->setSpacing(scaled(10));
    for (auto* divider : findChildren<AtelierDivider*>())
        divider->applyScale();
    m_view->applyScale();
    // Runs last, because the fonts and spacing set above change the widths these two depend on.
    fitHeader();
    showName();
}

// Example, with scaled() leaving values unchanged: at width 500 the name stacks above the tools,
// the search stretches from 80, and the buttons show only icons, with their words as tooltips. At
// width 600 the header stays one row with a 200-wide search.
void AtelierItemArea::fitHeader()
{
    const bool narrow = width() < scaled(kWideHeaderWidth);
    const auto direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_headerLayout->direction() != direction) {
        m_headerLayout->setDirection(direction);
        // The column above lays the header out anew for its new height.
        m_header->updateGeometry();
    }
    if (narrow) {
        m_search->setMinimumWidth(scaled(80));
        // setFixedWidth in the wide case also set a maximum, which is lifted again here.
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_search->setFixedWidth(scaled(200));
    }
    // The count comes from the controller's selection for the current container.
    const QString moveText = QString::number(m_controller.currentSelectedIndices().size()) + QStringLiteral("件");
    m_moveButton->setText(narrow ? moveText : moveText + QStringLiteral(" 移動"));
    m_moveButton->setToolTip(narrow ? moveText + QStringLiteral(" 移動") : QString());
    m_deleteButton->setText(narrow ? QString() : QStringLiteral("一括消去"));
    m_deleteButton->setToolTip(narrow ? QStringLiteral("一括消去") : QString());
    m_createButton->setText(narrow ? QString() : QStringLiteral("作成"));
    m_createButton->setToolTip(narrow ? QStringLiteral("作成") : QString());
}

void AtelierItemArea::showName()
{
    // A long name is cut with an ellipsis and told whole in its tooltip.
    const QString shown = m_name->fontMetrics().elidedText(m_fullName, Qt::ElideRight, qMax(0, m_name->width()));
    m_name->setText(shown);
    // A tooltip only when the text was cut.
    m_name->setToolTip(shown == m_fullName ? QString() : m_fullName);
}

void AtelierItemArea::refresh()
{
    const AtelierMode mode = m_controller.mode();
    if (mode != m_view->mode())
        m_view->setMode(mode);
    // The view scrolls to the top only when the model's refresh returns true.
    if (m_model->refresh())
        m_view->scrollToTop();

    const auto& containers = mode == AtelierMode::materials ? m_controller.categories() : m_controller.workFolders();
    const auto selected =
        mode == AtelierMode::materials ? m_controller.selectedCategoryIndex() : m_controller.selectedFolderIndex();
    // The empty page shows when no container is selected or the mode has no containers at all.
    m_pages->setCurrentWidget(!selected || containers.empty() ? static_cast<QWidget*>(m_emptyText) : m_content);

    m_fullName = m_controller.currentCategoryName();
    showName();
    m_search->setPlaceholderText(mode == AtelierMode::materials ? QStringLiteral("素材を検索")
                                                                : QStringLiteral("作品を検索"));
    const std::set<int>& selection = m_controller.currentSelectedIndices();
    bool anyProtected = false;
    // A selection counts as protected as soon as one of its records is protected; indices without
    // a record do not count.
    for (int index : selection) {
        const Json* item = m_model->record(index);
        if (item && atelier::isProtectedRecord(*item)) {
            anyProtected = true;
            break;
        }
    }
    // Both bulk buttons show only for a non-empty selection that holds no protected record.
    const bool bulk = !selection.empty() && !anyProtected;
    // fitHeader runs on every refresh so the move button's count follows the selection.
    fitHeader();
    m_moveButton->setVisible(bulk);
    m_deleteButton->setVisible(bulk);
}

bool AtelierItemArea::isDropHighlighted() const
{
    return m_dropHighlight->isVisible();
}

void AtelierItemArea::setDropHighlight(bool on)
{
    if (on) {
        // Before it shows, the overlay is fitted to the area and raised over the pages, so it
        // covers everything.
        m_dropHighlight->setGeometry(rect());
        m_dropHighlight->raise();
    }
    m_dropHighlight->setVisible(on);
}

void AtelierItemArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Kept at the area's size even while hidden.
    m_dropHighlight->setGeometry(rect());
    fitHeader();
}

void AtelierItemArea::dragEnterEvent(QDragEnterEvent* event)
{
    // Every drag is accepted and highlighted whatever it carries; only dropEvent decides what is
    // used.
    event->acceptProposedAction();
    setDropHighlight(true);
}

void AtelierItemArea::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void AtelierItemArea::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropHighlight(false);
}

void AtelierItemArea::dropEvent(QDropEvent* event)
{
    setDropHighlight(false);
    event->acceptProposedAction();
    // A record payload comes first; otherwise a piece is turned into its record with toJson. A
    // drop carrying neither is still accepted but emits nothing.
    if (auto record = LumivoxMimeData::recordOf(event->mimeData())) {
        emit recordDropped(*record);
        return;
    }
    if (const PiecePtr piece = LumivoxMimeData::pieceOf(event->mimeData()))
        emit recordDropped(piece->toJson());
}
