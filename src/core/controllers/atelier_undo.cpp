/*
 * Records atelier edits as undoable steps by storing whole states from before and after each edit.
 * An AtelierStep opened around an edit captures the state at the outermost level only. When it
 * leaves scope it captures again and, if any part differs, pushes an AtelierCommand onto the
 * QUndoStack. Captures share unchanged containers and whole lists with the previous state through
 * shared pointers, so equal parts usually compare by pointer alone. Undo and redo first check that
 * the parts any recorded step changed still match m_current, and drop every step when they do not;
 * a restore then writes back only the parts the command's step changed.
 */
#include "core/controllers/atelier_undo.h"

#include "core/controllers/atelier_controller.h"
#include "core/services/storage_keys.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

namespace {

// The containers of `live`, each shared with `reference` where it is unchanged: the record `known`
// gives without comparing (the same record, or one made from it by item edits), else one found by
// value. A container that moved by one place (an insertion, a deletion or a move before it) is
// found too. Shared only when identical, so that a record's text is the text of the container it
// stands for.
std::vector<CategoryRecord::Ptr> captureContainers(const std::vector<Json>& live,
                                                   const std::vector<CategoryRecord::Ptr>& reference,
                                                   const std::function<const CategoryRecord::Ptr*(size_t)>& known)
{
    std::vector<CategoryRecord::Ptr> out;
    out.reserve(live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        // A record the list vouches for is reused without any comparison; only the others are
        // compared by value.
        if (const CategoryRecord::Ptr* k = known(i)) {
            out.push_back(*k);
            continue;
        }
        CategoryRecord::Ptr match;
        // Tried in order i, i+1, i-1; for i == 0, i - 1 wraps to the largest size_t and fails the
        // bound check, so only 0 and 1 are tried.
        for (const size_t at : {i, i + 1, i - 1})
            if (at < reference.size() && json::identical(reference[at]->value(), live[i])) {
                match = reference[at];
                break;
            }
        // With no match, a fresh record is copied from the live container, and later compares
        // unequal to the old one by pointer.
        out.push_back(match ? match : std::make_shared<const CategoryRecord>(live[i]));
    }
    return out;
}

template <typename T> std::shared_ptr<const T> captureWhole(const T& live, const std::shared_ptr<const T>& reference)
{
    // Reusing the reference pointer when the value is equal lets the next comparison with it
    // succeed on the pointer alone.
    return reference && *reference == live ? reference : std::make_shared<const T>(live);
}

bool sameContainers(const std::vector<CategoryRecord::Ptr>& a, const std::vector<CategoryRecord::Ptr>& b)
{
    // A record made by adding or removing items differs from the one it was made from: known
    // without building either value.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        // Pointer equality first; values are compared only when neither record knows it differs
        // from the other.
        return x == y || (!x->knownToDiffer(y) && !y->knownToDiffer(x) && x->value() == y->value());
    });
}

template <typename T> bool sameWhole(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b)
{
    // Two null pointers count as the same; one null and one set count as different.
    return a == b || (a && b && *a == *b);
}

class AtelierCommand final : public QUndoCommand {
public:
    AtelierCommand(AtelierUndo& undo, const QString& text, AtelierState before, AtelierState after)
        : QUndoCommand(text)
        , m_undo(undo)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_parts(m_before.differences(m_after))
    {
    }
    int parts() const { return m_parts; }
    const AtelierState& before() const { return m_before; }
    const AtelierState& after() const { return m_after; }
    // Restores only the parts this step changed, so parts edited by others since are left as they
    // are.
    void undo() override { m_undo.restore(m_before, m_parts); }
    void redo() override
    {
        // QUndoStack::push calls redo once, after the edit was already made, so that first call
        // does nothing and only later redos restore the after-state.
        if (!std::exchange(m_pushed, true))
            return;
        m_undo.restore(m_after, m_parts);
    }

private:
    AtelierUndo& m_undo;
    AtelierState m_before;
    AtelierState m_after;
    // Bitmask of AtelierState::Part values; never zero, since the step's destructor pushes no
    // command without differences.
    int m_parts;
    bool m_pushed = false;
};

} // namespace

int AtelierState::differences(const AtelierState& other) const
{
    // Example: a step that added a toy box entry and also changed the favorites yields ToyBox |
    // Favorites = 2 | 8 = 10.
    int parts = 0;
    if (!sameContainers(categories, other.categories) || !sameContainers(folders, other.folders) ||
        !sameWhole(hiddenCategories, other.hiddenCategories) || !sameWhole(hiddenFolders, other.hiddenFolders))
        parts |= Library;
    if (!sameWhole(toyBox, other.toyBox))
        parts |= ToyBox;
    if (!sameWhole(chimeraHistory, other.chimeraHistory))
        parts |= Chimera;
    if (favorites != other.favorites)
        parts |= Favorites;
    return parts;
}

