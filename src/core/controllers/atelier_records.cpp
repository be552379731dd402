/*
 * Reads fields from JSON records with fallbacks. firstPresent picks the first present key and
 * textOf turns it into text, while colorOf, isDefaultRecord and isProtectedRecord read the color
 * and the markers of built-in records.
 */
#include "core/controllers/atelier_records.h"

namespace atelier {

const Json* firstPresent(const Json& record, std::initializer_list<std::string_view> keys)
{
    for (std::string_view k : keys) {
        if (const Json* v = json::present(record, k))
            return v;
    }
    return nullptr;
}

QString textOf(const Json& record, std::initializer_list<std::string_view> keys, const QString& fallback)
{
    const Json* v = firstPresent(record, keys);
    return v ? json::toText(*v) : fallback;
}

Json colorOf(const Json& record, std::uint32_t fallback)
{
    for (std::string_view k : {std::string_view("color"), std::string_view("colorValue")}) {
        const Json* v = json::present(record, k);
        // Only integer colors count, so a color given as a string falls through to colorValue and
        // then to the fallback.
        if (v && json::isInteger(*v))
            return *v;
    }
    return fallback;
}

bool isDefaultRecord(const Json& record)
{
    const Json* v = json::find(record, "isDefault");
    // Only a real boolean true marks a record; the text "true" does not.
    return v && v->is_boolean() && v->get<bool>();
}

bool isProtectedRecord(const Json& record)
{
    if (!record.is_object())
        return false;
    if (isDefaultRecord(record))
        return true;
    const Json* id = json::present(record, "id");
    return id && json::toText(*id).startsWith(QLatin1String("default"));
}

} // namespace atelier
