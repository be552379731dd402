#pragma once

#include "core/controllers/atelier_controller.h"
#include "core/models/json.h"
#include "desktop/studio/studio_common_parts.h"

#include <QDialog>
#include <QSize>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class StorageService;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// Chooses a work for one studio slot; `chosen` carries the work, or null for "❌ 解除".
// A click outside closes it like "閉じる", so it is not modal and closes when it loses activation.
class SlotPickerDialog : public QDialog {
    Q_OBJECT
public:
    SlotPickerDialog(const std::vector<Json>& workFolders, const QString& role, QWidget* parent = nullptr);

signals:
    void chosen(const Json& record);

protected:
    bool event(QEvent* event) override;

private:
    void choose(const Json& record);

    bool m_wasActive = false;
};

// The studio pane of the works view: six slots on a deck in one of four combine modes, copy and
// send actions, favorites and history of sent sets, the mini remote and a keep list.
class ExternalSenderDesktop : public QWidget {
    Q_OBJECT
public:
    enum class CombineMode { single, ab, bc, all };
    enum class SideTab { favorites, history };
    static constexpr int kSectorCount = AtelierController::kSectorSlotCount;

    // The side bar lists are read from `storage`, the store the controller writes.
    ExternalSenderDesktop(AtelierController& controller, StorageService& storage, QWidget* parent = nullptr);
    ~ExternalSenderDesktop() override;

    const std::array<SectorDefinition, kSectorCount>& sectorDefinitions() const { return m_sectors; }
    CombineMode combineMode() const { return m_mode; }
    void setCombineMode(CombineMode mode);
    SideTab sideTab() const { return m_sideTab; }
    void setSideTab(SideTab tab);
    const std::vector<Json>& keepList() const { return m_keepList; }
    bool isMiniRemote() const { return m_remote.has_value(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    class ListPanel;
    class KeepArea;
    class KeepCard;

    struct Group {
        QString title;
        std::vector<int> slotIndexes;
        QColor color;
        int share;
        bool merged;
    };
    // The window as it was before the mini remote.
    struct WindowState {
        QSize size;
        QSize minimum;
        QSize maximum;
        bool onTop;
    };

    QWidget* buildSideBar();
    QWidget* buildCentre();
    QWidget* buildActions();
    void applyScale();
    void refresh();
    void rebuildDeck();
    QWidget* buildGroup(const Group& group);
    void refreshModeChips();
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
    std::array<SectorDefinition, kSectorCount> m_sectors;

    CombineMode m_mode = CombineMode::single;
    std::vector<Json> m_keepList;
    SideTab m_sideTab = SideTab::favorites;
    std::optional<WindowState> m_remote;

    QPushButton* m_favoritesTab = nullptr;
    QPushButton* m_historyTab = nullptr;
    QStackedWidget* m_lists = nullptr;
    ListPanel* m_favoritesList = nullptr;
    ListPanel* m_historyList = nullptr;

    std::array<QPushButton*, 4> m_modeChips{};
    QWidget* m_deck = nullptr;
    QVBoxLayout* m_deckLayout = nullptr;

    QToolButton* m_saveButton = nullptr;
    QToolButton* m_sendButton = nullptr;
    QToolButton* m_remoteButton = nullptr;
    QLabel* m_keepCaption = nullptr;
    KeepArea* m_keepArea = nullptr;
    QToolButton* m_settingsButton = nullptr;
};