AtelierUndo::AtelierUndo(AtelierController& controller)
    : UndoHistory(&controller)
    , m_controller(controller)
{
}

void AtelierUndo::clear()
{
    // Forgetting the recorded state and parts means the next step captures against an empty
    // reference and copies everything.
    m_stack->clear();
    m_current = {};
    m_parts = 0;
}

const AtelierState* AtelierUndo::undoTarget() const
{
    // The command just below the stack index is the one an undo reverts; its before-state is what
    // gets restored.
    return m_stack->canUndo() ? &static_cast<const AtelierCommand*>(m_stack->command(m_stack->index() - 1))->before()
                              : nullptr;
}

const AtelierState* AtelierUndo::redoTarget() const
{
    // The command at the stack index is the next to redo; its after-state is what gets restored.
    return m_stack->canRedo() ? &static_cast<const AtelierCommand*>(m_stack->command(m_stack->index()))->after()
                              : nullptr;
}

bool AtelierUndo::isCurrent() const
{
    // Only parts some recorded step changed are checked: with m_parts == ToyBox, an unrecorded
    // change to the favorites still counts as current.
    return (capture(m_current).differences(m_current) & m_parts) == 0;
}

bool AtelierUndo::undo()
{
    if (!m_stack->canUndo())
        return false;
    // Restoring over an edit the stack never saw would lose that edit, so the whole stack is
    // dropped instead.
    if (!isCurrent()) {
        clear();
        return false;
    }
    m_stack->undo();
    return true;
}

bool AtelierUndo::redo()
{
    if (!m_stack->canRedo())
        return false;
    if (!isCurrent()) {
        clear();
        return false;
    }
    m_stack->redo();
    return true;
}

void AtelierUndo::partsReplaced(int parts)
{
    // Parts that no recorded step touched cannot make the stack stale.
    if ((parts & m_parts) && !isCurrent())
        clear();
}

void AtelierUndo::adopt(const std::optional<Records>& categories, const std::optional<Records>& folders)
{
    // While a recorded step changed the library, m_current must keep the library that step left,
    // or isCurrent would compare against the loaded records instead.
    if (m_parts & AtelierState::Library)
        return;
    if (categories) {
        m_current.categories = *categories;
        // keepMarks false: the list takes these records as its captured ones from now on.
        m_controller.m_categories.capturedAs(*categories, false);
    }
    if (folders) {
        m_current.folders = *folders;
        m_controller.m_workFolders.capturedAs(*folders, false);
    }
}

AtelierState AtelierUndo::capture(const AtelierState& reference) const
{
    const AtelierController& c = m_controller;
    AtelierState state;
    state.categories = captureContainers(c.m_categories.all(), reference.categories,
                                         [&c](size_t i) { return c.m_categories.known(i); });
    state.folders = captureContainers(c.m_workFolders.all(), reference.folders,
                                      [&c](size_t i) { return c.m_workFolders.known(i); });
    state.hiddenCategories = captureWhole(c.m_hiddenCategories, reference.hiddenCategories);
    state.hiddenFolders = captureWhole(c.m_hiddenFolders, reference.hiddenFolders);
    state.toyBox = captureWhole(c.m_toyBox, reference.toyBox);
    state.chimeraHistory = captureWhole(c.m_chimeraHistory, reference.chimeraHistory);
    // Favorites are a plain QStringList copy, compared by value in differences.
    state.favorites = c.m_studioFavorites;
    return state;
}

void AtelierUndo::captured(const AtelierState& state, bool keepMarks)
{
    m_controller.m_categories.capturedAs(state.categories, keepMarks);
    m_controller.m_workFolders.capturedAs(state.folders, keepMarks);
}

template <typename List> void AtelierUndo::restoreList(List& list, const std::vector<CategoryRecord::Ptr>& records)
{
    // Containers held as they are in `records` are kept; only the others are copied from them.
    std::unordered_map<const CategoryRecord*, size_t> held;
    // Containers the list still holds exactly as a recorded record, keyed by that record's
    // address.
    for (size_t i = 0; i < list.all().size(); ++i)
        if (const CategoryRecord::Ptr* known = list.known(i))
            held.emplace(known->get(), i);
    // The old containers are moved out so the held ones can be moved back rather than copied.
    AtelierController::JsonList old = std::move(list.edit());
    AtelierController::JsonList containers;
    containers.reserve(records.size());
    for (const CategoryRecord::Ptr& record : records) {
        const auto it = held.find(record.get());
        if (it != held.end()) {
            containers.push_back(std::move(old[it->second]));
            // Erased so that a record appearing twice in `records` moves its container only once;
            // the second one is built from the record's value.
            held.erase(it);
        } else {
            containers.push_back(record->value());
        }
    }
    list.edit() = std::move(containers);
    // The list now holds exactly `records`, so the next capture can take them without copying or
    // comparing.
    list.capturedAs(records, false);
}

