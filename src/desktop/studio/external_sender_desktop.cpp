/*
 * Lays out the studio deck between a side bar of saved sets (favorites and history tabs) and an
 * action column holding the save, send and mini-remote buttons and a keep area. Slot taps open a
 * picker, copy requests put the joined slot text on the clipboard, and dispatch hands the slots to
 * the controller and shows the message it reports back. When the panel is too narrow it stacks its
 * parts vertically in a different order. The mini remote shrinks the host window to a fixed
 * 550×500 on top of other windows and hides the side bar. It stores the window's earlier size,
 * limits and on-top flag in m_remote, and toggling back, hiding the panel from inside the app, or
 * destroying the panel puts them back.
 */
#include "desktop/studio/external_sender_desktop.h"

#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"
#include "desktop/dialogs/notice.h"
#include "desktop/dialogs/store_notices.h"
#include "desktop/studio/keep_area.h"
#include "desktop/studio/sender_deck.h"
#include "desktop/studio/set_list_panel.h"
#include "desktop/studio/slot_picker_dialog.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

const QColor kAmber = argb(0xFFFFA000);
const QColor kBlueGrey = argb(0xFF607D8B);

// Windows of the mini remote, in logical pixels.
constexpr int kRemoteWidth = 550;
// These are passed straight to resize and setFixedSize, so the remote window does not follow the
// UI scale.
constexpr int kRemoteHeight = 500;

} // namespace

