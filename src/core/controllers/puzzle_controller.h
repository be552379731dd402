#pragma once

#include "core/controllers/library_lookup.h"
#include "core/controllers/library_rules.h"
#include "core/models/global_settings.h"
#include "core/models/json.h"
#include "core/models/prompt_piece.h"
#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"
#include "core/utils/json_array_splice.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

class CanvasUndo;

// The canvas of the current cartridge: its pieces, toy box and history, the selection and drag
// state, the gacha count, and read-only copies of the cartridge's materials and works.
class PuzzleController final : public QObject {
    Q_OBJECT
public:
    explicit PuzzleController(StorageService& storage = StorageService::instance(), QObject* parent = nullptr);
    ~PuzzleController() override;

    // Colours of generated pieces.
    static constexpr quint32 kGreyColor = 0xFF9E9E9Eu;
    static constexpr quint32 kCaptureColor = 0xFFFF9800u;
    static constexpr quint32 kWorkColor = 0xFF607D8Bu;

    const QString& cartridgeId() const { return m_cartridgeId; }
    const GlobalSettings& globalSettings() const { return m_globalSettings; }
    const QList<PiecePtr>& pieces() const { return m_pieces; }
    const QList<PiecePtr>& toyBox() const { return m_toyBox; }
    QList<PiecePtr>& toyBox() { return m_toyBox; }
    const QList<QList<PiecePtr>>& history() const { return m_history; }
    const QSet<QString>& selectedIds() const { return m_selectedIds; }
    const QSet<QString>& draggingIds() const { return m_draggingIds; }
    double gachaCount() const { return m_gachaCount; }
    const Json& categories() const { return m_categories; }
    const Json& workFolders() const { return m_workFolders; }
    const Json& initialWorks() const { return m_initialWorks; }
    StorageService& storage() const { return m_storage; }
    // The undo stack of the canvas: each edit below records one step (see CanvasStep).
    CanvasUndo& canvasUndo() const { return *m_undo; }

    // The generated prompt: the spells of the positive lane in canvas order joined with ", ".
    QString generatedPrompt() const;
    // The negative prompt: the spells of the negative lane, joined alike.
    QString negativePrompt() const;
    // The pieces of one lane, in canvas order.
    QList<PiecePtr> lane(bool negative) const;

    // Cartridges.
    void initApp();
    void switchCartridge(const QString& id);
    void updateCartridgeName(const QString& id, const QString& name);
    QString currentCartridgeName() const;

    // Loading and saving.
    void _loadAllData();
    void _loadLibraryAndFolders();
    void _initMigration();
    void saveAllData();
    void syncData();
    void executeAllClear();
    // Rereads the stored works record into the copy, when there is a readable one.
    void refreshWorkFolders();
    // True for a folder built from the initial works; works cannot be saved into it.
    bool isInitialFolder(const Json& folder) const;

    // Saves the generated prompt as a work titled `title` into the folder at `position` (checked
    // against `folderName` after rereading the stored works), writing the works record.
    struct WorkSaveResult {
        enum Status { Saved, NoTitle, NoFolder, NotStored } status;
        QString folderName;
    };
    WorkSaveResult saveWork(const QString& title, int position, const QString& folderName = QString());
    // Makes a user folder for works (or finds the user folder of that name) and writes the works
    // record; `folderName` of the result is the trimmed name. NoFolder for a blank name.
    WorkSaveResult createWorkFolder(const QString& name);

    // Whole reads of a large stored materials list (start-up, a cartridge switch) are parsed on a
    // worker thread, so that input never waits for them; the copy is empty until they arrive. A load
    // of the whole canvas whose library is large takes the library in passes after the canvas's:
    // the materials read (then parsed on the worker), then the works.
    void setParseInBackground(bool on) { m_parseInBackground = on; }
    bool isParsingMaterials() const { return m_pendingParse != nullptr || m_libraryStep != LibraryStep::none; }
    // Takes what such a load still has to bring at once (waiting for the worker); edits that need
    // the materials or the works call it.
    void finishMaterialsParse();

    // Grows whenever the materials or works copies are replaced, so views rebuild only then.
    quint64 libraryRevision() const { return m_libraryRevision; }
    // What changed with the last revisions, so that views rebuild only that: the revision at
    // which each category of categories() was last replaced, the one at which categories were
    // last added, removed or reordered, and the one at which the works copy was last replaced.
    const std::vector<quint64>& categoryRevisions() const { return m_categoryRevisions; }
    quint64 categoryListRevision() const { return m_categoryListRevision; }
    // The last change of a category that touched only its items: the category's revision went
    // from `from` to `to` by replacing `oldCount` items from `first` with `newCount` others, and
    // nothing else of it changed. A view read at `from` can take just those items.
    struct ItemChange {
        qsizetype category = -1;
        quint64 from = 0;
        quint64 to = 0;
        size_t first = 0;
        size_t oldCount = 0;
        size_t newCount = 0;
    };
    const ItemChange& lastItemChange() const { return m_itemChange; }
    quint64 worksRevision() const { return m_worksRevision; }

