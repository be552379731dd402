#pragma once

#include "core/controllers/atelier_fusion.h"
#include "core/models/json.h"

#include <QDialog>
#include <QWidget>

#include <optional>
#include <vector>

class AtelierController;
class ElidedLabel;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QVBoxLayout;
class StudioFlowLayout;

// Asks for the name of a new chimera; `named` carries the text when "錬成完了" is pressed.
class ChimeraNamingDialog : public QDialog {
    Q_OBJECT
public:
    ChimeraNamingDialog(const QString& fusionText, QWidget* parent = nullptr);

signals:
    void named(const QString& name);

private:
    QLineEdit* m_field = nullptr;
};

// The studio pane of the materials view: the chimera fusion bench with its history, and the toy box.
class ChimeraBoxDesktop : public QWidget {
    Q_OBJECT
public:
    enum class Tab { fusion, toyBox };

    explicit ChimeraBoxDesktop(AtelierController& controller, QWidget* parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const std::optional<Json>& materialA() const { return m_materialA; }
    const std::optional<Json>& materialB() const { return m_materialB; }
    double weightB() const { return m_weightB; }
    const std::optional<Json>& result() const { return m_result; }
    int destination() const { return m_destination; }

protected:
    void changeEvent(QEvent* event) override;

private:
    class MaterialSlot;
    class ResultSlot;
    class HistoryRow;
    class ToyChip;
    class ToyDropArea;

    QWidget* buildFusionPage();
    QWidget* buildToyBoxPage();
    void applyScale();
    void refresh();
    void refreshBench();
    void refreshHistory();
    void refreshToyBox();
    void setWeightB(double weight);

    void _executeFusion();
    void _completeFusion(const fusion::Result& result, const QString& name);
    // A drop on slot A/B or on the toy box: an item index of the current items, or a record.
    std::optional<Json> droppedRecord(std::optional<int> itemIndex, std::optional<Json> record) const;
    void _transfer(int toyBoxIndex);
    void _chimeraSent();

    AtelierController& m_controller;

    Tab m_tab = Tab::fusion;
    std::optional<Json> m_materialA;
    std::optional<Json> m_materialB;
    double m_weightB = 0.5;
    std::optional<Json> m_result;
    int m_destination = 0;

    QAbstractButton* m_fusionTab = nullptr;
    QAbstractButton* m_toyBoxTab = nullptr;
    QStackedWidget* m_pages = nullptr;

    MaterialSlot* m_slotA = nullptr;
    MaterialSlot* m_slotB = nullptr;
    ResultSlot* m_resultSlot = nullptr;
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
    std::vector<HistoryRow*> m_historyRows;

    QLabel* m_toyBoxHeader = nullptr;
    QLabel* m_destinationCaption = nullptr;
    QWidget* m_destinationRow = nullptr;
    std::vector<QPushButton*> m_destinationChips;
    ToyDropArea* m_dropArea = nullptr;
    QLabel* m_toyBoxEmpty = nullptr;
    QWidget* m_toyChipsScroll = nullptr;
    QWidget* m_toyChipsBox = nullptr;
    StudioFlowLayout* m_toyChipsLayout = nullptr;
    std::vector<ToyChip*> m_toyChips;
};
