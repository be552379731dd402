#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// Where a stored JSON array of objects changed, found from its text alone: an edit of one record
// of a large list rewrites the whole text, yet only the records whose bytes changed need parsing.
namespace JsonArraySplice {

// The byte range of one element of the array.
struct Span {
    size_t begin = 0;
    size_t end = 0;
    // The same element where the text before it grew by `by` bytes (or shrank, when negative).
    Span shifted(std::ptrdiff_t by) const
    {
        return {size_t(std::ptrdiff_t(begin) + by), size_t(std::ptrdiff_t(end) + by)};
    }
};

// The elements of `text`, a JSON array whose elements are all objects (with only JSON whitespace
// around them). Nothing when the text is not of that shape as far as this scan sees; it does not
// check the objects inside: parse the text for that.
std::optional<std::vector<Span>> objectSpans(std::string_view text);

// How `newText` differs from `oldText`, whose elements are `oldSpans`: the old elements
// [first, first + oldCount) are replaced by `added` (ranges of newText); the elements after
// them are unchanged and lie `shift` bytes further in newText. Only `added` needs parsing, in
// the context of an array. Nothing when the new text is not of the shape above between the
// unchanged parts (the caller then reads it whole).
struct Change {
    size_t first = 0;
    size_t oldCount = 0;
    std::vector<Span> added;
    std::ptrdiff_t shift = 0;
};
std::optional<Change> diff(std::string_view oldText, const std::vector<Span>& oldSpans, std::string_view newText);

// When all that differs between the texts lies inside one element of the old array, leaving its
// first and last bytes in place: that element's index and where it lies in `newText`. Nothing is
// checked of what changed inside it; the caller reads that part (see arrayMember).
struct Within {
    size_t index = 0;
    Span span;
};
std::optional<Within> changeWithin(std::string_view oldText, const std::vector<Span>& oldSpans,
                                   std::string_view newText);

// The value of member `key` of `object`, the text of one valid JSON object, when that value is an
// array and no other member of the object has that name (as far as an unescaped name tells).
// Nothing otherwise. Lets a change inside one large member be followed the same way, one level down.
std::optional<Span> arrayMember(std::string_view object, std::string_view key);

} // namespace JsonArraySplice