    // Editing.
    void toggleSelection(const QString& id);
    // Replaces the selection (identifiers of pieces not on the canvas are dropped).
    void setSelection(const QSet<QString>& ids);
    void selectAll();
    void clearSelection();
    void toggleLock(const PiecePtr& piece);
    void setDragging(const QString& id, bool dragging);
    void deleteTag(int index);
    void moveToEnd(const QString& draggedId);
    void handleMultiReorder(const QString& targetId, const QString& draggedId);
    void handleMultiReorderAtZero(const QString& draggedId);

    // Weights and edits replace the piece by an edited copy, then save and notify.
    // Moves the weight of these pieces by `delta` within the range; false when none changed.
    bool stepWeight(const QSet<QString>& ids, double delta);
    // Sets the weight of one piece (clamped); false when it is not on the canvas or unchanged.
    bool setWeight(const QString& id, double weight);
    // New label and spell (the spell carries the weight); false for an empty spell or no change.
    bool editPiece(const QString& id, const QString& name, const QString& spell);

    // Where a piece dropped on a lane goes: in front, just after a target piece, or at the end.
    enum class LanePlace { start, after, end };
    // Moves the dragged piece (with the selection it belongs to) into a lane, placed there; the
    // selection is emptied as with every move.
    void moveToLane(const QString& draggedId, bool negative, LanePlace place, const QString& targetId = QString());

    // Parks a piece in the toy box unless one with the same spell is there; true when added.
    bool dropIntoToyBox(const PiecePtr& piece);
    // Takes that very piece out of the toy box, in one save; false when it is not there.
    bool removeFromToyBox(const PiecePtr& piece);

    // Batch operations of the canvas screen; each returns the notice to show, or an empty text.
    QString _handleBatchLock();
    QString _handleBatchDelete();
    // The clear button: clears at once and returns the notice when the user asked not to be asked
    // again; otherwise returns nothing and the screen asks, then calls _confirmAllClear.
    std::optional<QString> _handleAllClear();
    QString _confirmAllClear(bool skipConfirmationNextTime);

    // Gacha, tags and works.
    void updateGachaCount(double value);
    void rollGacha();
    bool _checkIsKnown(const QString& spell) const;
    // Whether idle time has built all that drops and expansions look spells up in; until then a
    // look-up builds what it needs first.
    bool isLookupBuilt() const;
    // Adds the piece to a lane (`negative`, or the piece's own flag when not given) at `position`
    // of that lane (clamped), or at its end when none is given.
    void addTag(const PiecePtr& piece, std::optional<int> position = std::nullopt,
                std::optional<bool> negative = std::nullopt);
    // Appends pieces made elsewhere (the prompt lab's split prompt) in one save.
    void addPieces(const QList<PiecePtr>& pieces);
    void expandWorkWithCapture(const Json& work);

