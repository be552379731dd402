// Edits a store through the real controllers until it is killed, and checks a store left behind.
//
//   crash_driver run <store> <seed> <count>   random edits; prints "doing ..." before and "saved ..."
//                                              after each save, flushed, so a killer knows what returned
//   crash_driver check <store> <log>           integrity of the file, then every saved change is present
#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_undo.h"
#include "core/controllers/canvas_undo.h"
#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_service.h"
#include "core/utils/material_import.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <random>

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// "saved" only when the save reached the file; a save kept in memory only is not a promise.
void saidSaved(const StorageService& store, const QString& what)
{
    say((store.isSaved() ? QStringLiteral("saved ") : QStringLiteral("unsaved ")) + what);
}

QSet<QString> canvasSpells(const PuzzleController& puzzle)
{
    QSet<QString> spells;
    for (const PiecePtr& p : puzzle.pieces())
        spells.insert(p->spell);
    return spells;
}

QSet<QString> categoryNames(const AtelierController& atelier)
{
    QSet<QString> names;
    for (const Json& c : atelier.categories())
        if (const Json* name = json::find(c, "name"); name && name->is_string())
            names.insert(QString::fromStdString(name->get<std::string>()));
    return names;
}

QSet<QString> spellsOf(const CanvasState& state)
{
    QSet<QString> spells;
    for (const CanvasState::Entry& e : state.pieces)
        spells.insert(e.value->spell);
    return spells;
}

QSet<QString> namesOf(const AtelierState& state)
{
    QSet<QString> names;
    for (const CategoryRecord::Ptr& c : state.categories)
        if (const Json* name = json::find(c->value(), "name"); name && name->is_string())
            names.insert(QString::fromStdString(name->get<std::string>()));
    return names;
}

// Undoes or redoes one step, logging each piece or category it brings back or takes away as an
// add or a delete of its own, so that the check holds the store to what the undo returned.
template <typename Undo>
void undoOrRedo(Undo& undo, bool redo, const QSet<QString>& now, const QString& kind,
                const std::function<QSet<QString>(const Undo&)>& target, const StorageService& store,
                const std::function<void()>& settle)
{
    if (redo ? !undo.canRedo() : !undo.canUndo())
        return;
    const QSet<QString> then = target(undo);
    const QSet<QString> added = then - now;
    const QSet<QString> gone = now - then;
    for (const QString& s : added)
        say(QStringLiteral("doing ") + kind + QStringLiteral(" add ") + s);
    for (const QString& s : gone)
        say(QStringLiteral("doing ") + kind + QStringLiteral(" del ") + s);
    if (!(redo ? undo.redo() : undo.undo()))
        return;
    settle();
    for (const QString& s : added)
        saidSaved(store, kind + QStringLiteral(" add ") + s);
    for (const QString& s : gone)
        saidSaved(store, kind + QStringLiteral(" del ") + s);
}

