#pragma once

#include "core/controllers/atelier_category.h"
#include "core/controllers/library_rules.h"
#include "core/models/atelier_mode.h"
#include "core/models/json.h"
#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"
#include "core/utils/material_import.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class AtelierUndo;

// The atelier of the current cartridge: material categories, work folders, toy box and chimera
// history, plus the selection state of the atelier screen and the studio (slots, history,
// favorites, dispatch). Records are JSON objects kept exactly as stored.
class AtelierController final : public QObject {
    Q_OBJECT
public:
    using JsonList = std::vector<Json>;
    using Slot = std::optional<Json>;
    static constexpr int kSlotCount = 7;
    // Slots 0 to 5 are the sender's sectors; the last slot is never filled by a screen.
    static constexpr int kSectorSlotCount = 6;
    using Slots = std::array<Slot, kSlotCount>;
    using Records = std::vector<CategoryRecord::Ptr>;
    using DispatchDone = std::function<void(const QString& message)>;

    explicit AtelierController(StorageService& storage = StorageService::instance(), QObject* parent = nullptr);
    StorageService& storage() const { return m_storage; }
    // The undo stack of the atelier: each edit of the library, toy box and favorites records a step.
    AtelierUndo& atelierUndo() const { return *m_undo; }

    AtelierMode mode() const { return m_mode; }
    const QString& currentCartridgeId() const { return m_currentCartridgeId; }
    bool isSaving() const { return m_isSaving; }
    const Json& initialWorks() const { return m_initialWorks; }
    bool isSending() const { return m_isSending; }
    const JsonList& categories() const { return m_categories.all(); }
    std::optional<int> selectedCategoryIndex() const { return m_selectedCategoryIndex; }
    const std::set<int>& selectedMaterialIndices() const { return m_selectedMaterialIndices; }
    const JsonList& workFolders() const { return m_workFolders.all(); }
    std::optional<int> selectedFolderIndex() const { return m_selectedFolderIndex; }
    const std::set<int>& selectedWorkIndices() const { return m_selectedWorkIndices; }
    const JsonList& toyBox() const { return m_toyBox; }
    const JsonList& chimeraHistory() const { return m_chimeraHistory; }
    const QStringList& studioHistory() const { return m_studioHistory; }
    const QStringList& studioFavorites() const { return m_studioFavorites; }
    const Slots& studioSlots() const { return m_studioSlots; }

    // Loading, saving, resetting.
    void init();
    // As init(), once the materials' stored text is parsed on a worker thread: for the start-up, so
    // that a large library does not hold up input. Any load before then takes the parse over.
    void initInBackground();
    bool isParsing() const { return m_prefetch != nullptr; }
    // Loads now what initInBackground() still waits for, so that nothing is shown or edited before.
    void finishInit();
    void saveAll();
    // Erases the cartridge's library, toy box, chimera history, hide-default switch and folder
    // order, then loads it as at its first start.
    void resetCurrentCartridge();
    // Turning the default data back on: the built-in categories and folders come back in a library
    // that has none of them, and the result is saved.
    void restoreBuiltIns();

    // Selection and the list of the current mode.
    const std::set<int>& currentSelectedIndices() const;
    // The items of the selected container; an empty array when none is selected or it has none.
    const Json& currentItems() const;
    QString currentCategoryName() const;
    void setMode(AtelierMode mode);
    void selectCategory(int index);
    void toggleItemSelection(int index);

    // Containers (categories or folders, by mode). Protected ("isDefault") records are left alone.
    void addCategoryData(const Json& data);
    void updateCategory(int index, const Json& changes);
    void deleteCategory(int index);
    void reorderList(int oldIndex, int newIndex);

    // Items of the selected container.
    bool addItemData(const Json& data);
    void updateItem(int index, const Json& changes);
    void deleteItem(int index);
    void deleteSelectedItems();
    void moveItemToCategory(int index, int targetIndex);
    void moveSelectedItemsToCategory(int targetIndex);
    void onAcceptSource(int toyBoxIndex, int targetIndex);

    // Materials read from a paste (the prompt lab), written into one user category in one save.
    struct ImportTarget {
        int categoryIndex = -1; // an existing user category; -1 for the new one below
        QString newName;        // a user category of that name is reused
        quint32 newColor = 0xFF9E9E9Eu;
    };
    struct ImportOutcome {
        enum Status {
            Imported,
            NothingToImport, // no row with a usable spell
            NoCategory,      // the index is not a user category, or the new name is empty
            ReservedName,    // the new name is a built-in category's
            StoreFailed      // the store refused the save; nothing changed
        };
        Status status = NothingToImport;
        int count = 0;
        int categoryIndex = -1;
    };
    ImportOutcome importMaterials(const std::vector<MaterialImport::Row>& rows, const ImportTarget& target);

