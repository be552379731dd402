#pragma once

#include "core/models/json.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A change of one element of a category's "items" array.
struct ItemChange {
    enum Kind { Insert, Erase, Replace };
    Kind kind = Insert;
    size_t at = 0;
    Json item;           // the new item (Insert, Replace)
    bool differs = true; // Replace: the new item is not equal (==) to the one it replaced

    // Applies the change to the items array of `category`; false when it does not fit.
    bool applyTo(Json& category) const;
};

// One category as the atelier's undo states keep it: immutable and shared by every state it
// belongs to. A record made by item edits holds the record before them and the edits instead of
// a copy of the category, so that adding an item to a category of 50,000 copies none of the
// others; its value is built only when asked for (an undo, a comparison) and then kept.
class CategoryRecord final {
public:
    using Ptr = std::shared_ptr<const CategoryRecord>;

    explicit CategoryRecord(Json value);
    CategoryRecord(Ptr base, ItemChange change);
    ~CategoryRecord();
    CategoryRecord(const CategoryRecord&) = delete;
    CategoryRecord& operator=(const CategoryRecord&) = delete;

    const Json& value() const;
    // The edits that made this record from `from()`; empty for a record taken whole.
    const std::vector<ItemChange>& changes() const { return m_changes; }
    // The record this one was made from by its changes; null for a record taken whole, or when
    // that record is gone.
    Ptr from() const { return m_from.lock(); }
    // True only when this record certainly differs (by ==) from `other`, known without comparing:
    // `other` is the record it was made from and the changes alter the number of items (or replace
    // one item by an unequal one).
    bool knownToDiffer(const Ptr& other) const;

    // Another edit, while the record is not yet shared with anyone.
    void append(ItemChange change);
    // Takes `value`, equal to what the changes give, as the record's value, so that it no longer
    // holds the records before it: bounds the chain of edits kept behind a record.
    void settle(const Json& value) const;
    // Whether the record holds enough edits behind it to be settled, for a category of `items` items.
    bool wantsSettling(size_t items) const;

private:
    mutable std::unique_ptr<const Json> m_value;
    // The record before the changes, held while the value was not built.
    mutable Ptr m_base;
    // The same record, known by identity once the chain is let go.
    std::weak_ptr<const CategoryRecord> m_from;
    std::vector<ItemChange> m_changes;
    // The changes between this record and the nearest record with a value.
    mutable size_t m_pending = 0;
    bool m_differs = false;
};

// The stored text of a category, as json::dump writes it, with the place of each item: an item
// edit is written into it instead of dumping the whole category again.
struct CategoryText {
    static constexpr size_t npos = std::string::npos;
    std::string text;
    std::vector<size_t> items; // where each item's text begins
    size_t itemsEnd = npos;    // where the "]" that closes the items is; npos without an items array

    static CategoryText of(const Json& category);
    // Writes the change into the text; false, with the text unusable, when it does not fit.
    bool apply(const ItemChange& change);
};