ExternalSenderDesktop::ExternalSenderDesktop(AtelierController& controller, StorageService& storage, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_storage(storage)
{
    QHBoxLayout* row = studio::setUpPanel(this, QStringLiteral("externalSender"));
    m_row = row;
    m_sideBar = buildSideBar();
    row->addWidget(m_sideBar);
    m_sideDivider = studio::divider(this, QFrame::VLine);
    row->addWidget(m_sideDivider);
    m_deck = new SenderDeck(m_controller, this);
    row->addWidget(m_deck, 1);
    m_actionsDivider = studio::divider(this, QFrame::VLine);
    row->addWidget(m_actionsDivider);
    m_actions = buildActions();
    row->addWidget(m_actions);

    connect(m_deck, &SenderDeck::slotTapped, this,
            [this](int slot) { _showPCPicker(slot, deck::sectorDefinitions()[static_cast<size_t>(slot)].role); });
    connect(m_deck, &SenderDeck::copyRequested, this,
            [this](const deck::Group& group) { _smartCopy(group.slotIndexes, group.title, argb(group.color)); });
    connect(m_deck, &SenderDeck::dispatchRequested, this, &ExternalSenderDesktop::dispatch);
    connect(&m_controller, &AtelierController::changed, this, &ExternalSenderDesktop::refresh);
    connect(&UiScale::instance(), &UiScale::changed, this, &ExternalSenderDesktop::applyScale);

    // This checks the favorites tab and loads both lists from storage.
    setSideTab(SideTab::favorites);
    refreshKeep();
    applyScale();
    // The mini remote is laid out for its own small window and never stacks.
    studio::stackWhenNarrow(
        this, row, [this] { return m_remote ? 0 : wideWidth(); }, [this](bool stacked) { setStacked(stacked); });
}

ExternalSenderDesktop::~ExternalSenderDesktop()
{
    // Leaving the works view must not leave the user in the small window without its button.
    if (!m_remote)
        return;
    QWidget* host = window();
    // When the panel is its own top-level window there is no separate host to restore.
    if (host == this)
        return;
    // The state is copied because the panel is being destroyed. The restore is queued on the host,
    // and the QPointer skips it if the host has been deleted by the time the call runs.
    const WindowState state = *m_remote;
    QPointer<QWidget> guard(host);
    QTimer::singleShot(0, host, [guard, state] {
        if (guard)
            restoreWindow(guard, state);
    });
}

QWidget* ExternalSenderDesktop::buildSideBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("senderSideBar"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    m_favoritesTab = new QPushButton(QStringLiteral("⭐ お気に入り"), bar);
    m_favoritesTab->setObjectName(QStringLiteral("favoritesTab"));
    m_historyTab = new QPushButton(QStringLiteral("🕒 履歴"), bar);
    m_historyTab->setObjectName(QStringLiteral("historyTab"));
    for (QPushButton* tab : {m_favoritesTab, m_historyTab}) {
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tabs->addWidget(tab, 1);
    }
    column->addLayout(tabs);

    m_lists = new QStackedWidget(bar);
    m_favoritesList = new SetListPanel(StorageKeys::name(StorageKeys::studioFavorites), false, m_lists);
    m_favoritesList->setObjectName(QStringLiteral("favoritesList"));
    m_historyList = new SetListPanel(StorageKeys::name(StorageKeys::studioHistory), true, m_lists);
    m_historyList->setObjectName(QStringLiteral("historyList"));
    // Only favorites can be deleted; the controller drops the set and both lists are reloaded.
    m_favoritesList->onDelete = [this](const QString& set) {
        m_controller.removeFromFavorites(set);
        refresh();
    };
    for (SetListPanel* list : {m_favoritesList, m_historyList}) {
        // Choosing a set in either list writes its records into the studio slots.
        list->onLoad = [this](const QString& set) { _loadSet(set); };
        m_lists->addWidget(list);
    }
    column->addWidget(m_lists, 1);

    connect(m_favoritesTab, &QPushButton::clicked, this, [this] { setSideTab(SideTab::favorites); });
    connect(m_historyTab, &QPushButton::clicked, this, [this] { setSideTab(SideTab::history); });
    return bar;
}

QWidget* ExternalSenderDesktop::buildActions()
{
    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("senderActions"));
    auto* column = new QVBoxLayout(actions);

    auto makeAction = [actions](const QString& text, const QString& name) {
        auto* button = new QToolButton(actions);
        button->setObjectName(name);
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return button;
    };
    m_saveButton = makeAction(QStringLiteral("セット保存"), QStringLiteral("saveFavoriteButton"));
    m_sendButton = makeAction(QStringLiteral("SEND TO AI"), QStringLiteral("sendToAiButton"));
    m_remoteButton = makeAction(QStringLiteral("Mini Remote"), QStringLiteral("miniRemoteButton"));
    // Checkable so that its checked state can follow remote mode, which toggleMiniRemote sets.
    m_remoteButton->setCheckable(true);
    column->addWidget(m_saveButton);
    column->addWidget(m_sendButton);
    column->addWidget(m_remoteButton);
    column->addWidget(studio::divider(actions));

    m_keepCaption = new QLabel(QStringLiteral("📦 KEEP WORKS"), actions);
    m_keepCaption->setObjectName(QStringLiteral("keepCaption"));
    column->addWidget(m_keepCaption);
    m_keepArea = new KeepArea(actions);
    m_keepArea->onDrop = [this](const std::vector<Json>& records) {
        // deck::keep returns how many records were newly added; 0 means every one was already
        // kept.
        const int added = deck::keep(m_keepList, records);
        if (added == 0) {
            Notice::show(this, QStringLiteral("キープ済みです"));
            return;
        }
        refreshKeep();
        Notice::show(this, added == 1 ? QStringLiteral("作品をキープしました")
                                      : QStringLiteral("作品をキープしました（%1件）").arg(added));
    };
    m_keepArea->onRemove = [this](int index) {
        // An out-of-range index removes nothing, but the keep area is still redrawn.
        if (index >= 0 && index < static_cast<int>(m_keepList.size()))
            m_keepList.erase(m_keepList.begin() + index);
        refreshKeep();
    };
    column->addWidget(m_keepArea, 1);

    m_settingsButton = new QToolButton(actions);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setToolTip(QStringLiteral("設定"));
    m_settingsButton->setAutoRaise(true);
    m_settingsButton->setEnabled(false);
    column->addWidget(m_settingsButton, 0, Qt::AlignHCenter);

    connect(m_saveButton, &QToolButton::clicked, this, &ExternalSenderDesktop::_saveToFavorites);
    connect(m_sendButton, &QToolButton::clicked, this, &ExternalSenderDesktop::dispatch);
    connect(m_remoteButton, &QToolButton::clicked, this, &ExternalSenderDesktop::toggleMiniRemote);
    return actions;
}