    // Toy box and chimera history.
    void addChimera(const Json& record);
    void addToToyBox(const Json& record);
    void removeFromToyBox(int index);

    // Studio slots and prompts.
    void updateStudioSlot(int index, const Slot& record);
    // What restoring a stored set puts into the sector slots, in slot order (missing elements give
    // empty slots). It stops before the first element that is neither an object nor null, and is
    // empty when the text is not a JSON array, so a broken set changes only the slots before it.
    static std::vector<Slot> readStudioSet(const QString& set);
    QString fullPrompt() const;
    QString combinedPositive() const { return fullPrompt(); }
    QString combinedNegative() const { return QString(); }
    void addToHistory();
    bool saveToFavorites();
    // Deletes one favourite set here and in the store, so that a later write cannot bring it back.
    void removeFromFavorites(const QString& set);
    // Posts the slots to the configured endpoint. `done` receives the message for the user: at
    // once when nothing is sent, otherwise from the event loop once the request ends (5 s at most).
    void dispatchDualStream(DispatchDone done);
    // How long a dispatch waits for the endpoint: 5 s, shorter only in tests that wait for it.
    void setDispatchTimeoutForTesting(std::chrono::milliseconds limit) { m_dispatchLimit = limit; }
    // The first endpoint entry, trimmed, with one trailing "/" dropped; empty when none is configured.
    static QString endpointBase(const QStringList& urls);

signals:
    void changed();

private:
    friend class AtelierUndo;
    using Switches = library::Switches;

    void _loadAllData();
    void _runMigration(qint64 version, const QString& prefix);
    void _sortWorkFolders();
    void _generateInitialWorksForCore();

    QString key(const StorageKeys::Key& key) const;
    Switches _readSwitches() const;
    void _readStudioLists();
    // The records of what was read, made from the stored text without copying it; nothing when
    // the text could not be cut into its containers.
    std::optional<Records> _readCategories(const Switches& switches);
    std::optional<Records> _readWorkFolders(const Switches& switches);
    void _readToyBox();
    void _readChimeraHistory();
    void _selectFirstContainers();
    void _onStoreWritten(const QStringList& keys, const QObject* writer);
    // Rereads the categories and folders, keeping the selected ones selected where they still are.
    struct Loaded {
        std::optional<Records> categories;
        std::optional<Records> folders;
    };
    Loaded _rereadLibrary();
    // What was read becomes the undo's recorded state (see AtelierUndo::adopt).
    void _adopt(const Loaded& library);
    // After the lists were replaced: the selection stays with the container it belonged to, and
    // the item selection only while that container's items are unchanged.
    void _keepSelection(const std::optional<Json>& category, const std::optional<Json>& folder);
    std::optional<Json> _selectedContainer(const JsonList& list, std::optional<int> index) const;
    // Sorts the folders by name and returns where the folder at `trackedIndex` ended up.
    int _sortWorkFoldersTracking(int trackedIndex);

    JsonList& currentList();
    const JsonList& currentList() const;
    std::optional<int>& currentSelectedIndex();
    std::optional<int> currentSelectedIndex() const;
    std::set<int>& currentSelection();
    Json* itemsOf(int containerIndex, bool create);
    QString defaultItemLabel() const;
    bool _appendToToyBox(const Json& record);
    bool _isEditableItem(int index) const;
    // The items array of the container at `index` of the current mode; null when it has none.
    const Json* _itemArray(int index) const;
    // Whether the container at `index` holds items or has none yet (absent or null).
    bool _canHoldItems(int index) const;
    // Item edits of the container at `index` of the current mode, told to its tracked list, so
    // that neither the undo nor the save goes through the whole container.
    // `_appendItem` makes the items array where there is none; false when the container holds
    // items of another type. The others need an items array with an item at `at`.
    bool _appendItem(int index, Json item);
    void _eraseItem(int index, size_t at);
    void _replaceItem(int index, size_t at, Json item);
    // Removes the unprotected items at `indexes`, handing each to `take` first; then saves and notifies.
    void _takeItems(const std::set<int>& indexes, const std::function<void(const Json&)>& take);

    QString _studioSet() const;
    bool _slotsEmpty() const;
    void _finishDispatch(const QString& message, const DispatchDone& done);
    // True when the studio history is on disk, after writing it again if it was waiting.
    bool _historySaved();