    // Tests make the gacha reproducible.
    void setRandomSeed(quint64 seed) { m_random.seed(seed); }

signals:
    void changed();

private:
    friend class CanvasUndo;
    QString key(const StorageKeys::Key& key) const { return StorageKeys::name(key, m_cartridgeId); }
    QList<PiecePtr> movingGroup(const PiecePtr& dragged) const;
    PiecePtr findById(const QString& id) const;
    // The dropped piece itself, or a copy under a new identifier when that piece or its identifier
    // is already in use on the canvas or in the toy box.
    PiecePtr pieceOfItsOwn(const PiecePtr& piece) const;
    void removeGroup(const QList<PiecePtr>& group);
    // The place in `m_pieces` before which position `position` of a lane lies.
    qsizetype canvasIndex(bool negative, qsizetype position) const;
    // Replaces the piece by `edited` at its place; false when it is not on the canvas.
    bool replacePiece(const QString& id, PromptPiece edited);
    using JsonList = std::vector<Json>;
    void readToyBox(bool keepWhenUnreadable);
    void readCanvasAndHistory();
    // The whole stored list of folders, hidden ones included (the initial folders when nothing is
    // stored yet and the cartridge starts with them); nothing when the stored text is unreadable.
    std::optional<JsonList> storedWorkFolders() const;
    static bool isHiddenCategory(const Json& category);
    bool isHiddenFolder(const Json& folder) const;
    // Writes the whole folder list and rereads the copies; false when the store did not take it.
    bool writeWorkFolders(const JsonList& folders);
    void onStoreWritten(const QStringList& keys, const QObject* writer);
    // Reads the materials copy from the store; the works copy likewise.
    void readMaterials(const library::Switches& switches);
    void readWorks(const library::Switches& switches);
    // Takes a new stored materials text by parsing only the categories whose text changed; false
    // when that cannot be done (then the whole text is read).
    bool followMaterials();
    // The categories a stored materials value stands for (as readRecordText gives it).
    JsonList materialsFrom(std::optional<std::optional<Json>> stored, const library::Switches& switches) const;
    // Takes `categories` as the copy; `spans` places them in `text` when they were read from it.
    void setMaterials(JsonList categories, const library::Switches& switches, const QByteArray& text,
                      const std::optional<std::vector<JsonArraySplice::Span>>& spans);
    struct MaterialsParse;
    void takeMaterialsParse();
    // Whether the stored library is large enough for a load of the canvas to take it in later passes.
    bool libraryIsLarge() const;
    // Empties the library copies and queues their reading, a step per pass of the event loop.
    void queueLibrary();
    void runLibraryStep();
    // Called whenever the materials or works copies are replaced.
    void libraryReplaced();
    void commit();
    // The stored form of the canvas or the toy box, a list of the pieces' texts, written straight into
    // place. Every edit saves all pieces, so each piece's entry is kept with the value it was written
    // from and only pieces that changed are written again.
    QByteArray listText(const QList<PiecePtr>& pieces);
    // Lets the entries of pieces that left the canvas and the toy box go once they far outnumber them.
    void pruneEncoded();
    const QByteArray& encodedEntry(const PiecePtr& piece);
    struct EncodedPiece {
        PromptPiece value;
        QByteArray entry;
    };
    QHash<const PromptPiece*, EncodedPiece> m_encodedPieces;

    StorageService& m_storage;
    QString m_cartridgeId = QStringLiteral("A");
    GlobalSettings m_globalSettings = GlobalSettings::initial();
    QList<PiecePtr> m_pieces;
    QList<PiecePtr> m_toyBox;
    QList<QList<PiecePtr>> m_history;
    QSet<QString> m_selectedIds;
    QSet<QString> m_draggingIds;
    double m_gachaCount = 6;
    Json m_categories = Json::array();
    Json m_workFolders = Json::array();
    Json m_initialWorks = Json::object();
    quint64 m_libraryRevision = 0;
    std::vector<quint64> m_categoryRevisions;
    quint64 m_categoryListRevision = 0;
    quint64 m_worksRevision = 0;
    // What the works copy was last read from.
    struct WorksSource {
        QString cartridge;
        bool stored = false;
        std::optional<QByteArray> text;
        bool useDefault = true;
        bool hideDefault = false;
        bool userOrders = false;
        bool operator==(const WorksSource&) const = default;
    };
    std::optional<WorksSource> m_worksSource;
    // The stored text the materials copy was read from, the place of each stored category in it,
    // and where it stands in the copy (-1 while hidden); empty when the copy came from elsewhere.
    struct StoredCategory {
        JsonArraySplice::Span span;
        qsizetype shown = -1;
        // Where its "items" array and each item lie, relative to the category's text; found by
        // the first edit that changes only items, then kept up to date by each such edit.
        struct Items {
            JsonArraySplice::Span array;
            std::vector<JsonArraySplice::Span> spans;
        };
        std::shared_ptr<Items> items;
    };
    // Follows an edit of the items of the stored category at `index` alone, now at `span` of
    // `text`: parses only the items whose bytes changed. False, with nothing changed, otherwise.
    bool followItems(size_t index, const JsonArraySplice::Span& span, std::string_view text);
    ItemChange m_itemChange;
    QByteArray m_materialsText;
    std::vector<StoredCategory> m_storedCategories;
    bool m_materialsHideDefaults = false;
    bool m_parseInBackground = false;
    std::shared_ptr<MaterialsParse> m_pendingParse;
    // The next step of a queued library load, and the timer that runs it in the next pass.
    enum class LibraryStep { none, materials, works };
    LibraryStep m_libraryStep = LibraryStep::none;
    QTimer* m_libraryLoader = nullptr;
    // The spells, labels and colours of the materials and works copies, so that a lookup does not
    // walk the whole library. Built per category by the first lookup after it was replaced.
    LibraryLookup m_lookup;
    // Builds the lookup in idle time, a few milliseconds per pass of the event loop.
    QTimer* m_lookupBuilder = nullptr;
    // What the gacha draws from: each material of the copy with its category's colour.
    struct GachaEntry {
        const Json* item;
        quint32 color;
    };
    std::vector<GachaEntry> m_gachaPool;
    std::mt19937_64 m_random{std::random_device{}()};
    CanvasUndo* m_undo = nullptr;
};
