/*
 * Describes the studio deck as data: a fixed table of six sector captions, the slot groups that
 * each combine mode shows, and helpers that turn slots or a stored set into text and merge records
 * into a keep list. The panel reads the table and the groups to lay out its cards. It calls
 * joinedText when a group's button copies, and setSummary and keep for stored sets. None of these
 * functions holds state except the sector table, which is built on the first call.
 */
#include "core/controllers/atelier_deck.h"

#include "core/controllers/atelier_records.h"

#include <QStringList>

#include <algorithm>

namespace deck {

namespace {

constexpr std::uint32_t kBlue = 0xFF2196F3u;
constexpr std::uint32_t kTeal = 0xFF009688u;
constexpr std::uint32_t kRedAccent = 0xFFFF5252u;
constexpr std::uint32_t kOrange = 0xFFFF9800u;

} // namespace

const std::array<SectorDefinition, AtelierController::kSectorSlotCount>& sectorDefinitions()
{
    // Built once on the first call and kept for the program's life, so a caller may hold on to the
    // returned reference.
    static const std::array<SectorDefinition, AtelierController::kSectorSlotCount> sectors{{
        {QStringLiteral("プライム"), QStringLiteral("star"), QStringLiteral("prime")},
        {QStringLiteral("セカンド"), QStringLiteral("auto_awesome"), QStringLiteral("second")},
        {QStringLiteral("ブリッジ"), QStringLiteral("layers"), QStringLiteral("bridge")},
        {QStringLiteral("ディテール"), QStringLiteral("flare"), QStringLiteral("detail")},
        {QStringLiteral("リミット"), QStringLiteral("block"), QStringLiteral("limit")},
        {QStringLiteral("トレース"), QStringLiteral("grain"), QStringLiteral("trace")},
    }};
    return sectors;
}

std::vector<Group> groups(CombineMode mode)
{
    // Pairs: A = slots 0 and 1, B = 2 and 3, C = 4 and 5.
    const Group prime{QStringLiteral("PRIME"), {0, 1}, kBlue, 1, false, Action::copy};
    const Group limit{QStringLiteral("LIMIT"), {4, 5}, kRedAccent, 1, false, Action::copy};
    // In every mode slots 0 to 5 each appear in exactly one group. Single gives three pair groups,
    // ab merges the first two pairs into one group of share 2, and bc merges the last two. The
    // shares add up to 3 in every mode except all, which has only one group.
    switch (mode) {
    case CombineMode::single:
        return {prime, {QStringLiteral("DECOR"), {2, 3}, kTeal, 1, false, Action::copy}, limit};
    case CombineMode::ab:
        return {{QStringLiteral("POSITIVE ALLIANCE"), {0, 1, 2, 3}, kBlue, 2, true, Action::copy}, limit};
    case CombineMode::bc:
        return {prime, {QStringLiteral("NUANCE ADJUST"), {2, 3, 4, 5}, kTeal, 2, true, Action::copy}};
    case CombineMode::all:
        return {{QStringLiteral("ULTIMATE ALL"), {0, 1, 2, 3, 4, 5}, kOrange, 1, true, Action::dispatch}};
    }
    // Reached only for a mode value outside the four listed.
    return {};
}

QString joinedText(const AtelierController::Slots& studioSlots, const std::vector<int>& slotIndexes)
{
    QStringList texts;
    for (int slot : slotIndexes) {
        if (slot >= 0 && slot < static_cast<int>(studioSlots.size()) && studioSlots[static_cast<size_t>(slot)])
            texts << atelier::textOf(*studioSlots[static_cast<size_t>(slot)],
                                     {"v", "spell"}); // "v" first, unlike the dispatch
    }
    return texts.join(QStringLiteral(", "));
}

QString setSummary(const QString& set)
{
    QStringList labels;
    const auto parsed = json::parse(set);
    if (parsed && parsed->is_array()) {
        for (const Json& element : *parsed) {
            if (!element.is_null())
                labels << atelier::textOf(element, {"l"});
        }
    }
    const QString joined = labels.join(QStringLiteral(", "));
    return joined.isEmpty() ? QStringLiteral("(空)") : joined;
}

int keep(std::vector<Json>& keepList, const std::vector<Json>& records)
{
    int added = 0;
    for (const Json& record : records) {
        // Each pushed record becomes part of the searched list, so a later duplicate within
        // records finds it. The search is linear, so the cost grows with both list sizes.
        if (std::find(keepList.begin(), keepList.end(), record) != keepList.end())
            continue;
        keepList.push_back(record);
        ++added;
    }
    return added;
}

} // namespace deck