void AtelierUndo::restore(const AtelierState& state, int parts)
{
    AtelierController& c = m_controller;
    if (parts & AtelierState::Library) {
        restoreList(c.m_categories, state.categories);
        restoreList(c.m_workFolders, state.folders);
        // Dereferenced without a check: states come from capture, and captureWhole always returns
        // a non-null pointer.
        c.m_hiddenCategories = *state.hiddenCategories;
        c.m_hiddenFolders = *state.hiddenFolders;
        m_current.categories = state.categories;
        m_current.folders = state.folders;
        m_current.hiddenCategories = state.hiddenCategories;
        m_current.hiddenFolders = state.hiddenFolders;
        // The item selection belonged to the lists that were replaced.
        auto keep = [](std::optional<int>& index, size_t size) {
            // Example: index 5 with 3 categories becomes 0; index 1 with 3 is kept; with no
            // categories the selection is cleared.
            if (size == 0)
                index.reset();
            else if (!index || *index < 0 || *index >= int(size))
                index = 0;
        };
        keep(c.m_selectedCategoryIndex, c.m_categories.all().size());
        keep(c.m_selectedFolderIndex, c.m_workFolders.all().size());
        c.m_selectedMaterialIndices.clear();
        c.m_selectedWorkIndices.clear();
    }
    if (parts & AtelierState::ToyBox) {
        c.m_toyBox = *state.toyBox;
        m_current.toyBox = state.toyBox;
    }
    if (parts & AtelierState::Chimera) {
        c.m_chimeraHistory = *state.chimeraHistory;
        m_current.chimeraHistory = state.chimeraHistory;
    }
    if (parts & AtelierState::Favorites) {
        c.m_studioFavorites = state.favorites;
        m_current.favorites = state.favorites;
        // Favorites are written to storage here directly; the other parts reach storage through
        // saveAll below.
        const StorageService::WriterScope writer(c.m_storage, &c);
        c.m_storage.setStringList(StorageKeys::name(StorageKeys::studioFavorites), c.m_studioFavorites);
    }
    // The save tells the screens; a change of the favorites alone is told here.
    if (parts & (AtelierState::Library | AtelierState::ToyBox | AtelierState::Chimera))
        c.saveAll();
    else
        emit c.changed();
}

AtelierStep::AtelierStep(AtelierController& controller, const QString& text, Kind kind, const QString& notice)
    : m_undo(controller.atelierUndo())
    , m_text(text)
    , m_kind(kind)
    , m_notice(notice)
    , m_outermost(m_undo.m_depth++ == 0)
{
    // Nested steps record nothing of their own: only the outermost captures, so a compound edit
    // becomes a single undo step.
    if (m_outermost) {
        // Captured against m_current so unchanged containers and lists share its records;
        // keepMarks true keeps the write marks already set.
        m_before = m_undo.capture(m_undo.m_current);
        m_undo.captured(m_before, true);
        // Points at this step's own m_before, which reference() returns while the edit runs;
        // copying is deleted, and the destructor clears the pointer before m_before is moved out.
        m_undo.m_open = &m_before;
    }
}

AtelierStep::~AtelierStep()
{
    --m_undo.m_depth;
    if (!m_outermost)
        return;
    m_undo.m_open = nullptr;
    // Captured against m_before so untouched records are shared and differences finds them equal
    // by pointer.
    AtelierState after = m_undo.capture(m_before);
    m_undo.captured(after, false);
    // An edit that changed nothing pushes no command and leaves m_current as it was.
    if (m_before.differences(after) == 0)
        return;
    m_undo.m_current = after;
    auto* command = new AtelierCommand(m_undo, m_text, std::move(m_before), std::move(after));
    // Accumulates the parts of every pushed step, which isCurrent and partsReplaced check.
    m_undo.m_parts |= command->parts();
    m_undo.m_stack->push(command);
    // The notice is raised only for destructive steps that actually changed something.
    if (m_kind == Destructive)
        emit m_undo.destructiveStepRecorded(m_notice);
}
