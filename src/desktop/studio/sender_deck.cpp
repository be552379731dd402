/*
 * Builds the sender's centre column: a row of four checkable chips, one per combine mode, above a
 * deck rebuilt from deck::groups() for the current mode. Each group becomes a tinted frame holding
 * its title, its slot cards and one button. Taps and button presses leave only as the slotTapped,
 * copyRequested and dispatchRequested signals, so the deck itself sends nothing. setCombineMode
 * and applyScale both restyle the chips and then rebuild the deck.
 */
#include "desktop/studio/sender_deck.h"

#include "desktop/studio/desktop_slot_card.h"
#include "desktop/studio/studio_copy_button.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The frame of a slot group, tinted in the group's colour.
class GroupFrame final : public QFrame {
public:
    GroupFrame(const QColor& color, QWidget* parent)
        : QFrame(parent)
        , m_color(color)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double radius = scaled(10);
        p.setBrush(Tone::withAlpha(m_color, 0.05));
        p.setPen(QPen(Tone::withAlpha(m_color, 0.55), scaled(1.5)));
        // The fill is the group colour at 5% alpha and the rim is 55% at 1.5 scaled px, inset by 1
        // px so the wider stroke stays inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }

private:
    QColor m_color;
};

// The icon name is kept so each restyle can redraw the icon in a colour that depends on whether
// the chip is selected.
struct ModeChip {
    const char* objectName;
    QString text;
    QString icon;
};

} // namespace

SenderDeck::SenderDeck(AtelierController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* column = new QVBoxLayout(this);
    auto* chips = new QHBoxLayout;
    chips->addStretch(1);
    // In the order of deck::CombineMode.
    const std::array<ModeChip, 4> modes{{
        {"modeSingle", QStringLiteral("単体"), QStringLiteral("looks_one")},
        {"modeAb", QStringLiteral("AB合体"), QStringLiteral("join_left")},
        {"modeBc", QStringLiteral("BC合体"), QStringLiteral("join_right")},
        {"modeAll", QStringLiteral("全合体"), QStringLiteral("join_full")},
    }};
    // The chip's position doubles as its CombineMode value, so the array order must match the
    // enum: chip 2 sets mode 2.
    for (size_t i = 0; i < modes.size(); ++i) {
        auto* chip = new QPushButton(modes[i].text, this);
        chip->setObjectName(QLatin1StringView(modes[i].objectName));
        chip->setProperty("iconName", modes[i].icon);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        const auto mode = static_cast<deck::CombineMode>(i);
        connect(chip, &QPushButton::clicked, this, [this, mode] { setCombineMode(mode); });
        chips->addWidget(chip);
        m_modeChips[i] = chip;
    }
    chips->addStretch(1);
    column->addLayout(chips);

    // The constructor leaves this deck empty and the chips without icons or styles; they appear
    // only once applyScale or setCombineMode runs.
    m_deck = new QWidget(this);
    m_deck->setObjectName(QStringLiteral("senderDeck"));
    m_deckLayout = new QVBoxLayout(m_deck);
    m_deckLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_deck, 1);
}

void SenderDeck::setCombineMode(deck::CombineMode mode)
{
    // There is no early return for the current mode. Clicking the checked chip unchecks it, and
    // this refresh checks it again and rebuilds the deck.
    m_mode = mode;
    refreshModeChips();
    rebuildDeck();
}

void SenderDeck::applyScale()
{
    // At scale 1, compact gives margins and spacing of 4, against margins of 9 and spacing of 6.
    const int margin = scaled(m_compact ? 4 : 9);
    layout()->setContentsMargins(margin, margin, margin, margin);
    layout()->setSpacing(scaled(m_compact ? 4 : 6));
    refreshModeChips();
    rebuildDeck();
}

void SenderDeck::setCompact(bool compact)
{
    // An unchanged value returns early and skips a full rebuild.
    if (compact == m_compact)
        return;
    m_compact = compact;
    applyScale();
}

