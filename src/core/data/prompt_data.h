#pragma once

#include "core/models/json.h"

// The built-in initial works: an object from folder name to an array of preset works
// {"name", "content", "memo"}, in order. Created once; read-only.
const Json& desktopInitialData();
