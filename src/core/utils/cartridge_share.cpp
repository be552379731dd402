/*
 * Moves one cartridge's settings between the preferences store and a JSON pack. Export reads each
 * stored value, replacing text the atelier could not read with what it would show. It then builds
 * an object with a fixed "metadata" part and a "payload" part. Import runs in steps: readPack or
 * readPackFile checks the bytes, parses them and checks the pack type; overwriteWarning describes
 * the pack to the user; applyPack turns the payload into a complete list of writes and only then
 * writes them in one transaction. Because the list is complete before the first write, a payload
 * with a bad field leaves the store untouched.
 */
#include "core/utils/cartridge_share.h"

#include "core/models/clock.h"
#include "core/models/global_settings.h"
#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <string_view>

namespace CartridgeShare {
namespace {

// buildPack writes this as the metadata type, and readPack refuses any file whose metadata type
// differs.
constexpr char kPackType[] = "Cartridge_Pack";
// The name used when the settings have no name for the cartridge, or the pack carries none.
constexpr char kNoName[] = "NoName";

// ---- byte-level checks, before anything is parsed ----

bool isValidUtf8(std::string_view text)
{
    // Checks every sequence against its lead byte. For example, C3 A9 has length 2 and gives cp =
    // (0x03 << 6) | 0x29 = 0xE9. Lead bytes C0, C1 and F5 to FF are refused outright, because they
    // could only start an overlong form or a value above U+10FFFF. A 2-byte form starting at C2 is
    // therefore always at least 0x80 and needs no later range check.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before any byte past the end is
        // read.
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

std::optional<Json> parseLimited(std::string_view text)
{
    // The depth is checked on the raw text, so a deeply nested document is refused before the
    // parser recurses into it.
    if (!json::withinDepth(text, kMaxJsonDepth))
        return std::nullopt;
    return json::parse(text);
}

std::optional<Json> parseLimited(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return parseLimited(std::string_view(utf8.constData(), size_t(utf8.size())));
}

bool isArrayOfObjects(const Json& value)
{
    // An empty array passes, so "[]" counts as a valid materials or works text.
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
}

// ---- reading the store for the export ----

// The materials text as stored, when the atelier can read it; otherwise what the atelier shows
// for it (no categories), so that every pack written here can be imported again.
std::string exportedMaterials(const StorageService& storage, const QString& key)
{
    // read<QString> turns a value of another kind into nothing, so a wrongly typed entry exports
    // as an empty text.
    const QString text = storage.read<QString>(key).value_or(QString());
    // Empty text stays empty; planWrites accepts empty materials text without parsing it.
    if (text.isEmpty())
        return {};
    const auto parsed = parseLimited(text);
    if (parsed && isArrayOfObjects(*parsed))
        return text.toStdString();
    // "[]" is the smallest text that planWrites accepts for materials.
    return "[]";
}

Json exportedWorks(const StorageService& storage, const QString& key)
{
    // Each folder becomes a separate JSON text in the array, which is the form planWrites expects
    // for "work_list".
    Json list = Json::array();
    const QString text = storage.read<QString>(key).value_or(QString());
    // Missing, unreadable or non-array text exports as an empty list rather than failing the
    // export.
    const auto parsed = text.isEmpty() ? std::nullopt : parseLimited(text);
    if (parsed && isArrayOfObjects(*parsed))
        for (const Json& folder : *parsed)
            list.push_back(json::dump(folder));
    return list;
}

// Entries too deep for any reader are left out, as the import would refuse them.
Json exportedList(const StorageService& storage, const QString& key)
{
    Json list = Json::array();
    for (const QString& text : storage.read<QStringList>(key).value_or(QStringList())) {
        std::string utf8 = text.toStdString();
        // Uses the same depth limit as readStrings, so each exported entry passes the import
        // check.
        if (json::withinDepth(utf8, kMaxJsonDepth))
            list.push_back(std::move(utf8));
    }
    return list;
}

// ---- checking the payload ----

struct Write {
    // One store write planned by planWrites; applyPack sets it and later compares the stored value
    // against it.
    QString key;
    StoredValue value;
};

QString fieldError(const char* field, const char* what)
{
    return QStringLiteral("\"%1\" が%2ではありません。").arg(QLatin1String(field), QString::fromUtf8(what));
}

QString elementError(const char* field, qsizetype index, const QString& what)
{
    // The position is 1-based for the user: the element at index 0 is reported as the 1st.
    return QStringLiteral("\"%1\" の %2 番目の要素%3。").arg(QLatin1String(field)).arg(index + 1).arg(what);
}

QString tooDeep()
{
    return QStringLiteral("入れ子が深すぎます（上限 %1 段）").arg(kMaxJsonDepth);
}

// The texts of an array field; an error when the value is not an array of strings.
std::optional<QString> readStrings(const Json& value, const char* field, QStringList& texts)
{
    // Texts are appended one at a time, so texts.size() is always the index of the element being
    // checked.
    if (!value.is_array())
        return fieldError(field, "配列");
    texts.reserve(qsizetype(value.size()));
    for (const Json& e : value) {
        if (!e.is_string())
            return elementError(field, texts.size(), QStringLiteral("が文字列ではありません"));
        const std::string& s = e.get_ref<const std::string&>();
        if (!json::withinDepth(s, kMaxJsonDepth))
            return elementError(field, texts.size(), QStringLiteral("の") + tooDeep());
        texts.append(QString::fromStdString(s));
    }
    // Nothing means success; on an error, texts holds only the elements taken before the bad one.
    return std::nullopt;
}

QString noPayload()
{
    return QStringLiteral("\"payload\" がありません。");
}

QString emptyPayload()
{
    return QStringLiteral("このパックにはデータが入っていません（\"payload\" が空です）。何も変更していません。");
}

// A payload without a single value would reset the switches and restore nothing, after the user
// was told that everything would be overwritten.
bool carriesNothing(const Json& payload)
{
    // This also holds for an empty object, because all_of over no members is true. A null payload
    // is not an object, so it is left to planWrites, which reports it as missing.
    return payload.is_object() &&
           std::all_of(payload.begin(), payload.end(), [](const Json& v) { return v.is_null(); });
}

// Every write of the payload in order, or the description of the first field that cannot be taken.
std::optional<QString> planWrites(const Json& payload, const QString& id, QList<Write>& writes)
{
    // The checks run in this order, so the first problem found is the one reported.
    if (payload.is_null())
        return noPayload();
    if (!payload.is_object())
        return fieldError("payload", "オブジェクト");
    if (carriesNothing(payload))
        return emptyPayload();

    const Json* theme = json::present(payload, "theme_index");
    if (theme && !json::isInteger(*theme))
        return fieldError("theme_index", "整数");
    // The theme and both switches are always written, using 0 or false when the payload omits
    // them. These defaults match what buildPack exports for unset keys, so a pack exported and
    // then imported round-trips.
    writes.append(
        {StorageKeys::name(StorageKeys::packThemeIndex, id), StoredValue(theme ? json::toInteger(*theme) : qint64(0))});

    for (const auto& [field, key] :
         {std::pair{"is_dark_mode", StorageKeys::packDarkMode}, std::pair{"hide_default", StorageKeys::hideDefault}}) {
        const Json* flag = json::present(payload, field);
        if (flag && !flag->is_boolean())
            return fieldError(field, "真偽値");
        writes.append({StorageKeys::name(key, id), StoredValue(flag ? flag->get<bool>() : false)});
    }

    // Materials, works, canvas and history are written only when the payload has them; without
    // them the store keeps its current values.
    if (const Json* materials = json::present(payload, "material_list")) {
        if (!materials->is_string())
            return fieldError("material_list", "文字列");
        // An unreadable text would leave the atelier without categories; refuse it instead.
        const std::string& text = materials->get_ref<const std::string&>();
        // An empty text is taken as it is and means no categories.
        if (!text.empty()) {
            if (!json::withinDepth(text, kMaxJsonDepth))
                return QStringLiteral("\"material_list\" の") + tooDeep() + QStringLiteral("。");
            const auto parsed = json::parse(text);
            if (!parsed || !isArrayOfObjects(*parsed))
                return QStringLiteral("\"material_list\" が素材カテゴリーの JSON 配列ではありません。");
        }
        writes.append({StorageKeys::name(StorageKeys::materialData, id), StoredValue(QString::fromStdString(text))});
    }

    if (const Json* works = json::present(payload, "work_list")) {
        QStringList texts;
        if (auto error = readStrings(*works, "work_list", texts))
            return error;
        Json folders = Json::array();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // No depth check is needed here, because readStrings has already checked every
            // element.
            auto folder = json::parse(texts[i]);
            if (!folder || !folder->is_object())
                return elementError("work_list", i,
                                    QStringLiteral("が作品フォルダーの JSON オブジェクトではありません"));
            folders.push_back(std::move(*folder));
        }
        // All folders are stored together as one JSON array text, made by re-encoding the parsed
        // objects. Two element texts therefore become one array text holding both objects.
        writes.append({StorageKeys::name(StorageKeys::worksData, id), StoredValue(json::dumpQ(folders))});
    }

    for (const auto& [field, key] :
         {std::pair{"canvas_state", StorageKeys::currentCanvas}, std::pair{"history_data", StorageKeys::historyData}}) {
        if (const Json* list = json::present(payload, field)) {
            QStringList texts;
            if (auto error = readStrings(*list, field, texts))
                return error;
            // Canvas and history entries are stored as a string list of the element texts,
            // unchanged.
            writes.append({StorageKeys::name(key, id), StoredValue(std::move(texts))});
        }
    }
    // On success, writes holds between 3 and 7 entries, in payload field order.
    return std::nullopt;
}

ReadResult readFailure(const QString& description)
{
    return {std::nullopt, description};
}

QString tooLarge()
{
    // Integer division gives the limit in whole megabytes.
    return QStringLiteral("ファイルが大きすぎます（上限 %1 MB）。").arg(kMaxPackBytes / (1024 * 1024));
}

} // namespace

// ---- export ----

QString cartridgeName(const StorageService& storage, const QString& id)
{
    // These defaults are used when the settings text is absent, not an object, or rejected by
    // fromJson.
    GlobalSettings settings = GlobalSettings::initial();
    const QString text = storage.read<QString>(StorageKeys::name(StorageKeys::globalSettings)).value_or(QString());
    if (!text.isEmpty()) {
        const auto parsed = parseLimited(text);
        // Only fromJson sits inside the try, because it is the step that throws
        // SettingsFormatError.
        try {
            if (parsed && parsed->is_object())
                settings = GlobalSettings::fromJson(*parsed);
        } catch (const SettingsFormatError&) {
            // Unreadable settings: the defaults stay, as they do for the canvas controller.
        }
    }
    return settings.nameOf(id).value_or(QLatin1String(kNoName));
}

QString packSubject(const QString& name)
{
    return QStringLiteral("Lumivox_Pack_") + name;
}

QString suggestedFileName(const QString& subject)
{
    // Control characters and characters that Windows refuses in file names become underscores. For
    // example, "a/b:c" becomes "a_b_c.json".
    QString name = subject;
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    return name + QStringLiteral(".json");
}

Json buildPack(const StorageService& storage, const QString& id)
{
    Json metadata = Json::object();
    metadata["type"] = kPackType;
    metadata["version"] = "1.0";
    metadata["author"] = "User";
    // CheckedPack::date later keeps the part of this text before the first 'T'.
    metadata["exported_at"] = Clock::LocalTime::now().toIso().toStdString();
    metadata["original_id"] = id.toStdString();
    metadata["original_name"] = cartridgeName(storage, id).toStdString();

    Json payload = Json::object();
    // These defaults are the same ones planWrites writes when a field is missing.
    payload["theme_index"] = storage.read<qint64>(StorageKeys::name(StorageKeys::packThemeIndex, id)).value_or(0);
    payload["is_dark_mode"] = storage.read<bool>(StorageKeys::name(StorageKeys::packDarkMode, id)).value_or(false);
    payload["hide_default"] = storage.read<bool>(StorageKeys::name(StorageKeys::hideDefault, id)).value_or(false);
    payload["material_list"] = exportedMaterials(storage, StorageKeys::name(StorageKeys::materialData, id));
    payload["work_list"] = exportedWorks(storage, StorageKeys::name(StorageKeys::worksData, id));
    payload["canvas_state"] = exportedList(storage, StorageKeys::name(StorageKeys::currentCanvas, id));
    payload["history_data"] = exportedList(storage, StorageKeys::name(StorageKeys::historyData, id));

    Json pack = Json::object();
    pack["metadata"] = std::move(metadata);
    pack["payload"] = std::move(payload);
    return pack;
}

ExportedPack exportPack(const StorageService& storage, const QString& id)
{
    const Json pack = buildPack(storage, id);
    // The subject is built from the name just written into the metadata, so it always matches the
    // pack.
    return {json::dumpQ(pack), packSubject(json::qs(pack.at("metadata").at("original_name").get<std::string>()))};
}

// ---- import ----

QString CheckedPack::name() const
{
    const Json* name = json::present(metadata, "original_name");
    return name ? json::toText(*name) : QLatin1String(kNoName);
}

QString CheckedPack::date() const
{
    const Json* exportedAt = json::present(metadata, "exported_at");
    // This keeps the text before the first 'T', or the whole text when it has no 'T'.
    return exportedAt ? json::toText(*exportedAt).section(QLatin1Char('T'), 0, 0) : QString();
}

ReadResult readPack(QByteArrayView bytes)
{
    // The size is checked first, before any scanning or parsing.
    if (bytes.size() > kMaxPackBytes)
        return readFailure(tooLarge());
    // A byte-order mark is harmless in front of UTF-8; some editors write one.
    const qsizetype offset = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const std::string_view text(bytes.data() + offset, size_t(bytes.size() - offset));
    // A file holding only a byte-order mark also counts as empty.
    if (text.empty())
        return readFailure(QStringLiteral("ファイルが空です。"));
    if (!isValidUtf8(text))
        return readFailure(QStringLiteral("ファイルが UTF-8 のテキストではありません。"));
    if (!json::withinDepth(text, kMaxJsonDepth))
        return readFailure(QStringLiteral("JSON の") + tooDeep() + QStringLiteral("。"));

    Json root;
    try {
        // parse_error carries the byte position of the failure; any other exception from parsing
        // gets the message without a position.
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        return readFailure(
            QStringLiteral("JSON として読めません（%1 バイト目）。").arg(qint64(e.byte) + qint64(offset)));
    } catch (const std::exception&) {
        return readFailure(QStringLiteral("JSON として読めません。"));
    }
    if (!root.is_object())
        return readFailure(QStringLiteral("ファイルの内容が JSON オブジェクトではありません。"));

    const Json* metadata = json::present(root, "metadata");
    const Json* type = metadata ? json::find(*metadata, "type") : nullptr;
    if (!type || !type->is_string() || type->get_ref<const std::string&>() != kPackType)
        return readFailure(notPackError());

    CheckedPack pack;
    // The metadata member is known to exist here, because its type was just read from it.
    pack.metadata = std::move(root["metadata"]);
    // Without a payload, pack.payload stays null, and planWrites later reports it as missing.
    if (auto it = root.find("payload"); it != root.end())
        pack.payload = std::move(*it);
    // A pack with nothing to restore is refused here, before the overwrite warning is shown.
    if (carriesNothing(pack.payload))
        return readFailure(emptyPayload());
    return {std::move(pack), QString()};
}

ReadResult readPackFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readFailure(QStringLiteral("ファイルを開けません（%1）。").arg(file.errorString()));
    // A regular file is measured first; anything else is read only up to the limit.
    if (!file.isSequential() && file.size() > kMaxPackBytes)
        return readFailure(tooLarge());
    const QByteArray bytes = file.read(kMaxPackBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return readFailure(QStringLiteral("ファイルを読み込めません（%1）。").arg(file.errorString()));
    return readPack(bytes);
}

QString ApplyResult::notice() const
{
    return ok ? successNotice() : failureNotice(error);
}

ApplyResult applyPack(StorageService& storage, const QString& id, const CheckedPack& pack)
{
    QList<Write> writes;
    // The whole payload is checked before the store is touched.
    if (auto error = planWrites(pack.payload, id, writes))
        return {false, *error};
    if (!storage.isOpen())
        return {false, QStringLiteral("設定ストアが開いていません。")};

    {
        // The inner scope ends the transaction, and so commits it, before the values are checked.
        StorageService::Transaction transaction(storage);
        for (const Write& w : writes)
            storage.set(w.key, w.value);
    }
    // A failed write rolls the whole transaction back, and the store's copy with it.
    for (const Write& w : writes)
        if (storage.get(w.key) != w.value)
            return {false, QStringLiteral("設定ストアへの書き込みに失敗しました。何も変更されていません。")};
    return {true, QString()};
}

// ---- texts ----

QString notPackError()
{
    return QStringLiteral("Exception: このファイルはアトリエのカートリッジデータではありません。");
}

QString successNotice()
{
    return QStringLiteral("✅ インポート完了！");
}

QString failureNotice(const QString& description)
{
    return QStringLiteral("❌ 読み込み失敗: ") + description;
}

QString openFileFilter()
{
    // "*.*" would hide files without an extension.
    return QStringLiteral("JSON (*.json);;すべてのファイル (*)");
}

QString OverwriteWarning::title()
{
    return QStringLiteral("⚠️ 危険：上書き警告");
}

QString OverwriteWarning::heading()
{
    return QStringLiteral("読み込もうとしているデータ：");
}

QString OverwriteWarning::nameLine() const
{
    return QStringLiteral("名前: ") + name;
}

QString OverwriteWarning::dateLine() const
{
    return QStringLiteral("日付: ") + date;
}

QString OverwriteWarning::importantText() const
{
    // The current cartridge id is placed inside the warning text.
    return QStringLiteral("【重要】\n現在選択中のカートリッジ（") + currentId +
           QStringLiteral("）のデータは\nすべて消去され、上書きされます。\n\nこの操作は取り消せません。実行しますか？");
}

QString OverwriteWarning::cancelText()
{
    return QStringLiteral("やめる");
}

QString OverwriteWarning::acceptText()
{
    return QStringLiteral("承諾して上書き");
}

OverwriteWarning overwriteWarning(const CheckedPack& pack, const QString& currentId)
{
    // The name and date fall back as in CheckedPack: to kNoName, and to an empty date.
    return {pack.name(), pack.date(), currentId};
}

} // namespace CartridgeShare
