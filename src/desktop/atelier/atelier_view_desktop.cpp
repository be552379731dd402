/*
 * Builds the atelier screen: a library row, holding the container list and the item area, above a
 * scrollable studio area that stacks two panels, one for each mode. Clicks, menus, drops and
 * buttons from the child views are forwarded to the controller or to AtelierActions. The
 * controller's changed signal drives refresh(), which swaps a studio panel on a mode change and
 * then refreshes the models. refresh() rebuilds panels only after setStudioPanelMakers has run,
 * since that call sets the shown mode. The studio height is recomputed on window resizes, on
 * layout requests from the slots, on scale changes and on showing.
 */
#include "desktop/atelier/atelier_view_desktop.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_records.h"
#include "desktop/atelier/atelier_actions.h"
#include "desktop/atelier/atelier_container_list.h"
#include "desktop/atelier/atelier_divider.h"
#include "desktop/atelier/atelier_item_area.h"
#include "desktop/atelier/atelier_menus.h"
#include "desktop/atelier/atelier_models.h"
#include "desktop/dialogs/notice.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/icons.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/fit_scroll.h"
#include "desktop/widgets/side_drawer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A page of the studio area. The stacked layout asks every page for its height at a width, shown
// or not: a hidden panel, laid out for another width than the area's, must not answer.
class StudioSlot final : public QWidget {
public:
    using QWidget::QWidget;
    // Returning -1 tells the stacked layout that this page gives no height for the width.
    int heightForWidth(int width) const override { return isHidden() ? -1 : QWidget::heightForWidth(width); }
};

QWidget* studioSlot(const QString& name, QWidget* parent)
{
    auto* slot = new StudioSlot(parent);
    slot->setObjectName(name);
    // Zero margins so the panel fills the page.
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    return slot;
}

void placePanel(QWidget* slot, QPointer<QWidget>& current, QWidget* panel)
{
    // A null panel, or the one already placed, is ignored, so the current panel stays.
    if (!panel || panel == current)
        return;
    // The old panel is deleted before the new one takes the slot; a QPointer reads as null if it
    // was already deleted elsewhere.
    delete current.data();
    current = panel;
    slot->layout()->addWidget(panel);
    // A layout shows a new child of a visible parent only later; show it now.
    panel->show();
}

} // namespace