void ExternalSenderDesktop::applyScale()
{
    const QColor grey = Tone::grey();
    const QString tabStyle = QStringLiteral("QPushButton { border: none; border-bottom: %1px solid transparent;"
                                            " padding: %2px; background: transparent; color: %3; }"
                                            "QPushButton:checked { border-bottom-color: %4; color: %5; }")
                                 .arg(QString::number(scaled(2)), QString::number(scaled(6)), Tone::css(grey),
                                      Tone::css(Tone::accentMark()), Tone::css(Tone::text()));
    for (QPushButton* tab : {m_favoritesTab, m_historyTab}) {
        tab->setStyleSheet(tabStyle);
        studio::setPixelFont(tab, 12, true);
    }
    m_favoritesList->applyScale();
    m_historyList->applyScale();
    // The binding is by value, so deepening `color` changes only this loop's copy and never
    // kAmber.
    for (auto [button, icon, color] :
         {std::tuple{m_saveButton, "star", kAmber}, std::tuple{m_sendButton, "send", Tone::blue()},
          std::tuple{m_remoteButton, "settings_remote", kBlueGrey}}) {
        // Amber and blue deepened as far as their white captions need.
        color = Tone::readableOn(Qt::white, color);
        // The buttons' captions and icons are white, so their fills are deepened until white stays
        // readable on them.
        button->setIcon(Icons::icon(QLatin1StringView(icon), Qt::white, scaled(18)));
        button->setIconSize(QSize(scaled(18), scaled(18)));
        studio::setPixelFont(button, 12, true);
        // The checked fill, which only the mini-remote button can show, is 40% darker.
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border: none;"
                                             " border-radius: %2px; padding: %3px %4px; }"
                                             "QToolButton:checked { background: %5; }")
                                  .arg(Tone::css(color), QString::number(scaled(8)), QString::number(scaled(7)),
                                       QString::number(scaled(8)), Tone::css(color.darker(140))));
    }
    // The small remote window gets tighter margins around the action column.
    const int margin = scaled(m_remote ? 5 : 9);
    m_actions->layout()->setContentsMargins(margin, margin, margin, margin);
    studio::setPixelFont(m_keepCaption, 11, true);
    m_keepArea->applyScale();
    m_settingsButton->setIcon(Icons::icon(QStringLiteral("settings"), grey, scaled(20)));
    m_settingsButton->setIconSize(QSize(scaled(20), scaled(20)));
    m_deck->applyScale();
    // Widths are set after the fonts because the action column's width depends on the buttons'
    // minimum size; refresh then reloads both lists.
    applyWidths();
    refresh();
}

void ExternalSenderDesktop::applyWidths()
{
    // Stacked: the side bar spans the full width at a fixed 170-pixel height, and the action
    // column loses its fixed width.
    if (m_stacked) {
        m_sideBar->setMinimumWidth(0);
        m_sideBar->setMaximumWidth(QWIDGETSIZE_MAX);
        m_sideBar->setFixedHeight(scaled(170));
        m_actions->setMinimumWidth(0);
        m_actions->setMaximumWidth(QWIDGETSIZE_MAX);
        // The keep list below the buttons needs a few cards' height of its own.
        m_keepArea->setMinimumHeight(scaled(90));
        return;
    }
    // The height limits that setFixedHeight left from stacked mode are cleared before the width is
    // fixed.
    m_sideBar->setMinimumHeight(0);
    m_sideBar->setMaximumHeight(QWIDGETSIZE_MAX);
    m_sideBar->setFixedWidth(scaled(190));
    m_keepArea->setMinimumHeight(0);
    // The small window gives the deck what the narrower column leaves; the buttons, whose texts stop
    // shrinking at 11 px, keep the column as wide as they are.
    m_actions->setFixedWidth(std::max(scaled(m_remote ? 140 : 160), m_actions->layout()->minimumSize().width()));
}

