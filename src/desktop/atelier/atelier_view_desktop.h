#pragma once

#include "core/models/atelier_mode.h"
#include "core/models/json.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AtelierActions;
class AtelierContainerModel;
class AtelierContainerPanel;
class AtelierController;
class AtelierItemArea;
class QAbstractButton;
class QScrollArea;
class QStackedLayout;
class SideDrawer;

// The atelier screen: containers on the left, the selected container's items on the right, and
// the studio panel of the current mode below. It keeps no data of its own; every action becomes
// one controller operation, often after a dialog.
class AtelierViewDesktop final : public QWidget {
    Q_OBJECT
public:
    explicit AtelierViewDesktop(AtelierController& controller, QWidget* parent = nullptr);

    // A record the screen offers no edit, move, delete or drag for: "isDefault" true, or an "id"
    // starting with "default".
    static bool _isProtected(const Json& record);

    // Places the studio panels below the library: the chimera box is shown in materials mode, the
    // external sender in works mode. The screen takes ownership; a null panel keeps its placeholder.
    void setStudioPanels(QWidget* chimeraBox, QWidget* externalSender);
    // The same from two makers, which also build a fresh panel for each visit of its view: the
    // panels' own state (slots, weight, mode, keep list, tabs) starts afresh on works <-> materials.
    void setStudioPanelMakers(std::function<QWidget*()> chimeraBox, std::function<QWidget*()> externalSender);
    // The studio panel alone fills the screen (the mini remote), or the library is back above it.
    void setLibraryHidden(bool hidden);

    // Operations the chimera box is given.
    // Moves a toy box entry into a category, then says so for a second.
    void acceptToyBoxEntry(int toyBoxIndex, int categoryIndex);
    void reportChimeraSent();

    // The button that opens the container list while the screen is too narrow to show it beside
    // the items; hidden otherwise. The page puts it into its title bar.
    QAbstractButton* containerDrawerButton() const { return m_drawerButton; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void applyScale();
    void updateStudioArea();
    // The studio area's height for the panel shown, the window's height and how the panel is laid out.
    void updateStudioHeight();
    void showContainerMenu(int index, const QPoint& globalPos);
    void showItemMenu(int index, const QPoint& globalPos);

    AtelierController& m_controller;
    AtelierActions* m_actions = nullptr;
    AtelierContainerModel* m_containerModel = nullptr;
    AtelierContainerPanel* m_containerPanel = nullptr;
    AtelierItemArea* m_itemArea = nullptr;
    QWidget* m_studioArea = nullptr;
    QScrollArea* m_studioScroll = nullptr;
    QAbstractButton* m_drawerButton = nullptr;
    SideDrawer* m_drawer = nullptr;
    QStackedLayout* m_studioPages = nullptr;
    QWidget* m_chimeraSlot = nullptr;
    QWidget* m_senderSlot = nullptr;
    QPointer<QWidget> m_chimeraBox;
    QPointer<QWidget> m_externalSender;
    QPointer<QWidget> m_watchedWindow;
    std::function<QWidget*()> m_makeChimeraBox;
    std::function<QWidget*()> m_makeExternalSender;
    std::optional<AtelierMode> m_shownMode;
    bool m_libraryHidden = false;
    QWidget* m_library = nullptr;
    QWidget* m_libraryDivider = nullptr;
};