AtelierViewDesktop::AtelierViewDesktop(AtelierController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("atelierView"));
    m_actions = new AtelierActions(controller, this);
    // Created before the container panel, which is handed this model.
    m_containerModel = new AtelierContainerModel(controller, this);
    m_containerPanel = new AtelierContainerPanel(m_containerModel, this);
    m_itemArea = new AtelierItemArea(controller, this);

    m_studioArea = new QWidget(this);
    m_studioArea->setObjectName(QStringLiteral("studioArea"));
    m_studioPages = new QStackedLayout(m_studioArea);
    m_chimeraSlot = studioSlot(QStringLiteral("chimeraBoxSlot"), m_studioArea);
    m_senderSlot = studioSlot(QStringLiteral("externalSenderSlot"), m_studioArea);
    // Lets the card colour set in updateStudioArea fill the sender page's background.
    m_senderSlot->setAutoFillBackground(true);
    m_studioPages->addWidget(m_chimeraSlot);
    m_studioPages->addWidget(m_senderSlot);
    // A panel that stacks or unstacks its parts asks for another height.
    m_chimeraSlot->installEventFilter(this);
    m_senderSlot->installEventFilter(this);

    m_library = new QWidget(this);
    m_library->setObjectName(QStringLiteral("atelierLibrary"));
    auto* library = new QHBoxLayout(m_library);
    library->setContentsMargins(0, 0, 0, 0);
    library->setSpacing(0);
    auto* containerDivider = new AtelierDivider(Qt::Vertical, 1, this);
    library->addWidget(m_containerPanel);
    library->addWidget(containerDivider);
    library->addWidget(m_itemArea, 1);
    // Narrow windows give the items the whole width; the container list slides in over them.
    auto* drawerButton = new QToolButton(this);
    drawerButton->setObjectName(QStringLiteral("containerDrawerButton"));
    drawerButton->setToolTip(QStringLiteral("フォルダ一覧"));
    drawerButton->setAutoRaise(true);
    Icons::bind(drawerButton, QStringLiteral("menu"), Icons::Tone::onPrimary, scaled(24));
    m_drawerButton = drawerButton;
    // Created last, because the drawer is handed the layout, the panel, the divider and the
    // button.
    m_drawer = new SideDrawer(m_library, library, m_containerPanel, containerDivider, drawerButton, kDrawerBelowWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_library, 1);
    m_libraryDivider = new AtelierDivider(Qt::Horizontal, 2, this);
    layout->addWidget(m_libraryDivider);
    // The studio panels need more room than a narrow window has: they scroll rather than widen it.
    m_studioScroll = fitScroll(m_studioArea, this, QStringLiteral("studioScroll"), Qt::ScrollBarAsNeeded);
    layout->addWidget(m_studioScroll);

    AtelierContainerView* containers = m_containerPanel->view();
    connect(containers, &AtelierContainerView::containerClicked, this, [this](int index) {
        // Selecting a container also closes the drawer, so in a narrow window its items show at
        // once.
        m_controller.selectCategory(index);
        m_drawer->setOpen(false);
    });
    connect(containers, &AtelierContainerView::containerMenuRequested, this, &AtelierViewDesktop::showContainerMenu);
    connect(containers, &AtelierContainerView::reorderRequested, this,
            [this](int from, int to) { m_controller.reorderList(from, to); });
    connect(containers, &AtelierContainerView::itemDropped, this,
            [this](int item, int target) { m_controller.moveItemToCategory(item, target); });
    connect(m_containerPanel, &AtelierContainerPanel::addRequested, m_actions, &AtelierActions::addContainer);

    AtelierItemView* items = m_itemArea->view();
    connect(items, &AtelierItemView::itemClicked, this, [this](int index) { m_controller.toggleItemSelection(index); });
    connect(items, &AtelierItemView::itemMenuRequested, this, &AtelierViewDesktop::showItemMenu);
    connect(m_itemArea, &AtelierItemArea::moveSelectedRequested, m_actions, &AtelierActions::moveSelected);
    connect(m_itemArea, &AtelierItemArea::deleteSelectedRequested, m_actions, &AtelierActions::confirmDeleteSelected);
    connect(m_itemArea, &AtelierItemArea::createRequested, m_actions, &AtelierActions::addItem);
    connect(m_itemArea, &AtelierItemArea::copySelectedRequested, m_actions, &AtelierActions::copySelectedSpells);
    // Nothing is added when no container is selected; addItemData reports that and it is left silent.
    connect(m_itemArea, &AtelierItemArea::recordDropped, this,
            [this](const Json& record) { m_controller.addItemData(record); });

    // Every later change of the controller reaches the screen through refresh().
    connect(&m_controller, &AtelierController::changed, this, &AtelierViewDesktop::refresh);
    connect(&UiScale::instance(), &UiScale::changed, this, &AtelierViewDesktop::applyScale);

    // Run once here so the first paint already matches the current scale and the controller.
    applyScale();
    refresh();
}

bool AtelierViewDesktop::_isProtected(const Json& record)
{
    return atelier::isProtectedRecord(record);
}

void AtelierViewDesktop::setStudioPanels(QWidget* chimeraBox, QWidget* externalSender)
{
    // A null panel leaves that slot's current panel in place.
    placePanel(m_chimeraSlot, m_chimeraBox, chimeraBox);
    placePanel(m_senderSlot, m_externalSender, externalSender);
}

void AtelierViewDesktop::setStudioPanelMakers(std::function<QWidget*()> chimeraBox,
                                              std::function<QWidget*()> externalSender)
{
    m_makeChimeraBox = std::move(chimeraBox);
    m_makeExternalSender = std::move(externalSender);
    // Builds both panels at once and records the shown mode, which is what lets refresh() swap
    // panels later.
    setStudioPanels(m_makeChimeraBox(), m_makeExternalSender());
    m_shownMode = m_controller.mode();
}

void AtelierViewDesktop::setLibraryHidden(bool hidden)
{
    // Returns early when nothing changes, to avoid a needless relayout.
    if (hidden == m_libraryHidden)
        return;
    m_libraryHidden = hidden;
    m_library->setVisible(!hidden);
    m_libraryDivider->setVisible(!hidden);
    // The studio height depends on whether the library is hidden.
    updateStudioArea();
}

void AtelierViewDesktop::acceptToyBoxEntry(int toyBoxIndex, int categoryIndex)
{
    m_controller.onAcceptSource(toyBoxIndex, categoryIndex);
    Notice::show(this, QStringLiteral("素材を移送しました"), 1000);
}

void AtelierViewDesktop::reportChimeraSent()
{
    Notice::show(this, QStringLiteral("キメラをキャンバスへ送出しました"), 4000);
}

