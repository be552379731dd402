#pragma once

#include "core/models/json.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace json {

// Parses a JSON text as parse() does. Where the text is an array, `objects` receives where each
// element that is an object begins and ends in the text, found while parsing; it is left empty
// when the fast reader does not take the text, so that a caller needing them looks for them itself.
std::optional<Json> parse(std::string_view text, std::vector<std::pair<size_t, size_t>>& objects);

} // namespace json
