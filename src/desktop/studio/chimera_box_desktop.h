/*
 * Declares the studio pane that switches between the fusion page and the toy box page and gives
 * read-only access to their state.
 */
#pragma once

#include "core/models/json.h"

#include <QWidget>

#include <optional>

class AtelierController;
class ChimeraFusionPage;
class ChimeraTabButton;
class QBoxLayout;
class QStackedWidget;
class ToyBoxPage;

// The studio pane of the materials view: the chimera fusion bench with its history, and the toy box.
class ChimeraBoxDesktop final : public QWidget {
    Q_OBJECT
public:
    // Same order as the stacked pages: fusion is page 0 and toyBox is page 1.
    enum class Tab { fusion, toyBox };

    explicit ChimeraBoxDesktop(AtelierController& controller, QWidget* parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const std::optional<Json>& materialA() const;
    const std::optional<Json>& materialB() const;
    double weightB() const;
    const std::optional<Json>& result() const;
    // Passed through from the toy box page.
    int destination() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyScale();
    void refresh();
    int wideWidth() const;
    void setStacked(bool stacked);

    // Held by reference, so the controller must outlive this pane.
    AtelierController& m_controller;
    Tab m_tab = Tab::fusion;

    ChimeraTabButton* m_fusionTab = nullptr;
    ChimeraTabButton* m_toyBoxTab = nullptr;
    // A QBoxLayout rather than a QVBoxLayout, so its direction can be changed when stacked.
    QBoxLayout* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    ChimeraFusionPage* m_fusionPage = nullptr;
    ToyBoxPage* m_toyBoxPage = nullptr;
};
