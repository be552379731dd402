#pragma once

#include "core/models/json.h"

// The built-in material library: an array of 14 categories, each {"name", "color" (ARGB integer),
// "items": [{"l", "v"}, ...]}. Created once; consumers copy before changing.
const Json& libraryData();