int ExternalSenderDesktop::wideWidth() const
{
    // A hidden side bar, as in remote mode, adds nothing to the width.
    const int side = m_sideBar->isHidden() ? 0 : scaled(190) + m_sideDivider->sizeHint().width();
    const int actions = std::max(scaled(160), m_actions->layout()->minimumSize().width());
    // The width the side-by-side row needs: side bar, deck minimum, divider and action column
    // added together.
    return side + m_deck->minimumSizeHint().width() + m_actionsDivider->sizeHint().width() + actions;
}

void ExternalSenderDesktop::setStacked(bool stacked)
{
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    // One above the other the deck comes first, then its actions, then the saved sets.
    const QList<QWidget*> order = stacked
                                      ? QList<QWidget*>{m_deck, m_actionsDivider, m_actions, m_sideDivider, m_sideBar}
                                      : QList<QWidget*>{m_sideBar, m_sideDivider, m_deck, m_actionsDivider, m_actions};
    // Every widget is removed and then re-added in the new order; the deck is the only one that
    // stretches.
    for (QWidget* w : order)
        m_row->removeWidget(w);
    for (QWidget* w : order)
        m_row->addWidget(w, w == m_deck ? 1 : 0);
    // The deck is compact when stacked or in remote mode, whichever applies.
    m_deck->setCompact(stacked || m_remote.has_value());
    applyWidths();
}

void ExternalSenderDesktop::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    studio::restyleAfterThemeChange(this, event, [this] { applyScale(); });
}

void ExternalSenderDesktop::refresh()
{
    // Both lists reload from storage, whichever tab is showing.
    m_favoritesList->reload(m_storage);
    m_historyList->reload(m_storage);
}

void ExternalSenderDesktop::setSideTab(SideTab tab)
{
    m_sideTab = tab;
    m_favoritesTab->setChecked(tab == SideTab::favorites);
    m_historyTab->setChecked(tab == SideTab::history);
    m_lists->setCurrentWidget(tab == SideTab::favorites ? m_favoritesList : m_historyList);
    refresh();
}

ExternalSenderDesktop::CombineMode ExternalSenderDesktop::combineMode() const
{
    return m_deck->combineMode();
}

void ExternalSenderDesktop::setCombineMode(CombineMode mode)
{
    m_deck->setCombineMode(mode);
}

void ExternalSenderDesktop::refreshKeep()
{
    m_keepArea->display(m_keepList);
}

void ExternalSenderDesktop::dispatch()
{
    // The guard covers a callback that arrives after the panel has been destroyed.
    QPointer<ExternalSenderDesktop> self(this);
    m_controller.dispatchDualStream([self](const QString& message) {
        if (!self)
            return;
        // A save-failure message gets the storage failure notice; any other message is shown as it
        // is.
        if (isSaveFailureMessage(message))
            StoreNotices::showFailure(self, self->m_storage);
        else
            Notice::show(self, message);
    });
}

void ExternalSenderDesktop::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the works view (another view, another screen) gives the window back; a minimised
    // window (a hide from the window system) stays the remote.
    // Queued: the window is re-flagged outside the hide that is under way.
    if (m_remote && !m_changingWindow && !event->spontaneous())
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer fires, since the panel may have been shown again or the
            // remote already left by then.
            if (m_remote && !isVisible())
                toggleMiniRemote();
        });
}

