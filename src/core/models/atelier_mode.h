#pragma once

// The list on which the atelier's category and item operations act.
enum class AtelierMode { materials, works };
