#pragma once

#include "core/controllers/atelier_controller.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// One of the six sectors of the studio deck: the caption and icon of its slot card.
struct SectorDefinition {
    QString l;
    QString icon; // Material Icons ligature
    QString role;
};

// The external sender's deck: how the sector slots are grouped in each combine mode, what a group
// copies and how a stored set reads as a line, kept free of the panel so that it can be tested alone.
namespace deck {

enum class CombineMode { single, ab, bc, all };

// What the button at a group's end does with the group.
enum class Action { copy, dispatch };

struct Group {
    QString title;
    std::vector<int> slotIndexes;
    std::uint32_t color = 0; // ARGB
    int share = 1;           // of the deck's height
    bool merged = false;     // cards in a two-column grid, with a large button
    Action action = Action::copy;
};

// The sectors in slot order.
const std::array<SectorDefinition, AtelierController::kSectorSlotCount>& sectorDefinitions();

// The groups of a mode, top to bottom.
std::vector<Group> groups(CombineMode mode);

// The text copying a group puts on the clipboard: the filled slots' "v" (else "spell", else "")
// joined with ", ". A filled slot without text still takes its place; indexes outside the slots
// count as empty.
QString joinedText(const AtelierController::Slots& studioSlots, const std::vector<int>& slotIndexes);

// A stored set as one line of a list: the "l" of its filled elements joined with ", ", or "(空)"
// when that is empty or the text is not a JSON array.
QString setSummary(const QString& set);

// Appends to the keep list the records it does not hold yet, in order; a record equal to a kept
// one (or to one earlier in `records`) is left out. Returns how many were added.
int keep(std::vector<Json>& keepList, const std::vector<Json>& records);

} // namespace deck