    // The categories (or the folders), with a note of which were reached for writing since the
    // undo last captured them: a capture compares only those and shares the rest by pointer, so
    // that an edit of one item in a large library costs no comparison of the whole library. Item
    // edits made through insertItem, eraseItem and replaceItem are noted as such: the record after
    // them is made from the known one and the edits, without comparing or copying the container.
    class TrackedList final {
    public:
        using Record = CategoryRecord::Ptr;
        const JsonList& all() const { return m_list; }
        // For a change of the list itself (records added, removed, moved or replaced).
        JsonList& edit()
        {
            m_whole = true;
            m_noted.clear();
            return m_list;
        }
        // For a change inside the record at `index` only.
        Json& editAt(size_t index)
        {
            m_touched.insert(index);
            m_noted.erase(index);
            return m_list[index];
        }
        // Item edits of the record at `index`, whose "items" member must be an array.
        void insertItem(size_t index, size_t at, Json item);
        void eraseItem(size_t index, size_t at);
        void replaceItem(size_t index, size_t at, Json item);
        // The list now equals `records`, record by record (identical, not merely equal). With
        // `keepMarks`, what was reached for writing so far still counts as changed: a reference
        // taken before an edit's step began may still be written through.
        void capturedAs(const std::vector<Record>& records, bool keepMarks);
        // The record the one at `index` is known to be identical to; null when it may have changed.
        const Record* known(size_t index) const;

    private:
        void note(size_t index, ItemChange change);

        JsonList m_list;
        std::vector<Record> m_known;
        std::set<size_t> m_touched;
        // The record of a category changed by item edits only: open for more edits until it is
        // handed out, after which the next edit makes a new record from it.
        struct Noted {
            std::shared_ptr<CategoryRecord> open;
            Record record;
        };
        mutable std::map<size_t, Noted> m_noted;
        bool m_whole = true;
    };

    // The tracked list of the current mode, for item edits.
    TrackedList& currentTracked() { return m_mode == AtelierMode::materials ? m_categories : m_workFolders; }

    StorageService& m_storage;
    bool m_savePending = false;
    std::chrono::milliseconds m_dispatchLimit{5000};

    AtelierMode m_mode = AtelierMode::materials;
    QString m_currentCartridgeId = QStringLiteral("A");
    bool m_isSaving = false;
    Json m_initialWorks = Json::object();
    bool m_isSending = false;
    TrackedList m_categories;
    // Built-in records kept out of view while the default data is off; saved back with the rest.
    library::Hidden m_hiddenCategories;
    library::Hidden m_hiddenFolders;
    std::optional<int> m_selectedCategoryIndex = 0;
    std::set<int> m_selectedMaterialIndices;
    TrackedList m_workFolders;
    std::optional<int> m_selectedFolderIndex = 0;
    std::set<int> m_selectedWorkIndices;
    JsonList m_toyBox;
    JsonList m_chimeraHistory;
    QStringList m_studioHistory;
    QStringList m_studioFavorites;
    Slots m_studioSlots;
    AtelierUndo* m_undo = nullptr;
    // The stored text of the categories or the folders: each container the save finds unchanged
    // (a record of the undo state it started from) is written from the text kept with that record,
    // and one changed by item edits from the text of the record it was made from, with those edits
    // written in; only the other containers are written afresh.
    struct WrittenCategory {
        CategoryRecord::Ptr record;
        CategoryText text;
    };
    using KeptTexts = std::unordered_map<const CategoryRecord*, WrittenCategory>;
    static QByteArray _listText(const TrackedList& list, const library::Hidden& hidden,
                                const std::vector<CategoryRecord::Ptr>& records, KeptTexts& kept);
    static CategoryText keptText(KeptTexts& texts, const CategoryRecord::Ptr& record, const Json& live);
    KeptTexts m_categoryTexts;
    KeptTexts m_folderTexts;
    std::unique_ptr<StoredFormCheck> m_formCheck;
    Records m_toCheck;
    quint64 m_loads = 0;
    // The materials' text parsed on a worker for initInBackground().
    struct Prefetch;
    std::shared_ptr<Prefetch> m_prefetch;
    // The worker's parse of `text` (false when it parsed none, or other bytes), waiting for it.
    bool takePrefetched(const QByteArray& text, std::optional<JsonList>& list,
                        std::vector<std::pair<size_t, size_t>>& spans);

public:
    ~AtelierController() override;
};
