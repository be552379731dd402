/*
 * Runs the fusion bench. This page holds two optional material records, the weight of B and the
 * last finished chimera, and refreshBench draws them all. Materials come in by a drop on a slot or
 * by a click on a toy box chip, and leave through each slot's clear mark. The fuse button computes
 * a fusion and asks for a name; on confirmation the chimera goes to the controller, the bench is
 * emptied and the weight goes back to the middle. The history column shows the controller's
 * history newest first through a pool of rows, and setStacked switches the three columns between
 * side by side and one above the other.
 */
#include "desktop/studio/chimera_fusion_page.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_records.h"
#include "desktop/dialogs/dialog_barrier.h"
#include "desktop/dialogs/notice.h"
#include "desktop/studio/chimera_history_row.h"
#include "desktop/studio/chimera_material_slot.h"
#include "desktop/studio/chimera_naming_dialog.h"
#include "desktop/studio/chimera_result_slot.h"
#include "desktop/studio/studio_style.h"
#include "desktop/studio/toy_box_shelf.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Slider resolution: the weight of B moves between 0 and 1 in steps of 1/1000.
constexpr int kSliderSteps = 1000;

} // namespace

ChimeraFusionPage::ChimeraFusionPage(AtelierController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_historyRows([this](int index) {
        auto* row = new ChimeraHistoryRow(m_historyList);
        m_historyLayout->insertWidget(index, row);
        return row;
    })
{
    auto* row = new QHBoxLayout(this);
    m_row = row;
    m_bench = buildBench();
    m_history = buildHistory();
    m_toyBoxColumn = buildToyBox();
    // Stretch shares 5:2:3 for bench, history and toy box.
    row->addLayout(m_bench, 5);
    row->addWidget(studio::divider(this, QFrame::VLine));
    row->addLayout(m_history, 2);
    row->addWidget(studio::divider(this, QFrame::VLine));
    row->addLayout(m_toyBoxColumn, 3);
}

int ChimeraFusionPage::wideWidth() const
{
    const QMargins margins = m_row->contentsMargins();
    // The parts' minimum widths plus the row's margins, four spacings between the five items and
    // two one-pixel dividers; with margins of 9, spacing of 6 and a scale of 1 that adds 18 + 24 +
    // 2 = 44.
    int width = margins.left() + margins.right() + 4 * m_row->spacing() + 2 * scaled(1);
    for (QLayout* part : {m_bench, m_history, m_toyBoxColumn})
        width += part->minimumSize().width();
    return width;
}

void ChimeraFusionPage::setStacked(bool stacked)
{
    // Repeated calls with the same state skip the relayout and rescale.
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    m_row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The dividers are the only widgets directly in the row; the three parts are layouts, for
    // which widget() is null.
    for (int i = 0; i < m_row->count(); ++i)
        if (auto* line = qobject_cast<QFrame*>(m_row->itemAt(i)->widget()))
            line->setFrameShape(stacked ? QFrame::HLine : QFrame::VLine);
    // Margins and minimum heights depend on m_stacked, so they are reapplied.
    applyScale();
}

QLayout* ChimeraFusionPage::buildBench()
{
    // Slots and result on top, the weight below.
    auto* bench = new QVBoxLayout;
    auto* slotRow = new QHBoxLayout;
    m_slotA = new ChimeraMaterialSlot(m_controller, QStringLiteral("素材A"), this);
    m_slotA->setObjectName(QStringLiteral("chimeraSlotA"));
    m_slotB = new ChimeraMaterialSlot(m_controller, QStringLiteral("素材B"), this);
    m_slotB->setObjectName(QStringLiteral("chimeraSlotB"));
    m_resultSlot = new ChimeraResultSlot(this);
    m_plus = new QLabel(QStringLiteral("+"), this);
    m_equals = new QLabel(QStringLiteral("="), this);
    for (QLabel* sign : {m_plus, m_equals}) {
        sign->setAlignment(Qt::AlignCenter);
        studio::setTextColor(sign, Tone::grey());
    }
    slotRow->addWidget(m_slotA, 1);
    slotRow->addWidget(m_plus);
    slotRow->addWidget(m_slotB, 1);
    slotRow->addWidget(m_equals);
    slotRow->addWidget(m_resultSlot, 1);
    bench->addLayout(slotRow, 1);

    auto* percents = new QHBoxLayout;
    m_percentA = new QLabel(this);
    m_percentA->setObjectName(QStringLiteral("chimeraPercentA"));
    m_percentB = new QLabel(this);
    m_percentB->setObjectName(QStringLiteral("chimeraPercentB"));
    percents->addWidget(m_percentA);
    percents->addStretch(1);
    percents->addWidget(m_percentB);

    auto* sliderRow = new QHBoxLayout;
    auto* sliderColumn = new QVBoxLayout;
    sliderColumn->setSpacing(0);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("chimeraWeightSlider"));
    m_slider->setRange(0, kSliderSteps);
    // Starts in the middle, matching the initial m_weightB of 0.5.
    m_slider->setValue(kSliderSteps / 2);
    sliderColumn->addLayout(percents);
    sliderColumn->addWidget(m_slider);
    m_fuseButton = new QPushButton(QStringLiteral("錬成実行"), this);
    m_fuseButton->setObjectName(QStringLiteral("chimeraFuseButton"));
    m_fuseButton->setCursor(Qt::PointingHandCursor);
    sliderRow->addLayout(sliderColumn, 1);
    sliderRow->addWidget(m_fuseButton);
    bench->addLayout(sliderRow);

    connect(m_slider, &QSlider::valueChanged, this,
            [this](int value) { setWeightB(static_cast<double>(value) / kSliderSteps); });
    connect(m_fuseButton, &QPushButton::clicked, this, &ChimeraFusionPage::_executeFusion);
    // Each slot's handlers are bound to that slot's own optional through a pointer; a drop stores
    // a copy of the record.
    for (auto [slot, material] : {std::pair{m_slotA, &m_materialA}, std::pair{m_slotB, &m_materialB}}) {
        slot->onDrop = [this, material](const Json& record) {
            *material = record;
            refreshBench();
        };
        slot->onClear = [this, material] {
            material->reset();
            refreshBench();
        };
    }
    // The result is cleared only when the drag was accepted; a refused drag keeps it on the bench.
    connect(m_resultSlot, &RecordDragFrame::dragFinished, this, [this](bool accepted) {
        if (accepted)
            _chimeraSent();
    });
    return bench;
}