int runEdits(const QString& path, quint64 seed, int count)
{
    StorageService store;
    QString error;
    if (!store.init(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    // Every save of the library goes through the store's writer thread, as a large library's does,
    // so that kills also land while a commit is queued or under way.
    store.setBackgroundBytesForTesting(0);
    PuzzleController puzzle(store);
    AtelierController atelier(store);
    puzzle.initApp();
    atelier.init();
    atelier.setMode(AtelierMode::materials);
    std::mt19937_64 random(seed);
    // Half the time the driver waits for the writer before saying whether a save returned; otherwise
    // it says "unsaved" while the commit is still under way, which promises nothing.
    auto settleSometimes = [&] {
        if (random() % 2 == 0)
            store.waitForWrites();
    };

    for (int n = 0; n < count; ++n) {
        const QString token = QStringLiteral("t%1_%2").arg(seed).arg(n);
        const int pieces = int(puzzle.pieces().size());
        switch (random() % 7) {
        case 0:
            if (pieces > 40)
                break;
            say(QStringLiteral("doing canvas add ") + token);
            puzzle.addTag(makePiece({token, QStringLiteral("断片"), token, 0xFF336699u, false, 1, QStringLiteral("A"),
                                     Clock::LocalTime::now()}));
            saidSaved(store, QStringLiteral("canvas add ") + token);
            break;
        case 1: {
            if (pieces == 0)
                break;
            const int at = int(random() % quint64(pieces));
            const QString spell = puzzle.pieces()[at]->spell;
            say(QStringLiteral("doing canvas del ") + spell);
            puzzle.deleteTag(at);
            saidSaved(store, QStringLiteral("canvas del ") + spell);
            break;
        }
        case 2:
            if (atelier.categories().size() > 40)
                break;
            say(QStringLiteral("doing category add ") + token);
            atelier.addCategoryData(Json{{"name", token.toStdString()}});
            settleSometimes();
            saidSaved(store, QStringLiteral("category add ") + token);
            break;
        case 3: {
            // Only the categories this program added: the built-in ones are protected.
            std::vector<int> own;
            for (int i = 0; i < int(atelier.categories().size()); ++i)
                if (const Json* d = json::find(atelier.categories()[size_t(i)], "isDefault"); !d || *d != true)
                    own.push_back(i);
            if (own.empty())
                break;
            const int at = own[random() % own.size()];
            const QString name = json::qs(json::stringOr(atelier.categories()[size_t(at)], "name"));
            say(QStringLiteral("doing category del ") + name);
            atelier.deleteCategory(at);
            settleSometimes();
            saidSaved(store, QStringLiteral("category del ") + name);
            break;
        }
        case 4: {
            // The prompt lab's import: a new category with its rows, in one save.
            if (atelier.categories().size() > 40)
                break;
            std::vector<MaterialImport::Row> rows;
            for (int i = 0; i < 30; ++i)
                rows.push_back({QStringLiteral("行%1").arg(i), token + QStringLiteral("_%1").arg(i), QString()});
            say(QStringLiteral("doing category add ") + token);
            atelier.importMaterials(rows, {-1, token, 0xFF9E9E9Eu});
            settleSometimes();
            saidSaved(store, QStringLiteral("category add ") + token);
            break;
        }
        case 5: {
            const bool redo = random() % 3 == 0;
            undoOrRedo<CanvasUndo>(
                puzzle.canvasUndo(), redo, canvasSpells(puzzle), QStringLiteral("canvas"),
                [redo](const CanvasUndo& u) { return spellsOf(*(redo ? u.redoTarget() : u.undoTarget())); }, store,
                [] {});
            break;
        }
        case 6: {
            const bool redo = random() % 3 == 0;
            undoOrRedo<AtelierUndo>(
                atelier.atelierUndo(), redo, categoryNames(atelier), QStringLiteral("category"),
                [redo](const AtelierUndo& u) { return namesOf(*(redo ? u.redoTarget() : u.undoTarget())); }, store,
                settleSometimes);
            break;
        }
        }
    }
    return 0;
}

int check(const QString& path, const QString& logPath)
{
    // Killed before the store was created (a slow start, as under the sanitizers): there is
    // nothing to check, provided no save had returned.
    if (!QFile::exists(path)) {
        QFile log(logPath);
        if (log.open(QIODevice::ReadOnly) && !log.readAll().contains("saved "))
            return 0;
        std::fprintf(stderr, "%s is missing after saves returned\n", qPrintable(path));
        return 1;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        sqlite3_close(db);
        return 1;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    QString integrity;
    while (sqlite3_step(statement) == SQLITE_ROW)
        integrity += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (integrity != QLatin1String("ok")) {
        std::fprintf(stderr, "integrity_check: %s\n", qPrintable(integrity));
        return 1;
    }

    // What the log says: the state after every save that returned. The change that was under way
    // when the process died may or may not have reached the store.
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(logPath));
        return 1;
    }
    QHash<QString, bool> canvas;
    QHash<QString, bool> categories;
    QSet<QString> uncertain;
    for (const QByteArray& raw : log.readAll().split('\n')) {
        const QStringList words = QString::fromUtf8(raw).split(QLatin1Char(' '));
        if (words.size() != 4)
            continue;
        auto& target = words[1] == QLatin1String("canvas") ? canvas : categories;
        if (words[0] == QLatin1String("doing")) {
            uncertain.insert(words[3]);
        } else if (words[0] == QLatin1String("saved")) {
            uncertain.remove(words[3]);
            target[words[3]] = words[2] == QLatin1String("add");
        }
    }

    StorageService store;
    QString error;
    if (!store.init(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    PuzzleController puzzle(store);
    AtelierController atelier(store);
    puzzle.initApp();
    atelier.init();
    const QSet<QString> spells = canvasSpells(puzzle);
    const QSet<QString> names = categoryNames(atelier);
    int failures = 0;
    auto verify = [&](const QHash<QString, bool>& expected, const QSet<QString>& actual, const char* what) {
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (uncertain.contains(it.key()) || actual.contains(it.key()) == it.value())
                continue;
            std::fprintf(stderr, "%s %s should be %s\n", what, qPrintable(it.key()), it.value() ? "present" : "gone");
            ++failures;
        }
    };
    verify(canvas, spells, "canvas piece");
    verify(categories, names, "category");
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("run"))
        return runEdits(args[2], args[3].toULongLong(), args[4].toInt());
    if (args.size() == 4 && args[1] == QLatin1String("check"))
        return check(args[2], args[3]);
    std::fprintf(stderr, "usage: crash_driver run <store> <seed> <count> | check <store> <log>\n");
    return 2;
}
