#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

// Puts `with` in place of the `count` elements of `list` from `first`. Elements both ranges have
// are assigned over, so that replacing one element of a long list moves none of the others.
template <typename T> void replaceRange(std::vector<T>& list, size_t first, size_t count, std::vector<T> with)
{
    const size_t both = std::min(count, with.size());
    const auto at = list.begin() + std::ptrdiff_t(first);
    std::move(with.begin(), with.begin() + std::ptrdiff_t(both), at);
    if (count > both)
        list.erase(at + std::ptrdiff_t(both), at + std::ptrdiff_t(count));
    else if (with.size() > both)
        list.insert(at + std::ptrdiff_t(both), std::make_move_iterator(with.begin() + std::ptrdiff_t(both)),
                    std::make_move_iterator(with.end()));
}