QLayout* ChimeraFusionPage::buildHistory()
{
    auto* column = new QVBoxLayout;
    m_historyHeader = new QLabel(QStringLiteral("📜 錬成履歴"), this);
    m_historyHeader->setObjectName(QStringLiteral("chimeraHistoryHeader"));
    m_historyEmpty = new QLabel(QStringLiteral("履歴なし"), this);
    m_historyEmpty->setObjectName(QStringLiteral("chimeraHistoryEmpty"));
    m_historyEmpty->setAlignment(Qt::AlignCenter);
    studio::setTextColor(m_historyEmpty, Tone::grey());
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("chimeraHistoryScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_historyList = new QWidget(scroll);
    m_historyList->setObjectName(QStringLiteral("chimeraHistoryList"));
    m_historyLayout = new QVBoxLayout(m_historyList);
    m_historyLayout->setContentsMargins(0, 0, 0, 0);
    m_historyLayout->setSpacing(0);
    // The stretch keeps the rows packed at the top of the list.
    m_historyLayout->addStretch(1);
    scroll->setWidget(m_historyList);
    m_historyScroll = scroll;
    column->addWidget(m_historyHeader);
    // The empty label and the scroll area share this space; refreshHistory shows only one of the
    // two.
    column->addWidget(m_historyEmpty, 1);
    column->addWidget(scroll, 1);
    return column;
}

QLayout* ChimeraFusionPage::buildToyBox()
{
    // The toy box beside the bench, so that its entries reach the slots in one drag or one click.
    auto* column = new QVBoxLayout;
    m_toyBoxHeader = new QLabel(QStringLiteral("📦 おもちゃ箱"), this);
    m_toyBoxHeader->setObjectName(QStringLiteral("benchToyBoxHeader"));
    m_toyBox = new ToyBoxShelf(m_controller, QStringLiteral("benchToyBox"),
                               QStringLiteral("ここに素材を退避\n（クリックかドラッグで素材A・Bへ）"), this);
    m_toyBox->setToolTip(QStringLiteral("クリックで空いている素材スロットへ、ドラッグで素材A・Bへ"));
    connect(m_toyBox, &ToyBoxShelf::chipClicked, this, &ChimeraFusionPage::_benchToyBoxEntry);
    column->addWidget(m_toyBoxHeader);
    column->addWidget(m_toyBox, 1);
    return column;
}

void ChimeraFusionPage::_benchToyBoxEntry(int index)
{
    const auto& toyBox = m_controller.toyBox();
    // Indexes outside the toy box are ignored.
    if (index < 0 || index >= static_cast<int>(toyBox.size()))
        return;
    // The first empty slot, A before B; null when both are filled.
    std::optional<Json>* slot = !m_materialA ? &m_materialA : !m_materialB ? &m_materialB : nullptr;
    if (!slot) {
        Notice::show(this, QStringLiteral("素材A・Bは埋まっています"), 1000);
        return;
    }
    *slot = toyBox[static_cast<size_t>(index)];
    refreshBench();
}

void ChimeraFusionPage::applyScale()
{
    const QColor grey = Tone::grey();
    m_slotA->applyScale();
    m_slotB->applyScale();
    m_resultSlot->applyScale();
    for (QLabel* sign : {m_plus, m_equals})
        studio::setPixelFont(sign, 28, true);
    for (QLabel* percent : {m_percentA, m_percentB})
        studio::setPixelFont(percent, 11, true);
    studio::setPixelFont(m_fuseButton, 13, true);
    m_fuseButton->setIcon(Icons::icon(QStringLiteral("auto_awesome"), Qt::white, scaled(18)));
    m_fuseButton->setIconSize(QSize(scaled(18), scaled(18)));
    // Purple while enabled; when disabled it has a 30% grey background with grey text.
    m_fuseButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                               " border-radius: %2px; padding: %3px %4px; }"
                                               "QPushButton:disabled { background: %5; color: %6; }")
                                    .arg(argb(atelier::kChimeraPurple).name(), QString::number(scaled(8)),
                                         QString::number(scaled(8)), QString::number(scaled(16)),
                                         Tone::withAlpha(grey, 0.3).name(QColor::HexArgb), grey.name()));
    studio::setPixelFont(m_historyHeader, 13, true);
    studio::setPixelFont(m_historyEmpty, 12);
    for (ChimeraHistoryRow* row : m_historyRows)
        row->applyScale();
    studio::setPixelFont(m_toyBoxHeader, 13, true);
    m_toyBox->applyScale();
    // Stacked, the bench has the whole width less thin margins, and the history and the toy box
    // each keep a few rows in view.
    const int margin = scaled(m_stacked ? 4 : 9);
    m_row->setContentsMargins(margin, margin, margin, margin);
    // Zero minimum heights leave the side-by-side layout free to size both lists.
    const int rows = m_stacked ? scaled(96) : 0;
    m_historyScroll->setMinimumHeight(rows);
    m_historyEmpty->setMinimumHeight(m_stacked ? scaled(40) : 0);
    m_toyBox->setMinimumHeight(rows);
}