void ExternalSenderDesktop::toggleMiniRemote()
{
    QWidget* host = window();
    // m_changingWindow stays true until this call returns, so the hides that re-flagging causes
    // here do not send hideEvent back into this method.
    const QScopedValueRollback changing(m_changingWindow, true);
    if (m_remote) {
        const WindowState state = *m_remote;
        m_remote.reset();
        restoreWindow(host, state);
    } else {
        // The window's size, limits and on-top flag are saved before anything changes, so
        // restoreWindow can put them back.
        m_remote = WindowState{host->size(), host->minimumSize(), host->maximumSize(),
                               host->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
        const bool visible = host->isVisible();
        // The old limits are cleared first so they cannot clamp the resize; setFixedSize then
        // locks the window at 550×500.
        host->setMinimumSize(0, 0);
        host->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        host->resize(kRemoteWidth, kRemoteHeight);
        host->setFixedSize(kRemoteWidth, kRemoteHeight);
        // Changing the flags hides a shown window; show it again on top.
        host->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // The window is shown again only if it was visible before, so a hidden window stays
        // hidden.
        if (visible)
            host->show();
    }
    m_remoteButton->setChecked(m_remote.has_value());
    m_deck->setCompact(m_remote.has_value() || m_stacked);
    // applyScale reapplies the margins and column widths for the new mode.
    applyScale();
    // The small window keeps its width for the deck: the favorites and history wait for the return.
    if (QWidget* side = findChild<QWidget*>(QStringLiteral("senderSideBar"))) {
        // The side bar is hidden in remote mode, which also drops it from wideWidth.
        side->setVisible(!m_remote);
        if (m_sideDivider)
            m_sideDivider->setVisible(!m_remote);
    }
    emit miniRemoteChanged(m_remote.has_value());
}

void ExternalSenderDesktop::restoreWindow(QWidget* window, const WindowState& state)
{
    const bool visible = window->isVisible();
    // The flag is set first, because it can hide the window; the limits are restored before the
    // resize so the saved size fits within them.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, state.onTop);
    window->setMinimumSize(state.minimum);
    window->setMaximumSize(state.maximum);
    window->resize(state.size);
    // Changing the flag hides a shown window, so a window that was visible is shown again.
    if (visible)
        window->show();
}

void ExternalSenderDesktop::_smartCopy(const std::vector<int>& slotIndexes, const QString& title, const QColor& color)
{
    const QString text = deck::joinedText(m_controller.studioSlots(), slotIndexes);
    // When the chosen slots hold no text, a warning is shown and the clipboard is left as it was.
    if (text.isEmpty()) {
        Notice::show(this, QStringLiteral("⚠️ コピーする内容がありません"), 500);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    Notice::show(this, QStringLiteral("🚀 ") + title + QStringLiteral(" を射出しました"), Notice::kDefaultMs, color);
}

void ExternalSenderDesktop::_showPCPicker(int slotIndex, const QString& role)
{
    auto* picker = new SlotPickerDialog(m_controller.workFolders(), role, this);
    // The picker deletes itself when closed; this panel holds no pointer to it.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &SlotPickerDialog::chosen, this, [this, slotIndex](const Json& record) {
        // A null record chosen in the picker empties the slot.
        m_controller.updateStudioSlot(slotIndex, record.is_null() ? std::nullopt : std::optional<Json>(record));
    });
    picker->show();
    picker->activateWindow();
}

void ExternalSenderDesktop::_loadSet(const QString& set)
{
    const std::vector<AtelierController::Slot> restored = AtelierController::readStudioSet(set);
    // Only as many slots as the set restores are written; any later slots keep their records.
    for (size_t i = 0; i < restored.size(); ++i)
        m_controller.updateStudioSlot(static_cast<int>(i), restored[i]);
}

void ExternalSenderDesktop::_saveToFavorites()
{
    // `added` is false both when the set is already a favorite and when the slots are empty, which
    // the notice text reflects.
    const bool added = m_controller.saveToFavorites();
    // A set kept in memory but not on disk is neither added nor refused: the failure says so.
    if (StoreNotices::confirmSaved(this, m_storage))
        Notice::show(this,
                     added ? QStringLiteral("⭐ お気に入りに追加しました") : QStringLiteral("既に登録済みか、空です"));
    // Reloading both lists shows the new favorite straight away.
    refresh();
}
