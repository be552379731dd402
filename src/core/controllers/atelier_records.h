#pragma once

#include "core/models/json.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string_view>

// Readers shared by the atelier's record operations. Records come from storage and may hold
// anything, so every member is type-checked before use.
namespace atelier {

constexpr std::uint32_t kToyBoxGrey = 0xFF808080u;
constexpr std::uint32_t kCategoryGrey = 0xFF9E9E9Eu;
constexpr std::uint32_t kChimeraPurple = 0xFF9C27B0u;

// The first of the members that is present and not null.
const Json* firstPresent(const Json& record, std::initializer_list<std::string_view> keys);

// The first present member in text form, else the fallback.
QString textOf(const Json& record, std::initializer_list<std::string_view> keys, const QString& fallback = {});

// The first of "color", "colorValue" that holds an integer, else the fallback.
Json colorOf(const Json& record, std::uint32_t fallback);

// Built-in records carry "isDefault": true and are never changed, moved or deleted.
bool isDefaultRecord(const Json& record);
// Whether the screens must offer no change to the record: built-in by its flag, or by a "default"
// identifier that older built-in records carry without the flag.
bool isProtectedRecord(const Json& record);

} // namespace atelier
