/*
 * Implements the fuzz entry points. Each one turns arbitrary bytes into input for one part of the
 * core: a prompt piece, stored cartridge keys, a studio set, a pack, JSON text or a pasted
 * material list. It runs that input through the matching load, edit and save paths, and traps on
 * any broken round trip or mismatched count. The controller entries share two helpers: memoryStore
 * gives every call a fresh store, and fill seeds from the bytes the keys that controller reads.
 * setUp has to run before any entry.
 */
#include "fuzz_entries.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/controllers/story_controller.h"
#include "core/data/prompt_library.h"
#include "core/models/prompt_piece.h"
#include "core/services/storage_service.h"
#include "core/utils/cartridge_share.h"
#include "core/utils/material_import.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <memory>

namespace fuzz {
namespace {

// Splits the bytes into values for `keys`: chunks end at a zero byte; the first byte of a chunk
// chooses the kind (text, integer, boolean, list with 0x1f between elements), the rest is the value.
void fill(StorageService& store, const char* const* keys, size_t keyCount, const uint8_t* data, size_t size)
{
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> chunks = all.split('\0');
    // Chunk i goes to key i. Surplus chunks are ignored, and keys without a chunk stay unset.
    for (size_t i = 0; i < keyCount && i < size_t(chunks.size()); ++i) {
        const QByteArray& chunk = chunks[qsizetype(i)];
        if (chunk.isEmpty())
            continue;
        const QString key = QString::fromLatin1(keys[i]);
        const QByteArray body = chunk.mid(1);
        // Only the first byte modulo 5 counts. The chunk 0x01 "42" and the chunk 0x06 "42" both
        // store the integer 42, while a kind byte of 0x04 leaves the key unset.
        switch (quint8(chunk[0]) % 5) {
        case 0:
            store.setString(key, QString::fromUtf8(body));
            break;
        case 1:
            // Text that is not a number stores 0, since toLongLong returns 0 when conversion
            // fails.
            store.setInt(key, body.toLongLong());
            break;
        case 2:
            // A body starting with 't' stores true; any other body, including an empty one, stores
            // false.
            store.setBool(key, body.startsWith('t'));
            break;
        case 3: {
            QStringList list;
            // The body "a\x1fb" becomes the list ["a", "b"].
            for (const QByteArray& element : body.split('\x1f'))
                list.append(QString::fromUtf8(element));
            store.setStringList(key, list);
            break;
        }
        default:
            break; // absent
        }
    }
}

std::unique_ptr<StorageService> memoryStore()
{
    // Each call gets its own store, so nothing written by one input is seen by the next.
    auto store = std::make_unique<StorageService>();
    store->init(QStringLiteral(":memory:"));
    return store;
}

// The position in this array is the chunk index fill uses, so the first chunk feeds
// "A_current_canvas".
const char* const kCanvasKeys[] = {"A_current_canvas", "A_toybox_data",        "A_history_data",
                                   "A_material_data",  "A_atelier_works_data", "A_schema_version",
                                   "use_default_A",    "global_settings_data", "current_cartridge_id"};

const char* const kAtelierKeys[] = {
    "A_material_data",  "A_atelier_works_data", "A_toybox_data",  "A_chimera_history_data", "A_hide_default",
    "A_schema_version", "use_default_A",        "studio_history", "studio_favorites",       "current_cartridge_id"};

const char* const kStoryKeys[] = {"story_progress", "story_schema_version"};

} // namespace

void setUp(int* argc, char*** argv)
{
    // The static pointer and the instance check keep repeated calls from creating a second
    // application object.
    static QCoreApplication* app = nullptr;
    if (!app && !QCoreApplication::instance())
        app = new QCoreApplication(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void pieceReader(const uint8_t* data, size_t size)
{
    const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    // Only objects are handed to fromJson.
    if (!parsed || !parsed->is_object())
        return;
    try {
        // A PieceFormatError refusal is accepted; only a piece that changes when written and read
        // again traps.
        const PromptPiece piece = PromptPiece::fromJson(*parsed);
        // What is written must read back as the same piece.
        if (!(PromptPiece::fromJson(piece.toJson()) == piece))
            __builtin_trap();
    } catch (const PieceFormatError&) {
    }
}

void canvasLoading(const uint8_t* data, size_t size)
{
    auto store = memoryStore();
    fill(*store, kCanvasKeys, std::size(kCanvasKeys), data, size);
    PuzzleController puzzle(*store);
    // Load, sync and save, then load again, so the saved form of the fuzzed data is read back too.
    puzzle.initApp();
    puzzle.syncData();
    puzzle.saveAllData();
    puzzle._loadAllData();
}

void atelierLoading(const uint8_t* data, size_t size)
{
    auto store = memoryStore();
    fill(*store, kAtelierKeys, std::size(kAtelierKeys), data, size);
    AtelierController atelier(*store);
    atelier.init();
    (void)atelier.currentItems();
    atelier.saveAll();
    // The second init reads back what saveAll just wrote.
    atelier.init();
}

void storyLoading(const uint8_t* data, size_t size)
{
    auto store = memoryStore();
    fill(*store, kStoryKeys, std::size(kStoryKeys), data, size);
    StoryController story(*store);
    // Delivers events already posted to the controller, so work it queued while being constructed
    // runs before the reads below.
    QCoreApplication::sendPostedEvents(&story);
    (void)story.currentStep();
    (void)story.displayTargetCount();
    story.tick();
    story.save();
}

void studioSet(const uint8_t* data, size_t size)
{
    const QString set = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<AtelierController::Slot> restored = AtelierController::readStudioSet(set);
    // A restored set may never hold more slots than kSectorSlotCount.
    if (restored.size() > size_t(AtelierController::kSectorSlotCount))
        __builtin_trap();
    auto store = memoryStore();
    AtelierController atelier(*store);
    atelier.init();
    // Slot i of the restored set goes into studio slot i, and empty slots are passed on as they
    // are.
    for (size_t i = 0; i < restored.size(); ++i) {
        if (restored[i] && !restored[i]->is_object())
            __builtin_trap(); // only records reach a slot
        atelier.updateStudioSlot(int(i), restored[i]);
    }
    (void)atelier.fullPrompt();
    atelier.addToHistory();
    // Only when the favourite is kept: the first favourite is read back and compared with the live
    // slots, over as many slots as it restores.
    if (atelier.saveToFavorites()) {
        // The kept set restores to the same slots.
        const std::vector<AtelierController::Slot> again =
            AtelierController::readStudioSet(atelier.studioFavorites().first());
        for (size_t i = 0; i < again.size(); ++i)
            if (again[i] != atelier.studioSlots()[i])
                __builtin_trap();
    }
}

void packImport(const uint8_t* data, size_t size)
{
    const auto result = CartridgeShare::readPack(QByteArrayView(data, qsizetype(size)));
    if (!result.ok())
        return;
    (void)result.pack->name();
    (void)result.pack->date();
    auto store = memoryStore();
    // The pack is applied to cartridge "A" of a store that starts with no keys.
    const auto applied = CartridgeShare::applyPack(*store, QStringLiteral("A"), *result.pack);
    (void)applied.notice();
    // The store began empty, so any key at all means a refused pack wrote something.
    if (!applied.ok && !store->keys().isEmpty())
        __builtin_trap(); // a refused pack writes nothing
}

void jsonParse(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Json> parsed = json::parse(text);
    std::optional<Json> reference;
    // Too deep a text gets no reference value, so json::parse must refuse it as well.
    if (json::withinDepth(text)) {
        // With no callback and exceptions off, nlohmann returns a discarded value instead of
        // throwing on bad input.
        Json value = Json::parse(text.begin(), text.end(), nullptr, false);
        if (!value.is_discarded())
            reference = std::move(value);
    }
    if (parsed.has_value() != reference.has_value() || (parsed && !json::identical(*parsed, *reference)))
        __builtin_trap();
}

void materialImport(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const MaterialImport::Parsed parsed = MaterialImport::parse(text);
    // A text recognised as no shape must yield no rows.
    if (parsed.shape == MaterialImport::Shape::None && !parsed.rows.empty())
        __builtin_trap();
    if (!(MaterialImport::parse(text).rows == parsed.rows))
        __builtin_trap(); // the same text reads the same way
    std::vector<MaterialImport::Row> rows = parsed.rows;
    MaterialImport::Library library;
    // Rows are judged against the built-in library data.
    library.addRegistered(libraryData());
    MaterialImport::fillLabels(rows, library);
    const std::vector<MaterialImport::Verdict> verdicts = MaterialImport::classify(rows, library);
    if (verdicts.size() != rows.size())
        __builtin_trap();
    int usable = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        (void)MaterialImport::weightedSpell(rows[i]);
        const QString spell = rows[i].spell.trimmed();
        // The refusal rule the verdicts must match. A spell of "   " trims to empty and is
        // refused. sameAs must also be below the row's own index, so a row can only name an
        // earlier row.
        const bool refused = spell.isEmpty() || spell.size() > MaterialImport::kMaxSpellLength;
        if (verdicts[i].refused() != refused || verdicts[i].sameAs >= int(i))
            __builtin_trap();
        usable += refused ? 0 : 1;
    }
    auto store = memoryStore();
    AtelierController atelier(*store);
    atelier.init();
    const size_t before = atelier.categories().size();
    // The rows are imported into a new category described by the braced values.
    const auto outcome = atelier.importMaterials(rows, {-1, QStringLiteral("取り込み"), 0xFF00897Bu});
    const bool imported = outcome.status == AtelierController::ImportOutcome::Imported;
    // With three rows, one of them with an empty spell, usable is 2: the import must report
    // Imported with count 2 and add exactly one category. If every row is refused, it must not
    // import, must report count 0 and must add no category.
    if (imported != (usable > 0) || outcome.count != (imported ? usable : 0) ||
        atelier.categories().size() != before + (imported ? 1 : 0))
        __builtin_trap();
}

} // namespace fuzz
