#pragma once

#include "core/models/json.h"

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Whether `text` is a JSON value written exactly as json::dump writes the value it parses to: no
// space, the same escapes, numbers in the same form, no repeated member. May answer no for text
// that is (an object of very many members); never yes for text that is not. For an object whose
// "items" member is an array, `items` receives where each item begins and `itemsEnd` where the
// "]" closing them is (npos without such an array).
// A reader that `stop` turns true for gives up (answers no) soon after.
bool isDumpForm(std::string_view text, std::vector<size_t>* items = nullptr, size_t* itemsEnd = nullptr,
                const std::atomic<bool>* stop = nullptr);

// One container's bytes in the stored text of its list, as read at a load. The text is shared
// with the store, not copied.
struct StoredSlice {
    QByteArray text;
    size_t begin = 0;
    size_t end = 0;
    std::string_view view() const { return {text.constData() + begin, end - begin}; }
};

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
    // A container as read from the stored text: its value is parsed from the slice when first
    // asked for, which after a load is seldom (an undo, a comparison), so a load copies nothing.
    explicit CategoryRecord(StoredSlice stored);
    CategoryRecord(Ptr base, ItemChange change);
    ~CategoryRecord();
    CategoryRecord(const CategoryRecord&) = delete;
    CategoryRecord& operator=(const CategoryRecord&) = delete;

    const Json& value() const;

    // What the stored bytes of a record read from a stored text are: exactly what json::dump
    // writes for its value or not, and where its items are then.
    struct StoredForm {
        bool dumped = false;
        std::vector<size_t> items;
        size_t itemsEnd = std::string::npos;
    };
    // The stored bytes; null for a record not read from a stored text.
    const StoredSlice* stored() const { return m_stored.text.isNull() ? nullptr : &m_stored; }
    // Found once, by whichever thread asks first (see StoredFormCheck); a thread that asks while
    // another finds it waits for it. Null for a record not read from a stored text.
    const StoredForm* storedForm() const;
    // Finds the form unless another thread has begun to; leaves it unknown when `stop` turns true.
    void findStoredForm(const std::atomic<bool>* stop = nullptr) const;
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
    StoredSlice m_stored;
    enum FormState { formUnknown, formFinding, formFound };
    mutable std::atomic<int> m_formState{formUnknown};
    mutable StoredForm m_form;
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
    std::string text;          // the bytes, unless they are still those of `stored`
    std::vector<size_t> items; // where each item's text begins
    size_t itemsEnd = npos;    // where the "]" that closes the items is; npos without an items array
    // A record read from a stored text in dump form whose bytes these still are: kept, not copied.
    std::shared_ptr<const CategoryRecord> stored;

    static CategoryText of(const Json& category);
    // The text of a record read from a stored text in dump form; nothing for any other record.
    static std::optional<CategoryText> ofStored(const std::shared_ptr<const CategoryRecord>& record);
    std::string_view bytes() const { return stored ? stored->stored()->view() : std::string_view(text); }
    // Writes the change into the text; false, with the text unusable, when it does not fit.
    bool apply(const ItemChange& change);
};

// Finds the stored form of records on a thread of its own, so that the first save after a load
// finds it ready instead of reading the whole library on the user-interface thread.
class StoredFormCheck final {
public:
    explicit StoredFormCheck(std::vector<std::shared_ptr<const CategoryRecord>> records);
    // Stops after the record under way.
    ~StoredFormCheck();
    StoredFormCheck(const StoredFormCheck&) = delete;
    StoredFormCheck& operator=(const StoredFormCheck&) = delete;

private:
    std::vector<std::shared_ptr<const CategoryRecord>> m_records;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
