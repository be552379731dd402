/*
 * Shows the toy box entries as chips in a flow layout inside an area that accepts dropped
 * materials. Drops add a record through the controller, a chip's close mark removes its entry, and
 * a click is passed on as `chipClicked`. `refresh` reads the controller's toy box, fills the
 * pooled chips and shows either the chips or the empty text, never both.
 */
#include "desktop/studio/toy_box_shelf.h"

#include "core/controllers/atelier_controller.h"
#include "desktop/studio/studio_style.h"
#include "desktop/studio/toy_box_chip.h"
#include "desktop/studio/toy_box_drop_area.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/flow_layout.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

ToyBoxShelf::ToyBoxShelf(AtelierController& controller, const QString& name, const QString& emptyText, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_chips([this, name](int index) {
        auto* chip = new ToyBoxChip(m_chipsBox, name + QStringLiteral("Chip"));
        // Removal goes by the index the chip was made for, not by its record.
        chip->onRemove = [this, index] { m_controller.removeFromToyBox(index); };
        connect(chip, &RecordDragFrame::clicked, this, [this, index] { emit chipClicked(index); });
        m_chipsLayout->addWidget(chip);
        return chip;
    })
{
    setObjectName(name);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_dropArea = new ToyBoxDropArea(m_controller, this);
    m_dropArea->setObjectName(name + QStringLiteral("DropArea"));
    outer->addWidget(m_dropArea);

    auto* areaLayout = new QVBoxLayout(m_dropArea);
    m_empty = new QLabel(emptyText, m_dropArea);
    m_empty->setObjectName(name + QStringLiteral("Empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    studio::setTextColor(m_empty, Tone::grey());
    auto* scroll = new QScrollArea(m_dropArea);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_chipsBox = new QWidget(scroll);
    m_chipsBox->setObjectName(name + QStringLiteral("Chips"));
    m_chipsBox->setAutoFillBackground(false);
    // The chips wrap onto new rows, and the scroll area only scrolls vertically.
    m_chipsLayout = new FlowLayout(m_chipsBox);
    // A chip longer than the row is cut to it rather than pushing the row wider.
    m_chipsLayout->setFitsItemsToRow(true);
    scroll->setWidget(m_chipsBox);
    m_chipsScroll = scroll;
    // Both parts get the same stretch; `refresh` keeps only one of them visible at a time.
    areaLayout->addWidget(m_empty, 1);
    areaLayout->addWidget(scroll, 1);
    // A dropped material is only passed to the controller; the chips change when `refresh` next
    // runs.
    m_dropArea->onDrop = [this](const Json& record) { m_controller.addToToyBox(record); };
    applyScale();
    // Called here so the shelf starts out in the right empty or filled state.
    refresh();
}

void ToyBoxShelf::applyScale()
{
    studio::setPixelFont(m_empty, 13);
    m_chipsLayout->setSpacings(scaled(6), scaled(6));
    // Only chips the pool has made so far are rescaled; chips made later get the current scale
    // from their own constructor.
    for (ToyBoxChip* chip : m_chips)
        chip->applyScale();
}

void ToyBoxShelf::refresh()
{
    const auto& toyBox = m_controller.toyBox();
    const int count = static_cast<int>(toyBox.size());
    // Chip i shows toy box entry i; the pool hides chips beyond `count`.
    m_chips.showFirst(count, [&](ToyBoxChip* chip, int i) { chip->display(toyBox[static_cast<size_t>(i)]); });
    m_empty->setVisible(count == 0);
    m_chipsScroll->setVisible(count > 0);
    // The flow layout is told to lay its items out again after chips were shown or hidden.
    m_chipsLayout->invalidate();
}
