/*
 * Builds the toy box tab: a header with a sideways-scrolling row of destination chips, one per
 * category, above a shelf of toy box entries. Clicking a destination chip stores its index and
 * refreshes, which rechecks and rebolds the chips; clicking a shelf chip sends that entry to the
 * stored destination through the controller. `refresh` must run for the destination chips to
 * appear, since the constructor creates none.
 */
#include "desktop/studio/toy_box_page.h"

#include "core/controllers/atelier_controller.h"
#include "desktop/dialogs/notice.h"
#include "desktop/studio/studio_style.h"
#include "desktop/studio/toy_box_shelf.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

ToyBoxPage::ToyBoxPage(AtelierController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_destinationChips([this](int index) {
        // The pool calls this whenever it needs another chip; each chip keeps the index it was
        // made for.
        auto* chip = new QPushButton(m_destinationRow);
        chip->setObjectName(QStringLiteral("toyBoxDestinationChip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, index] {
            m_destination = index;
            refresh();
        });
        // Inserting at the chip's index keeps the chips in order before the trailing stretch,
        // which holds them to the left.
        static_cast<QHBoxLayout*>(m_destinationRow->layout())->insertWidget(index, chip);
        return chip;
    })
{
    auto* column = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    m_header = new QLabel(QStringLiteral("📦 一時保管エリア"), this);
    m_header->setObjectName(QStringLiteral("toyBoxHeader"));
    m_destinationCaption = new QLabel(QStringLiteral("送り先:"), this);
    auto* destinations = new QScrollArea(this);
    destinations->setObjectName(QStringLiteral("toyBoxDestinations"));
    destinations->setWidgetResizable(true);
    destinations->setFrameShape(QFrame::NoFrame);
    // The destination row only scrolls sideways; its height is fixed.
    destinations->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    destinations->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_destinationRow = new QWidget(destinations);
    auto* destinationLayout = new QHBoxLayout(m_destinationRow);
    destinationLayout->setContentsMargins(0, 0, 0, 0);
    destinationLayout->addStretch(1);
    destinations->setWidget(m_destinationRow);
    header->addWidget(m_header);
    header->addSpacing(scaled(16));
    header->addWidget(m_destinationCaption);
    header->addWidget(destinations, 1);
    column->addLayout(header);

    m_shelf = new ToyBoxShelf(m_controller, QStringLiteral("toyBox"), QStringLiteral("ここに素材を退避"), this);
    // A shelf chip's click gives the toy box index of its entry.
    connect(m_shelf, &ToyBoxShelf::chipClicked, this, &ToyBoxPage::_transfer);
    column->addWidget(m_shelf, 1);
}

void ToyBoxPage::applyScale()
{
    studio::setPixelFont(m_header, 13, true);
    studio::setPixelFont(m_destinationCaption, 12, true);
    m_shelf->applyScale();
}

void ToyBoxPage::refresh()
{
    // Destination chips, one per category.
    const auto& categories = m_controller.categories();
    const QColor orange = Tone::orange();
    // The sheet is rebuilt on every refresh so it follows the current grey tone and scale.
    const QString chipStyle =
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px; padding: %3px %4px;"
                       " background: transparent; }"
                       "QPushButton:checked { background: %5; border-color: %6; color: white; }")
            .arg(Tone::withAlpha(Tone::grey(), 0.5).name(QColor::HexArgb), QString::number(scaled(12)),
                 QString::number(scaled(3)), QString::number(scaled(10)), orange.name(), orange.name());
    // The pool shows as many chips as there are categories and fills chip i from category i.
    m_destinationChips.showFirst(static_cast<int>(categories.size()), [&](QPushButton* chip, int i) {
        chip->setText(json::qs(json::stringOr(categories[static_cast<size_t>(i)], "name")));
        // If the stored destination is past the last category, no chip is checked.
        chip->setChecked(i == m_destination);
        chip->setStyleSheet(chipStyle);
        // Only the checked chip's label is bold.
        studio::setPixelFont(chip, 12, i == m_destination);
    });

    m_shelf->refresh();
}

void ToyBoxPage::_transfer(int toyBoxIndex)
{
    // Sends the toy box entry at `toyBoxIndex` to the category at `m_destination`, then shows a
    // short notice.
    m_controller.onAcceptSource(toyBoxIndex, m_destination);
    Notice::show(this, QStringLiteral("素材を移送しました"), 1000);
}
