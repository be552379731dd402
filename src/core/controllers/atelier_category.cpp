#include "core/controllers/atelier_category.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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

// The bytes a string's text cannot hold as they are in dump form: the quote, the backslash and
// control characters.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> special{};
    for (int c = 0; c < 0x20; ++c)
        special[size_t(c)] = true;
    special['"'] = special['\\'] = true;
    return special;
}();

int hexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads the string starting at `at` (its opening quote) as dump writes strings: only the escapes
// dump writes (short forms, else "\u00xx" in lower case for the other control characters).
// Returns where it ends, past its closing quote, or npos. Its bytes are valid UTF-8: the text
// parsed.
size_t dumpedStringEnd(std::string_view text, size_t at)
{
    const size_t size = text.size();
    for (++at; at < size;) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (!kSpecial[c]) {
            ++at;
            continue;
        }
        if (c == '"')
            return at + 1;
        if (c != '\\' || at + 1 >= size)
            return std::string_view::npos;
        const char e = text[at + 1];
        if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
            at += 2;
            continue;
        }
        if (e != 'u' || at + 5 >= size || text[at + 2] != '0' || text[at + 3] != '0')
            return std::string_view::npos;
        const int high = hexDigit(text[at + 4]);
        const int low = hexDigit(text[at + 5]);
        const int code = high * 16 + low;
        if (high < 0 || high > 1 || low < 0 || code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0C ||
            code == 0x0D)
            return std::string_view::npos;
        at += 6;
    }
    return std::string_view::npos;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the number starting at `at`; returns where it ends when dump writes the value it parses
// to the same way, else npos.
size_t dumpedNumberEnd(std::string_view text, size_t at)
{
    const size_t size = text.size();
    const size_t start = at;
    auto digits = [&] {
        const size_t from = at;
        while (at < size && isDigit(text[at]))
            ++at;
        return at > from;
    };
    if (at < size && text[at] == '-')
        ++at;
    if (at < size && text[at] == '0')
        ++at;
    else if (!digits())
        return std::string_view::npos;
    bool integer = true;
    if (at < size && text[at] == '.') {
        integer = false;
        ++at;
        if (!digits())
            return std::string_view::npos;
    }
    if (at < size && (text[at] == 'e' || text[at] == 'E')) {
        integer = false;
        ++at;
        if (at < size && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (!digits())
            return std::string_view::npos;
    }
    const char* const first = text.data() + start;
    const char* const last = text.data() + at;
    if (integer) {
        // Read as a 64-bit integer, written back digit for digit; "-0" becomes 0, and what does
        // not fit becomes a floating-point number.
        if (*first == '-') {
            std::int64_t i = 0;
            return last - first > 1 && first[1] != '0' && std::from_chars(first, last, i).ec == std::errc()
                       ? at
                       : std::string_view::npos;
        }
        std::uint64_t u = 0;
        return std::from_chars(first, last, u).ec == std::errc() ? at : std::string_view::npos;
    }
    double d = 0;
    const auto [end, error] = std::from_chars(first, last, d);
    if (error != std::errc() || end != last || !std::isfinite(d))
        return std::string_view::npos;
    return json::dump(Json(d)) == std::string_view(first, size_t(last - first)) ? at : std::string_view::npos;
}

} // namespace