void AtelierViewDesktop::refresh()
{
    const AtelierMode mode = m_controller.mode();
    // Only the panel of the mode being left is replaced, so the panel now shown keeps its state;
    // leaving works mode also shows the library again.
    if (m_shownMode && *m_shownMode != mode) {
        // The panel of the view left is discarded (the sender gives the window back first) and a
        // fresh one waits for the next visit.
        if (*m_shownMode == AtelierMode::works) {
            setLibraryHidden(false);
            placePanel(m_senderSlot, m_externalSender, m_makeExternalSender());
        } else {
            placePanel(m_chimeraSlot, m_chimeraBox, m_makeChimeraBox());
        }
        m_shownMode = mode;
    }
    // The container panel takes the mode before the models refresh, and the studio area follows
    // last.
    m_containerPanel->setMode(mode);
    m_containerModel->refresh();
    m_itemArea->refresh();
    updateStudioArea();
}

void AtelierViewDesktop::applyScale()
{
    // Only dividers parented directly to this view are rescaled here.
    for (auto* divider : findChildren<AtelierDivider*>(QString(), Qt::FindDirectChildrenOnly))
        divider->applyScale();
    m_containerPanel->applyScale();
    m_itemArea->applyScale();
    updateStudioArea();
}

void AtelierViewDesktop::updateStudioArea()
{
    const bool materials = m_controller.mode() == AtelierMode::materials;
    m_studioPages->setCurrentWidget(materials ? m_chimeraSlot : m_senderSlot);
    // The hidden panel, laid out for another width, must not keep the area as wide as it needs.
    m_chimeraSlot->setSizePolicy(materials ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                 materials ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_senderSlot->setSizePolicy(materials ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                                materials ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    // Re-read on every call, so a theme change reaches the sender page on the next update.
    QPalette cardPalette = m_senderSlot->palette();
    cardPalette.setColor(QPalette::Window, argb(currentTheme().card));
    m_senderSlot->setPalette(cardPalette);
    updateStudioHeight();
}

void AtelierViewDesktop::updateStudioHeight()
{
    const bool materials = m_controller.mode() == AtelierMode::materials;
    if (m_libraryHidden) {
        // With the library hidden, the studio takes the whole height: limits are lifted and the
        // policy expands.
        m_studioScroll->setMinimumHeight(0);
        m_studioScroll->setMaximumHeight(QWIDGETSIZE_MAX);
        m_studioScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        return;
    }
    // The fixed base height used in materials mode.
    int height = scaled(300);
    const int windowHeight = window() ? window()->height() : 0;
    if (!materials) {
        // The sender grows with the window (the window height is not scaled), within scaled limits.
        height = std::clamp(int(windowHeight / 3.3), scaled(200), scaled(400));
    }
    const QPointer<QWidget>& panel = materials ? m_chimeraBox : m_externalSender;
    if (panel && panel->property("stacked").toBool()) {
        // Stacked in a narrow window, the parts scroll up and down within a good part of the height.
        height = std::max(height, windowHeight * 2 / 5);
    } else if (QWidget* page = m_studioPages->currentWidget()) {
        // Never below what the panel needs to show its slots and actions whole.
        height = std::max(height, page->minimumSizeHint().height());
    }
    // Fixed, so the scroll area neither grows nor shrinks with the library above it.
    m_studioScroll->setFixedHeight(height);
}

void AtelierViewDesktop::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Re-hooked when the view moves to another window, so resizes of the current top-level window
    // keep driving the studio height.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    updateStudioArea();
}

bool AtelierViewDesktop::eventFilter(QObject* watched, QEvent* event)
{
    // Window resizes change the height rules, and a slot's layout request means its panel may now
    // need another minimum; the event is never consumed.
    if ((watched == m_watchedWindow && event->type() == QEvent::Resize) ||
        ((watched == m_chimeraSlot || watched == m_senderSlot) && event->type() == QEvent::LayoutRequest))
        updateStudioHeight();
    return QWidget::eventFilter(watched, event);
}

void AtelierViewDesktop::showContainerMenu(int index, const QPoint& globalPos)
{
    // The same choice of list as the container model, so a row index from the view matches.
    const auto& containers =
        m_controller.mode() == AtelierMode::materials ? m_controller.categories() : m_controller.workFolders();
    // Drops a stale index from a view that is not yet refreshed.
    if (index < 0 || index >= int(containers.size()))
        return;
    AtelierMenus::containerMenu(*m_actions, index, _isProtected(containers[index]), this)->popup(globalPos);
}

void AtelierViewDesktop::showItemMenu(int index, const QPoint& globalPos)
{
    const Json& items = m_controller.currentItems();
    if (index < 0 || index >= int(items.size()))
        return;
    const bool isProtected = _isProtected(items[index]);
    // Materials mode shows the category item menu; any other mode shows the work menu.
    AtelierMenu* menu = m_controller.mode() == AtelierMode::materials
                            ? AtelierMenus::categoryItemMenu(*m_actions, index, isProtected, this)
                            : AtelierMenus::workMenu(*m_actions, index, isProtected, this);
    menu->popup(globalPos);
}
