/*
 * Builds cartridge pack bytes and store contents for the import tests. packWith wraps a payload in
 * the default metadata and serialises it. validPayload and payloadWith give a payload known to be
 * good, with one field swapped. fillB preloads cartridge B so that an import has something to
 * overwrite. importNotice reads the bytes and applies them the way the options screen does,
 * returning the notice the user would see.
 */
#include "support/core/cartridge_packs.h"

#include "core/utils/cartridge_share.h"

Json packMetadata(const std::string& exportedAt)
{
    return Json{{"type", "Cartridge_Pack"},  {"version", "1.0"},   {"author", "User"},
                {"exported_at", exportedAt}, {"original_id", "A"}, {"original_name", "画像生成"}};
}

QByteArray bytesOf(const Json& value)
{
    return QByteArray::fromStdString(json::dump(value));
}

QByteArray packWith(const Json& payload)
{
    Json pack = Json::object();
    pack["metadata"] = packMetadata();
    pack["payload"] = payload;
    return bytesOf(pack);
}

Json validPayload()
{
    // material_list is a single string of JSON text, while work_list, canvas_state and
    // history_data are arrays of such strings rather than nested objects.
    return Json{{"theme_index", 4},
                {"is_dark_mode", true},
                {"hide_default", true},
                {"material_list", R"([{"name":"新","color":1,"items":[]}])"},
                {"work_list", Json::array({R"({"name":"W","items":[]})"})},
                {"canvas_state", Json::array({R"({"id":"new"})"})},
                {"history_data", Json::array({"[]"})}};
}

Json payloadWith(const std::string& field, const Json& value)
{
    Json payload = validPayload();
    // Only the named field differs from the valid payload, so a failing import points at that one
    // field.
    payload[field] = value;
    return payload;
}

void fillB(StorageService& store)
{
    store.setString(QStringLiteral("current_cartridge_id"), QStringLiteral("B"));
    // The current theme index 2 differs from B's own 7, so a test can tell which of the two an
    // import changed.
    store.setInt(QStringLiteral("current_theme_index"), 2);
    store.setInt(QStringLiteral("B_theme_index"), 7);
    store.setBool(QStringLiteral("B_is_dark_mode"), false);
    store.setBool(QStringLiteral("B_hide_default"), false);
    store.setString(QStringLiteral("B_material_data"), QStringLiteral(R"([{"name":"old","color":2,"items":[]}])"));
    store.setString(QStringLiteral("B_atelier_works_data"), QStringLiteral(R"([{"name":"old","items":[]}])"));
    store.setStringList(QStringLiteral("B_current_canvas"), {QStringLiteral(R"({"id":"old"})")});
    store.setStringList(QStringLiteral("B_history_data"), {QStringLiteral(R"([{"id":"older"}])")});
    store.setStringList(QStringLiteral("B_toybox_data"), {QStringLiteral(R"({"id":"tb_1"})")});
}

QString importNotice(StorageService& store, const QString& id, QByteArrayView bytes)
{
    const CartridgeShare::ReadResult read = CartridgeShare::readPack(bytes);
    // A pack that cannot be read is never applied; the notice then comes from the read error
    // alone.
    if (!read.ok())
        return CartridgeShare::failureNotice(read.error);
    return CartridgeShare::applyPack(store, id, *read.pack).notice();
}

QString nested(int depth, char open, char close)
{
    // E.g. depth 3 with the default brackets gives "[[[]]]".
    return QString(depth, QLatin1Char(open)) + QString(depth, QLatin1Char(close));
}
