#pragma once

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_deck.h"
#include "core/models/json.h"

#include <QSize>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class KeepArea;
class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SenderDeck;
class SetListPanel;
class StorageService;

// The studio pane of the works view: six slots on a deck in one of four combine modes, copy and
// send actions, favorites and history of sent sets, the mini remote and a keep list.
class ExternalSenderDesktop final : public QWidget {
    Q_OBJECT
public:
    using CombineMode = deck::CombineMode;
    enum class SideTab { favorites, history };
    static constexpr int kSectorCount = AtelierController::kSectorSlotCount;

    // The side bar lists are read from `storage`, the store the controller writes.
    ExternalSenderDesktop(AtelierController& controller, StorageService& storage, QWidget* parent = nullptr);
    ~ExternalSenderDesktop() override;

    const std::array<SectorDefinition, kSectorCount>& sectorDefinitions() const { return deck::sectorDefinitions(); }
    CombineMode combineMode() const;
    void setCombineMode(CombineMode mode);
    SideTab sideTab() const { return m_sideTab; }
    void setSideTab(SideTab tab);
    const std::vector<Json>& keepList() const { return m_keepList; }
    bool isMiniRemote() const { return m_remote.has_value(); }

signals:
    // The window became the mini remote, or is back to its former size.
    void miniRemoteChanged(bool on);

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The window as it was before the mini remote.
    struct WindowState {
        QSize size;
        QSize minimum;
        QSize maximum;
        bool onTop;
    };

    QWidget* buildSideBar();
    QWidget* buildActions();
    void applyScale();
    // The fixed widths of the side bar and the action column, which a stacked panel lets go.
    void applyWidths();
    // The width the deck and the columns beside it need side by side.
    int wideWidth() const;
    void setStacked(bool stacked);
    void refresh();
    void refreshKeep();
    void dispatch();
    void toggleMiniRemote();
    static void restoreWindow(QWidget* window, const WindowState& state);

    void _smartCopy(const std::vector<int>& slotIndexes, const QString& title, const QColor& color);
    void _showPCPicker(int slotIndex, const QString& role);
    void _loadSet(const QString& set);
    void _saveToFavorites();

    AtelierController& m_controller;
    StorageService& m_storage;

    std::vector<Json> m_keepList;
    SideTab m_sideTab = SideTab::favorites;
    std::optional<WindowState> m_remote;
    // The window is being resized or re-flagged by the panel itself (which hides it for a moment).
    bool m_changingWindow = false;

    QBoxLayout* m_row = nullptr;
    bool m_stacked = false;
    QWidget* m_sideBar = nullptr;
    QWidget* m_actions = nullptr;
    QFrame* m_sideDivider = nullptr;
    QFrame* m_actionsDivider = nullptr;
    QPushButton* m_favoritesTab = nullptr;
    QPushButton* m_historyTab = nullptr;
    QStackedWidget* m_lists = nullptr;
    SetListPanel* m_favoritesList = nullptr;
    SetListPanel* m_historyList = nullptr;

    SenderDeck* m_deck = nullptr;

    QToolButton* m_saveButton = nullptr;
    QToolButton* m_sendButton = nullptr;
    QToolButton* m_remoteButton = nullptr;
    QLabel* m_keepCaption = nullptr;
    KeepArea* m_keepArea = nullptr;
    QToolButton* m_settingsButton = nullptr;
};
