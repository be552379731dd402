#pragma once

#include "core/models/json.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

class StorageService;

// Cartridge packs: one JSON text carrying a cartridge's switches, materials, works, canvas and
// history. Widget-free; the options screen shows the dialogs and notices around these calls.
namespace CartridgeShare {

// Limits that keep a hostile file from exhausting memory or, through recursive copies of the
// parsed value, the stack.
inline constexpr qint64 kMaxPackBytes = 64 * 1024 * 1024;
inline constexpr int kMaxJsonDepth = 256;

// ---- export ----

// The name written to "original_name": the cartridge's name in the stored settings (the defaults
// when none are stored or they cannot be read), "NoName" when they have none for it.
QString cartridgeName(const StorageService& storage, const QString& id);

// "Lumivox_Pack_" followed by the name.
QString packSubject(const QString& name);

// The subject with ".json", characters that cannot stand in a file name replaced by "_".
QString suggestedFileName(const QString& subject);

// The pack of a cartridge as a JSON object; values missing from the store give their defaults.
Json buildPack(const StorageService& storage, const QString& id);

struct ExportedPack {
    QString text;    // compact JSON, to be written as UTF-8
    QString subject; // for the share facility
};

// What `exportCartridge` hands to the share facility.
ExportedPack exportPack(const StorageService& storage, const QString& id);

// ---- import ----

// A file whose metadata says it is a pack. The payload is checked only when applied.
struct CheckedPack {
    Json metadata; // an object whose "type" is "Cartridge_Pack"
    Json payload;  // as found; null when absent

    // "original_name" as text; "NoName" when absent or null.
    QString name() const;
    // "exported_at" up to its first "T"; the whole value when it has none.
    QString date() const;
};

struct ReadResult {
    std::optional<CheckedPack> pack;
    QString error; // the description when there is no pack

    bool ok() const { return pack.has_value(); }
};

// Checks the bytes of a chosen file. A leading UTF-8 byte-order mark is skipped.
ReadResult readPack(QByteArrayView bytes);
// Reads at most kMaxPackBytes of the file, then as readPack.
ReadResult readPackFile(const QString& path);

struct ApplyResult {
    bool ok = false;
    QString error; // the description when not ok

    // The notice to show: success, or the red failure notice with the description.
    QString notice() const;
};

// Writes the payload into cartridge `id`: every field is checked first, then all are written in
// one transaction. On failure nothing has been written.
ApplyResult applyPack(StorageService& storage, const QString& id, const CheckedPack& pack);

// ---- texts of the import ----

// The description of a file that is not a pack.
QString notPackError();
QString successNotice();
QString failureNotice(const QString& description);
// The only filter of the open-file dialog.
QString openFileFilter();

// The overwrite warning shown before applying a pack to the current cartridge.
struct OverwriteWarning {
    QString name;      // from the pack
    QString date;      // from the pack
    QString currentId; // the cartridge that will be overwritten

    static QString title();
    static QString heading();
    QString nameLine() const;
    QString dateLine() const;
    // Shown in dark red and bold below a divider.
    QString importantText() const;
    static QString cancelText();
    static QString acceptText();
};

OverwriteWarning overwriteWarning(const CheckedPack& pack, const QString& currentId);

} // namespace CartridgeShare
