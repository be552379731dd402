#include "core/utils/json_array_splice.h"

#include <algorithm>
#include <cstring>

namespace JsonArraySplice {
namespace {

// Where the scan stands at the top level of the array.
enum class At {
    start,   // before '['
    first,   // after '[': an element or ']'
    element, // after ',': an element
    next,    // after an element: ',' or ']'
    closed,  // after ']': only whitespace
};

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The end of the object starting at `pos` (just past its '}'), following strings and nesting
// without recursion; nothing when the text ends first.
std::optional<size_t> objectEnd(std::string_view text, size_t pos)
{
    size_t depth = 0;
    const size_t size = text.size();
    for (size_t i = pos; i < size; ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < size && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            if (i >= size)
                return std::nullopt;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // The first character is the object's '{', so the depth is at least one here.
            if (--depth == 0)
                return c == '}' ? std::optional<size_t>(i + 1) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Scans [pos, stop) from `at`, appending the elements found; an element must end by `stop`.
std::optional<At> scan(std::string_view text, size_t pos, At at, size_t stop, std::vector<Span>& out)
{
    while (pos < stop) {
        const char c = text[pos];
        if (isSpace(c)) {
            ++pos;
            continue;
        }
        switch (at) {
        case At::start:
            if (c != '[')
                return std::nullopt;
            at = At::first;
            ++pos;
            continue;
        case At::first:
        case At::element:
            if (c == ']' && at == At::first) {
                at = At::closed;
                ++pos;
                continue;
            }
            if (c != '{')
                return std::nullopt;
            if (const auto end = objectEnd(text, pos); end && *end <= stop) {
                out.push_back({pos, *end});
                pos = *end;
                at = At::next;
                continue;
            }
            return std::nullopt;
        case At::next:
            if (c != ',' && c != ']')
                return std::nullopt;
            at = c == ',' ? At::element : At::closed;
            ++pos;
            continue;
        case At::closed:
            return std::nullopt;
        }
    }
    return at;
}

// The end of the string starting at `pos` (just past its closing quote); nothing when the text
// ends first.
std::optional<size_t> stringEnd(std::string_view text, size_t pos)
{
    for (size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::nullopt;
}

// The end of the value starting at `pos` in valid JSON.
std::optional<size_t> valueEnd(std::string_view text, size_t pos)
{
    const char c = text[pos];
    if (c == '"')
        return stringEnd(text, pos);
    if (c == '{' || c == '[') {
        size_t depth = 0;
        for (size_t i = pos; i < text.size(); ++i) {
            const char d = text[i];
            if (d == '"') {
                const auto end = stringEnd(text, i);
                if (!end)
                    return std::nullopt;
                i = *end - 1;
            } else if (d == '{' || d == '[') {
                ++depth;
            } else if ((d == '}' || d == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return std::nullopt;
    }
    size_t i = pos;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !isSpace(text[i]))
        ++i;
    return i;
}

size_t skipSpace(std::string_view text, size_t pos)
{
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    return pos;
}

size_t commonPrefix(const char* a, const char* b, size_t n)
{
    constexpr size_t block = 4096;
    size_t i = 0;
    while (i + block <= n && std::memcmp(a + i, b + i, block) == 0)
        i += block;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The length of the common end of a[0, aSize) and b[0, bSize), at most `n`.
size_t commonSuffix(const char* a, size_t aSize, const char* b, size_t bSize, size_t n)
{
    constexpr size_t block = 4096;
    size_t i = 0;
    while (i + block <= n && std::memcmp(a + aSize - i - block, b + bSize - i - block, block) == 0)
        i += block;
    while (i < n && a[aSize - i - 1] == b[bSize - i - 1])
        ++i;
    return i;
}

} // namespace

std::optional<std::vector<Span>> objectSpans(std::string_view text)
{
    std::vector<Span> spans;
    const auto at = scan(text, 0, At::start, text.size(), spans);
    if (at != At::closed)
        return std::nullopt;
    return spans;
}

std::optional<Change> diff(std::string_view oldText, const std::vector<Span>& oldSpans, std::string_view newText)
{
    const size_t count = oldSpans.size();
    const size_t prefix = commonPrefix(oldText.data(), newText.data(), std::min(oldText.size(), newText.size()));
    // The elements wholly inside the common beginning stand where they stood, in the same context.
    const size_t kept = size_t(
        std::upper_bound(oldSpans.begin(), oldSpans.end(), prefix, [](size_t p, const Span& s) { return p < s.end; }) -
        oldSpans.begin());
    const size_t from = kept > 0 ? oldSpans[kept - 1].end : 0;
    const size_t suffix = commonSuffix(oldText.data(), oldText.size(), newText.data(), newText.size(),
                                       std::min(oldText.size(), newText.size()) - from);
    const size_t tailStart = oldText.size() - suffix;
    size_t tail = kept;
    while (tail < count && oldSpans[tail].begin < tailStart)
        ++tail;

    Change change;
    change.first = kept;
    change.oldCount = tail - kept;
    change.shift = std::ptrdiff_t(newText.size()) - std::ptrdiff_t(oldText.size());
    const size_t stop = tail < count ? size_t(std::ptrdiff_t(oldSpans[tail].begin) + change.shift) : newText.size();
    const auto at = scan(newText, from, kept > 0 ? At::next : At::start, stop, change.added);
    // The unchanged end must begin where the old text had an element begin (after '[' or ','), so
    // that it reads on exactly as it did; without one, the array must have closed.
    if (!at || (tail < count ? (*at != At::element && *at != At::first) : *at != At::closed))
        return std::nullopt;
    return change;
}

std::optional<Within> changeWithin(std::string_view oldText, const std::vector<Span>& oldSpans,
                                   std::string_view newText)
{
    const size_t common = std::min(oldText.size(), newText.size());
    const size_t prefix = commonPrefix(oldText.data(), newText.data(), common);
    if (prefix == common && oldText.size() == newText.size())
        return std::nullopt;
    const size_t suffix = commonSuffix(oldText.data(), oldText.size(), newText.data(), newText.size(), common - prefix);
    // The element whose opening brace lies in the common beginning and its closing one in the end.
    const auto it =
        std::upper_bound(oldSpans.begin(), oldSpans.end(), prefix, [](size_t p, const Span& s) { return p < s.end; });
    if (it == oldSpans.end() || it->begin >= prefix || it->end <= oldText.size() - suffix)
        return std::nullopt;
    const std::ptrdiff_t shift = std::ptrdiff_t(newText.size()) - std::ptrdiff_t(oldText.size());
    return Within{size_t(it - oldSpans.begin()), Span{it->begin, size_t(std::ptrdiff_t(it->end) + shift)}};
}

std::optional<Span> arrayMember(std::string_view object, std::string_view key)
{
    size_t pos = skipSpace(object, 0);
    if (pos >= object.size() || object[pos] != '{')
        return std::nullopt;
    std::optional<Span> found;
    pos = skipSpace(object, pos + 1);
    if (pos < object.size() && object[pos] == '}')
        return std::nullopt;
    while (pos < object.size() && object[pos] == '"') {
        const auto nameEnd = stringEnd(object, pos);
        if (!nameEnd)
            return std::nullopt;
        const std::string_view name = object.substr(pos + 1, *nameEnd - pos - 2);
        // An escaped name might spell `key` too: leave such objects to a whole parse.
        if (name.find('\\') != std::string_view::npos)
            return std::nullopt;
        pos = skipSpace(object, *nameEnd);
        if (pos >= object.size() || object[pos] != ':')
            return std::nullopt;
        pos = skipSpace(object, pos + 1);
        if (pos >= object.size())
            return std::nullopt;
        const auto end = valueEnd(object, pos);
        if (!end)
            return std::nullopt;
        if (name == key) {
            if (found || object[pos] != '[')
                return std::nullopt;
            found = Span{pos, *end};
        }
        pos = skipSpace(object, *end);
        if (pos < object.size() && object[pos] == ',')
            pos = skipSpace(object, pos + 1);
        else
            break;
    }
    if (pos >= object.size() || object[pos] != '}')
        return std::nullopt;
    return found;
}

} // namespace JsonArraySplice