void ChimeraFusionPage::refresh()
{
    refreshBench();
    refreshHistory();
    m_toyBox->refresh();
}

void ChimeraFusionPage::refreshBench()
{
    m_slotA->display(m_materialA);
    m_slotB->display(m_materialB);
    // The result slot and the fuse button wait for both materials.
    const bool ready = m_materialA && m_materialB;
    m_resultSlot->display(ready, m_result);
    m_fuseButton->setEnabled(ready);
    // Shown from the slider value itself, so they may differ by one from the two-decimal weights.
    m_percentA->setText(QStringLiteral("A: %1%").arg(std::lround((1.0 - m_weightB) * 100.0)));
    m_percentB->setText(QStringLiteral("B: %1%").arg(std::lround(m_weightB * 100.0)));
}

void ChimeraFusionPage::refreshHistory()
{
    const auto& history = m_controller.chimeraHistory();
    const int count = static_cast<int>(history.size());
    m_historyRows.showFirst(count, [&](ChimeraHistoryRow* row, int i) {
        // Reversed indexing: with 3 entries, row 0 shows history[2], the last entry.
        row->display(history[static_cast<size_t>(count - 1 - i)]); // newest first
    });
    // Exactly one of the empty label and the list is visible.
    m_historyEmpty->setVisible(count == 0);
    m_historyScroll->setVisible(count > 0);
}

void ChimeraFusionPage::setWeightB(double weight)
{
    m_weightB = weight;
    // Rounded to a slider position, so 0.5 gives 500. When this is called from code, setValue
    // emits valueChanged, which calls back once with the same weight and stops at this check.
    const int position = static_cast<int>(std::lround(weight * kSliderSteps));
    if (m_slider->value() != position)
        m_slider->setValue(position);
    refreshBench();
}

void ChimeraFusionPage::_executeFusion()
{
    // Does nothing unless both materials are present.
    if (!m_materialA || !m_materialB)
        return;
    const fusion::Result result = fusion::fuse(*m_materialA, *m_materialB, m_weightB);
    auto* dialog = new ChimeraNamingDialog(result.text, this);
    connect(dialog, &ChimeraNamingDialog::named, this,
            [this, result](const QString& name) { _completeFusion(result, name); });
    presentDialog(dialog);
}

void ChimeraFusionPage::_completeFusion(const fusion::Result& result, const QString& name)
{
    // The name is kept exactly as typed; only an empty one cancels.
    if (name.isEmpty() || !m_materialA || !m_materialB)
        return;
    const Json record = fusion::chimeraRecord(result, name);
    m_controller.addChimera(record);
    // Kept so that the result slot shows the new chimera until it is dragged away.
    m_result = record;
    m_materialA.reset();
    m_materialB.reset();
    // Besides moving the slider back to the middle, this redraws the bench with both slots now
    // empty.
    setWeightB(0.5);
}

void ChimeraFusionPage::_chimeraSent()
{
    // The drop was accepted, so the bench lets go of the result.
    m_result.reset();
    refreshBench();
    Notice::show(this, QStringLiteral("キメラをキャンバスへ送出しました"));
}
