#pragma once

#include "core/controllers/atelier_fusion.h"
#include "core/models/json.h"
#include "desktop/widgets/widget_pool.h"

#include <QWidget>

#include <optional>

class AtelierController;
class ChimeraHistoryRow;
class ChimeraMaterialSlot;
class ChimeraResultSlot;
class QBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;
class ToyBoxShelf;

// The fusion tab of the chimera box: slots A and B, the weight, the result slot, and beside them
// the chimera history and the toy box, whose entries go onto the bench by a drag or a click.
class ChimeraFusionPage final : public QWidget {
    Q_OBJECT
public:
    explicit ChimeraFusionPage(AtelierController& controller, QWidget* parent = nullptr);

    const std::optional<Json>& materialA() const { return m_materialA; }
    const std::optional<Json>& materialB() const { return m_materialB; }
    double weightB() const { return m_weightB; }
    const std::optional<Json>& result() const { return m_result; }

    void applyScale();
    void refresh();
    // The width the bench, the history and the toy box need side by side.
    int wideWidth() const;
    // One above the other, each with room for its contents, in a narrow window.
    void setStacked(bool stacked);

private:
    QLayout* buildBench();
    QLayout* buildHistory();
    QLayout* buildToyBox();
    // Puts the toy box entry at `index` into the first empty slot, A before B.
    void _benchToyBoxEntry(int index);
    void refreshBench();
    void refreshHistory();
    void setWeightB(double weight);

    void _executeFusion();
    void _completeFusion(const fusion::Result& result, const QString& name);
    void _chimeraSent();

    AtelierController& m_controller;
    QBoxLayout* m_row = nullptr;
    QLayout* m_bench = nullptr;
    QLayout* m_history = nullptr;
    QLayout* m_toyBoxColumn = nullptr;
    bool m_stacked = false;

    std::optional<Json> m_materialA;
    std::optional<Json> m_materialB;
    double m_weightB = 0.5;
    std::optional<Json> m_result;

    ChimeraMaterialSlot* m_slotA = nullptr;
    ChimeraMaterialSlot* m_slotB = nullptr;
    ChimeraResultSlot* m_resultSlot = nullptr;
    QLabel* m_plus = nullptr;
    QLabel* m_equals = nullptr;
    QLabel* m_percentA = nullptr;
    QLabel* m_percentB = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_fuseButton = nullptr;

    QLabel* m_historyHeader = nullptr;
    QLabel* m_historyEmpty = nullptr;
    QWidget* m_historyScroll = nullptr;
    QWidget* m_historyList = nullptr;
    QVBoxLayout* m_historyLayout = nullptr;
    WidgetPool<ChimeraHistoryRow> m_historyRows;

    QLabel* m_toyBoxHeader = nullptr;
    ToyBoxShelf* m_toyBox = nullptr;
};
