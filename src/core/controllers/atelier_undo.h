#pragma once

#include "core/controllers/atelier_category.h"
#include "core/controllers/library_rules.h"
#include "core/controllers/undo_history.h"
#include "core/models/json.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class AtelierController;

// What the atelier of a cartridge holds at one moment. Each category or folder is shared with the
// states before and after it while it does not change; one changed by item edits is kept as the
// record before with those edits (CategoryRecord).
struct AtelierState {
    using Records = std::shared_ptr<const std::vector<Json>>;
    std::vector<CategoryRecord::Ptr> categories;
    std::vector<CategoryRecord::Ptr> folders;
    std::shared_ptr<const library::Hidden> hiddenCategories;
    std::shared_ptr<const library::Hidden> hiddenFolders;
    Records toyBox;
    Records chimeraHistory;
    QStringList favorites;

    // The parts a step may change; an undo touches only those its step changed.
    enum Part { Library = 1, ToyBox = 2, Chimera = 4, Favorites = 8 };
    // The parts in which this state and `other` differ.
    int differences(const AtelierState& other) const;
};

// The undo stack of the atelier of the current cartridge: whole before/after states, recorded by
// an AtelierStep around each edit.
class AtelierUndo final : public UndoHistory {
    Q_OBJECT
public:
    explicit AtelierUndo(AtelierController& controller);

    // The state an undo or a redo would restore; nothing when there is no such step.
    const AtelierState* undoTarget() const;
    const AtelierState* redoTarget() const;
    // False, with every step dropped, when the atelier is no longer what the stack recorded.
    bool undo();
    bool redo();
    void clear();
    // Another writer replaced these parts: the steps that changed them are stale once they differ.
    void partsReplaced(int parts);
    // The library was just read into these records (nothing for a list that could not be): they
    // become the recorded state, so that the first edit after a load copies and compares nothing.
    // Left alone while a step that changed the library is on the stack.
    using Records = std::vector<CategoryRecord::Ptr>;
    void adopt(const std::optional<Records>& categories, const std::optional<Records>& folders);

    AtelierState capture(const AtelierState& reference) const;
    // The state the edit under way started from, or the last recorded one between edits. It may
    // differ from the atelier (an edit not recorded); its records never change.
    const AtelierState& reference() const { return m_open ? *m_open : m_current; }
    void restore(const AtelierState& state, int parts);

private:
    friend class AtelierStep;
    bool isCurrent() const;
    // The atelier's categories are now `state`'s, record by record: the next capture compares
    // only those reached for writing since (and, with `keepMarks`, before).
    void captured(const AtelierState& state, bool keepMarks);
    // The list now holds `records`, keeping the containers it already holds as they are there.
    template <typename List> static void restoreList(List& list, const std::vector<CategoryRecord::Ptr>& records);

    AtelierController& m_controller;
    AtelierState m_current;
    // The state the outermost step under way captured before its edit.
    const AtelierState* m_open = nullptr;
    int m_parts = 0;
    int m_depth = 0;
};

// Records one atelier edit, pushed when it goes out of scope if anything changed.
class AtelierStep final {
public:
    enum Kind { Ordinary, Destructive };

    AtelierStep(AtelierController& controller, const QString& text, Kind kind = Ordinary,
                const QString& notice = QString());
    ~AtelierStep();
    AtelierStep(const AtelierStep&) = delete;
    AtelierStep& operator=(const AtelierStep&) = delete;

private:
    AtelierUndo& m_undo;
    QString m_text;
    Kind m_kind;
    QString m_notice;
    bool m_outermost;
    AtelierState m_before;
};