bool isDumpForm(std::string_view text, std::vector<size_t>* items, size_t* itemsEnd, const std::atomic<bool>* stop)
{
    size_t values = 0;
    if (items)
        items->clear();
    if (itemsEnd)
        *itemsEnd = std::string_view::npos;
    // The depth of the top-level object's "items" array while it is open.
    constexpr size_t kNone = std::string_view::npos;
    size_t itemsDepth = kNone;
    // Objects of more members than this are not checked for repeated names: the answer is no.
    constexpr size_t kMaxMembers = 64;
    struct Open {
        bool object;
        size_t firstName; // into `names`
    };
    std::vector<Open> open;
    std::vector<std::string_view> names;
    const size_t size = text.size();
    size_t at = 0;
    auto peek = [&] { return at < size ? text[at] : '\0'; };
    auto literal = [&](std::string_view word) {
        if (text.substr(at, word.size()) != word)
            return false;
        at += word.size();
        return true;
    };
    // A member's name and its colon; in dump form equal names are written alike, so a repeated
    // one is found by its bytes.
    auto name = [&] {
        if (peek() != '"')
            return false;
        const size_t end = dumpedStringEnd(text, at);
        if (end == std::string_view::npos || end >= size || text[end] != ':')
            return false;
        const std::string_view n = text.substr(at, end - at);
        const size_t first = open.back().firstName;
        if (names.size() - first >= kMaxMembers ||
            std::find(names.begin() + std::ptrdiff_t(first), names.end(), n) != names.end())
            return false;
        names.push_back(n);
        at = end + 1;
        return true;
    };
    for (;;) {
        // A value.
        if (stop && (++values & 0xFFF) == 0 && stop->load(std::memory_order_relaxed))
            return false;
        if (open.size() == itemsDepth && items)
            items->push_back(at);
        const char c = peek();
        // The array of the top-level object's member "items".
        const bool itemArray = c == '[' && open.size() == 1 && open.back().object && names.back() == "\"items\"";
        if (c == '{' || c == '[') {
            ++at;
            if (peek() == (c == '{' ? '}' : ']')) {
                if (itemArray && itemsEnd)
                    *itemsEnd = at;
                ++at;
            } else {
                if (itemArray)
                    itemsDepth = open.size() + 1;
                open.push_back({c == '{', names.size()});
                if (c == '{' && !name())
                    return false;
                continue;
            }
        } else if (c == '"') {
            at = dumpedStringEnd(text, at);
            if (at == std::string_view::npos)
                return false;
        } else if (c == '-' || isDigit(c)) {
            at = dumpedNumberEnd(text, at);
            if (at == std::string_view::npos)
                return false;
        } else if (!literal("true") && !literal("false") && !literal("null")) {
            return false;
        }
        // After a value: the next one, or the end of the containers it closes.
        for (;;) {
            if (open.empty())
                return at == size;
            const char d = peek();
            const Open top = open.back();
            if (d == ',') {
                ++at;
                if (top.object && !name())
                    return false;
                break;
            }
            if (d != (top.object ? '}' : ']'))
                return false;
            if (open.size() == itemsDepth) {
                itemsDepth = kNone;
                if (itemsEnd)
                    *itemsEnd = at;
            }
            ++at;
            names.resize(top.firstName);
            open.pop_back();
        }
    }
}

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

CategoryRecord::CategoryRecord(StoredSlice stored)
    : m_stored(std::move(stored))
{
}

CategoryRecord::CategoryRecord(Ptr base, ItemChange change)
    : m_base(std::move(base))
    , m_from(m_base)
    , m_pending(m_base->m_value || !m_base->m_base ? 0 : m_base->m_pending)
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
    if (!m_value && !m_base) {
        // Cut from a text that parsed as an array of objects, so it parses as one of them.
        auto parsed = json::parse(m_stored.view());
        m_value = std::make_unique<const Json>(parsed && parsed->is_object() ? std::move(*parsed) : Json::object());
    }
    if (!m_value) {
        std::vector<const CategoryRecord*> chain;
        const CategoryRecord* whole = this;
        for (; !whole->m_value && whole->m_base; whole = whole->m_base.get())
            chain.push_back(whole);
        Json value = whole->value();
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

const CategoryRecord::StoredForm* CategoryRecord::storedForm() const
{
    if (!stored())
        return nullptr;
    // Being found by another thread: a short wait, one record's reading at most.
    for (int state; (state = m_formState.load(std::memory_order_acquire)) != formFound;) {
        if (state == formUnknown)
            findStoredForm();
        else
            std::this_thread::yield();
    }
    return &m_form;
}

void CategoryRecord::findStoredForm(const std::atomic<bool>* stop) const
{
    int state = formUnknown;
    if (!stored() || !m_formState.compare_exchange_strong(state, formFinding, std::memory_order_acq_rel))
        return;
    m_form.dumped = isDumpForm(m_stored.view(), &m_form.items, &m_form.itemsEnd, stop);
    if (stop && stop->load(std::memory_order_relaxed)) {
        m_formState.store(formUnknown, std::memory_order_release);
        return;
    }
    if (!m_form.dumped) {
        m_form.items = {};
        m_form.itemsEnd = std::string::npos;
    }
    m_formState.store(formFound, std::memory_order_release);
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

std::optional<CategoryText> CategoryText::ofStored(const std::shared_ptr<const CategoryRecord>& record)
{
    const CategoryRecord::StoredForm* form = record->storedForm();
    if (!form || !form->dumped)
        return std::nullopt;
    CategoryText out;
    out.stored = record;
    return out;
}

StoredFormCheck::StoredFormCheck(std::vector<std::shared_ptr<const CategoryRecord>> records)
    : m_records(std::move(records))
    , m_thread([this] {
        for (const auto& record : m_records) {
            if (m_stop.load(std::memory_order_relaxed))
                return;
            record->findStoredForm(&m_stop);
        }
    })
{
}

StoredFormCheck::~StoredFormCheck()
{
    m_stop.store(true, std::memory_order_relaxed);
    m_thread.join();
}

bool CategoryText::apply(const ItemChange& change)
{
    // The first edit of a stored text takes its bytes and the places of its items as its own.
    if (const std::shared_ptr<const CategoryRecord> record = std::exchange(stored, nullptr)) {
        const CategoryRecord::StoredForm& form = *record->storedForm();
        text.assign(record->stored()->view());
        items = form.items;
        itemsEnd = form.itemsEnd;
    }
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