void SenderDeck::refreshModeChips()
{
    const QColor tint = Tone::highlight();
    const QColor grey = Tone::grey();
    // In a dark theme the highlight is the background itself; a light rim keeps the chip's outline.
    const QColor rim = currentTheme().isDark() ? Tone::withAlpha(Qt::white, 0.7) : tint;
    for (size_t i = 0; i < m_modeChips.size(); ++i) {
        QPushButton* chip = m_modeChips[i];
        // Only the chip whose index equals the mode is checked; all the others are reset to
        // unchecked.
        const bool selected = static_cast<size_t>(m_mode) == i;
        chip->setChecked(selected);
        const QString icon = chip->property("iconName").toString();
        // The selected chip's icon uses the colour readable on the highlight fill; the others stay
        // grey.
        chip->setIcon(Icons::icon(icon, selected ? Tone::onFill(tint) : grey, scaled(16)));
        chip->setIconSize(QSize(scaled(16), scaled(16)));
        studio::setPixelFont(chip, 12, selected);
        // The radius stays under half the chip's height, where the sheet would drop the rounding.
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px;"
                                           " padding: %3px %4px; background: transparent; }"
                                           "QPushButton:checked { background: %5; border-color: %6; color: %7; }")
                                .arg(Tone::css(Tone::withAlpha(grey, 0.5)), QString::number(scaled(11)),
                                     QString::number(scaled(4)), QString::number(scaled(m_compact ? 6 : 12)),
                                     Tone::css(tint), Tone::css(rim), Tone::css(Tone::onFill(tint))));
    }
}

void SenderDeck::rebuildDeck()
{
    // The deck is rebuilt only when the mode (or the scale) changes; the cards follow the slots themselves.
    while (QLayoutItem* item = m_deckLayout->takeAt(0)) {
        // Deleting the group frame also deletes its slot cards and button, since they are its
        // children. The layout item is deleted separately.
        delete item->widget();
        delete item;
    }
    m_deckLayout->setSpacing(scaled(6));
    for (const deck::Group& group : deck::groups(m_mode))
        m_deckLayout->addWidget(buildGroup(group), group.share);
}

QWidget* SenderDeck::buildGroup(const deck::Group& group)
{
    const QColor color = argb(group.color);
    auto* frame = new GroupFrame(color, m_deck);
    QString key = group.title;
    // Spaces become underscores for the object names of the frame and button: a title "A B" gives
    // group_A_B.
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    frame->setObjectName(QStringLiteral("group_") + key);
    auto* column = new QVBoxLayout(frame);
    const int side = scaled(m_compact ? 5 : 8);
    column->setContentsMargins(side, scaled(4), side, scaled(6));
    column->setSpacing(scaled(2));
    auto* title = new QLabel(group.title, frame);
    title->setObjectName(QStringLiteral("groupTitle"));
    studio::setPixelFont(title, 11, true);
    studio::setTextColor(title, Tone::readableOnSurfaces(color));
    column->addWidget(title);

    auto* row = new QHBoxLayout;
    row->setSpacing(scaled(6));
    const auto& sectors = deck::sectorDefinitions();
    // Each card gets the sector definition for its slot and the group colour. A tap reports the
    // slot number, not the card's position within the group.
    auto makeCard = [this, &sectors, &color, frame](int slot) {
        auto* card = new DesktopSlotCard(
            m_controller, slot, sectors[static_cast<size_t>(slot)], color, [this, slot] { emit slotTapped(slot); },
            frame);
        card->setCompact(m_compact);
        return card;
    };
    if (group.merged) {
        auto* grid = new QGridLayout;
        grid->setSpacing(scaled(6));
        // A merged group lays its cards two per row: position i goes to row i/2, column i%2, so
        // four slots fill a 2 by 2 grid.
        for (int i = 0; i < static_cast<int>(group.slotIndexes.size()); ++i)
            grid->addWidget(makeCard(group.slotIndexes[static_cast<size_t>(i)]), i / 2, i % 2);
        row->addLayout(grid, 1);
    } else {
        for (int slot : group.slotIndexes)
            row->addWidget(makeCard(slot), 1);
    }

    StudioCopyButton* button = nullptr;
    // A dispatch group always gets the labelled bolt button. The others get a copy button that is
    // labelled only when the group is merged.
    if (group.action == deck::Action::dispatch) {
        button = new StudioCopyButton(
            color, [this] { emit dispatchRequested(); }, true, QStringLiteral("射出"), QStringLiteral("bolt"), frame);
    } else {
        button = new StudioCopyButton(
            color, [this, group] { emit copyRequested(group); }, group.merged,
            group.merged ? QStringLiteral("射出") : QString(), QString(), frame);
    }
    button->setObjectName(QStringLiteral("groupButton_") + key);
    // Beside unmerged cards the button is centred vertically; a merged group's button keeps the
    // default alignment.
    row->addWidget(button, 0, group.merged ? Qt::Alignment() : Qt::AlignVCenter);
    column->addLayout(row, 1);
    return frame;
}
