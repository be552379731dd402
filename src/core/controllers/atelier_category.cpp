#include "core/controllers/atelier_category.h"

#include <algorithm>
#include <utility>

namespace {

using Serializer = nlohmann::detail::serializer<Json>;

// Writes as json::dump does (compact, non-ASCII as is, invalid UTF-8 replaced), appending to the
// text the serializer was made for.
Serializer serializerFor(std::string& out)
{
    return Serializer(nlohmann::detail::output_adapter<char, std::string>(out), ' ', Json::error_handler_t::replace);
}

Json::array_t* itemsOf(Json& category)
{
    if (!category.is_object())
        return nullptr;
    const auto it = category.find("items");
    return it != category.end() && it->is_array() ? &it->get_ref<Json::array_t&>() : nullptr;
}

} // namespace

bool ItemChange::applyTo(Json& category) const
{
    Json::array_t* items = itemsOf(category);
    if (!items || (kind == Insert ? at > items->size() : at >= items->size()))
        return false;
    switch (kind) {
    case Insert:
        items->insert(items->begin() + std::ptrdiff_t(at), item);
        break;
    case Erase:
        items->erase(items->begin() + std::ptrdiff_t(at));
        break;
    case Replace:
        (*items)[at] = item;
        break;
    }
    return true;
}

CategoryRecord::CategoryRecord(Json value)
    : m_value(std::make_unique<const Json>(std::move(value)))
{
}

CategoryRecord::CategoryRecord(Ptr base, ItemChange change)
    : m_base(std::move(base))
    , m_from(m_base)
    , m_pending(m_base->m_value ? 0 : m_base->m_pending)
{
    append(std::move(change));
}

CategoryRecord::~CategoryRecord()
{
    // A long chain of records is let go one at a time, not by recursion.
    Ptr next = std::move(m_base);
    while (next && next.use_count() == 1)
        next = std::move(next->m_base);
}

void CategoryRecord::append(ItemChange change)
{
    m_changes.push_back(std::move(change));
    ++m_pending;
    long sizeChange = 0;
    for (const ItemChange& c : m_changes)
        sizeChange += c.kind == ItemChange::Insert ? 1 : c.kind == ItemChange::Erase ? -1 : 0;
    m_differs = sizeChange != 0 ||
                (m_changes.size() == 1 && m_changes.front().kind == ItemChange::Replace && m_changes.front().differs);
}

bool CategoryRecord::knownToDiffer(const Ptr& other) const
{
    return m_differs && other && !m_from.owner_before(other) && !other.owner_before(m_from);
}

const Json& CategoryRecord::value() const
{
    if (!m_value) {
        std::vector<const CategoryRecord*> chain;
        const CategoryRecord* whole = this;
        for (; !whole->m_value; whole = whole->m_base.get())
            chain.push_back(whole);
        Json value = *whole->m_value;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const ItemChange& change : (*it)->m_changes)
                change.applyTo(value);
        m_value = std::make_unique<const Json>(std::move(value));
        m_base.reset();
        m_pending = 0;
    }
    return *m_value;
}

void CategoryRecord::settle(const Json& value) const
{
    if (m_value)
        return;
    m_value = std::make_unique<const Json>(value);
    m_base.reset();
    m_pending = 0;
}

bool CategoryRecord::wantsSettling(size_t items) const
{
    // Settling copies the category; after that many edits the copy costs little per edit, and
    // the edits kept behind the record stay a small part of the category.
    return !m_value && m_pending > 16 + items / 64;
}

CategoryText CategoryText::of(const Json& category)
{
    CategoryText out;
    Serializer serializer = serializerFor(out.text);
    const Json* items = json::find(category, "items");
    if (!items || !items->is_array()) {
        serializer.dump(category, false, false, 0);
        return out;
    }
    std::string& text = out.text;
    text += '{';
    bool first = true;
    for (auto it = category.begin(); it != category.end(); ++it) {
        if (!std::exchange(first, false))
            text += ',';
        serializer.dump(Json(it.key()), false, false, 0);
        text += ':';
        if (&it.value() != items) {
            serializer.dump(it.value(), false, false, 0);
            continue;
        }
        text += '[';
        out.items.reserve(items->size());
        for (const Json& item : *items) {
            if (!out.items.empty())
                text += ',';
            out.items.push_back(text.size());
            serializer.dump(item, false, false, 0);
        }
        out.itemsEnd = text.size();
        text += ']';
    }
    text += '}';
    return out;
}

bool CategoryText::apply(const ItemChange& change)
{
    const size_t count = items.size();
    if (itemsEnd == npos || (change.kind == ItemChange::Insert ? change.at > count : change.at >= count)) {
        itemsEnd = npos;
        return false;
    }
    const size_t at = change.at;
    // Moves the places of the items from `from` on by `by` bytes.
    auto shift = [this](size_t from, std::ptrdiff_t by) {
        for (size_t i = from; i < items.size(); ++i)
            items[i] = size_t(std::ptrdiff_t(items[i]) + by);
        itemsEnd = size_t(std::ptrdiff_t(itemsEnd) + by);
    };
    std::string piece;
    if (change.kind != ItemChange::Erase)
        serializerFor(piece).dump(change.item, false, false, 0);
    switch (change.kind) {
    case ItemChange::Insert: {
        // Before the item now at that place, or after the last one.
        const bool last = at == count;
        const size_t place = last ? itemsEnd : items[at];
        if (count > 0 && last)
            piece.insert(piece.begin(), ',');
        else if (count > 0)
            piece.push_back(',');
        text.insert(place, piece);
        shift(at, std::ptrdiff_t(piece.size()));
        items.insert(items.begin() + std::ptrdiff_t(at), last && count > 0 ? place + 1 : place);
        break;
    }
    case ItemChange::Erase: {
        // With the comma after it, or before it for the last item.
        const size_t from = at + 1 < count ? items[at] : count > 1 ? items[at] - 1 : items[at];
        const size_t to = at + 1 < count ? items[at + 1] : itemsEnd;
        text.erase(from, to - from);
        items.erase(items.begin() + std::ptrdiff_t(at));
        shift(at, -std::ptrdiff_t(to - from));
        break;
    }
    case ItemChange::Replace: {
        const size_t from = items[at];
        const size_t to = at + 1 < count ? items[at + 1] - 1 : itemsEnd;
        text.replace(from, to - from, piece);
        shift(at + 1, std::ptrdiff_t(piece.size()) - std::ptrdiff_t(to - from));
        break;
    }
    }
    return true;
}
