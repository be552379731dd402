/*
 * Builds, reads and writes the cartridge settings. initial() gives the defaults. fromJson() checks
 * each member's type, throws SettingsFormatError on a wrong one, and fills in defaults for absent
 * ones. toJson() writes all three members back. nameOf and setName read and update the ordered
 * identifier-to-name list.
 */
#include "core/models/global_settings.h"

namespace {

// The three default cartridges, shared by initial() and by fromJson() when no names are stored.
QList<QPair<QString, QString>> defaultNames()
{
    return {{QStringLiteral("A"), QStringLiteral("画像生成")},
            {QStringLiteral("B"), QStringLiteral("音楽生成")},
            {QStringLiteral("C"), QStringLiteral("動画生成")}};
}

} // namespace

GlobalSettings GlobalSettings::initial()
{
    return {QStringLiteral("A"),
            defaultNames(),
            {QStringLiteral("https://chatgpt.com/"), QStringLiteral("https://gemini.google.com/"), QString()}};
}

GlobalSettings GlobalSettings::fromJson(const Json& object)
{
    if (!object.is_object())
        throw SettingsFormatError("the settings are not an object");
    GlobalSettings s;
    // A missing or null member keeps this default, since json::present returns nothing for both.
    s.currentCartridgeId = QStringLiteral("A");
    if (const Json* id = json::present(object, "currentCartridgeId")) {
        if (!id->is_string())
            throw SettingsFormatError("\"currentCartridgeId\" is not a string");
        s.currentCartridgeId = json::qs(id->get<std::string>());
    }
    if (const Json* names = json::present(object, "cartridgeNames")) {
        if (!names->is_object())
            throw SettingsFormatError("\"cartridgeNames\" is not an object");
        for (auto it = names->begin(); it != names->end(); ++it) {
            if (!it.value().is_string())
                throw SettingsFormatError("a cartridge name is not a string");
            s.cartridgeNames.append({json::qs(it.key()), json::qs(it.value().get<std::string>())});
        }
    } else {
        // Only a missing or null member falls back to the defaults; an empty object gives an empty
        // list.
        s.cartridgeNames = defaultNames();
    }
    // With no stored addresses the list stays empty, unlike initial(), which has three entries.
    if (const Json* urls = json::present(object, "externalUrls")) {
        if (!urls->is_array())
            throw SettingsFormatError("\"externalUrls\" is not an array");
        for (const Json& u : *urls) {
            if (!u.is_string())
                throw SettingsFormatError("an external address is not a string");
            s.externalUrls.append(json::qs(u.get<std::string>()));
        }
    }
    return s;
}

Json GlobalSettings::toJson() const
{
    Json names = Json::object();
    // If two entries share an identifier, the later name overwrites the earlier one under that
    // key.
    for (const auto& [id, name] : cartridgeNames)
        names[id.toStdString()] = name.toStdString();
    Json urls = Json::array();
    for (const QString& u : externalUrls)
        urls.push_back(u.toStdString());
    return Json{{"currentCartridgeId", currentCartridgeId.toStdString()},
                {"cartridgeNames", std::move(names)},
                {"externalUrls", std::move(urls)}};
}

std::optional<QString> GlobalSettings::nameOf(const QString& id) const
{
    // The first match wins, so a later entry with the same identifier is never returned.
    for (const auto& [key, name] : cartridgeNames)
        if (key == id)
            return name;
    return std::nullopt;
}

void GlobalSettings::setName(const QString& id, const QString& name)
{
    // An existing identifier keeps its place in the order; a new one is appended at the end.
    for (auto& entry : cartridgeNames) {
        if (entry.first == id) {
            entry.second = name;
            return;
        }
    }
    cartridgeNames.append({id, name});
}
