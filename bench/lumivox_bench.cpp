// Benchmarks at scale. Every figure is the median of repetitions and is printed at the end with
// its ratio to the budget. Run through scripts/bench.sh.
#include "fixtures.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_undo.h"
#include "core/controllers/canvas_undo.h"
#include "core/controllers/puzzle_controller.h"
#include "core/data/prompt_library.h"
#include "core/services/storage_service.h"
#include "core/utils/material_import.h"
#include "desktop/style/app_style.h"
#include "desktop/atelier/atelier_view_desktop.h"
#include "desktop/canvas/canvas_sidebar.h"
#include "desktop/canvas/piece_canvas.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/canvas/tag_board.h"
#include "desktop/lab/import_preview_model.h"
#include "desktop/lab/prompt_lab_screen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kRepetitions = 9;

StorageService& store()
{
    return StorageService::instance();
}

void setBudget(benchmark::State& state, double ms)
{
    state.counters["budget_ms"] = ms;
}

// The libraries the figures are taken over.
enum Library : int {
    items10000,  // 10,000 items, all in the first category
    items20000,  // the first category's 10,000 and another 10,000 over the other 49
    items100000, // 100,000 items, 50,000 of them in the first category
};

void writeLibrary(Library library)
{
    switch (library) {
    case items10000:
        fixtures::writeAll(store(), 0);
        break;
    case items20000:
        fixtures::writeAll(store());
        break;
    case items100000:
        fixtures::writeScale(store());
        break;
    }
}

// Where the timed thread's wall-clock time goes, from the scheduler's own accounts
// (/proc/thread-self/schedstat): on a processor, runnable but waiting for one, and the rest, asleep
// (on a lock, a condition or the disk). Sums over the timed parts of a row.
struct ThreadTimes {
    double runningNs = 0;
    double queuedNs = 0;
    double wallNs = 0;
    static ThreadTimes now()
    {
        ThreadTimes t;
        if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
            unsigned long long running = 0;
            unsigned long long queued = 0;
            if (std::fscanf(f, "%llu %llu", &running, &queued) == 2) {
                t.runningNs = double(running);
                t.queuedNs = double(queued);
            }
            std::fclose(f);
        }
        t.wallNs = double(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        return t;
    }
};

struct TimedParts {
    ThreadTimes total;
    ThreadTimes started;
    void start() { started = ThreadTimes::now(); }
    void stop()
    {
        const ThreadTimes t = ThreadTimes::now();
        total.runningNs += t.runningNs - started.runningNs;
        total.queuedNs += t.queuedNs - started.queuedNs;
        total.wallNs += t.wallNs - started.wallNs;
    }
    // Per iteration, in milliseconds: the time queued for a processor and the time asleep.
    void report(benchmark::State& state) const
    {
        const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1)) * 1e6;
        state.counters["queued_ms"] = total.queuedNs / n;
        state.counters["asleep_ms"] = (total.wallNs - total.runningNs - total.queuedNs) / n;
    }
};

int itemCount(const Json& categories)
{
    int items = 0;
    for (const Json& category : categories)
        if (const Json* list = json::find(category, "items"))
            items += int(list->size());
    return items;
}

// ---- store ----

void BM_StoreSetString100KB(benchmark::State& state)
{
    const QString a(100 * 1024, QLatin1Char('a'));
    const QString b(100 * 1024, QLatin1Char('b'));
    bool flip = false;
    for (auto _ : state) {
        store().setString(QStringLiteral("bench_big"), (flip = !flip) ? a : b);
    }
    setBudget(state, 1);
}

void BM_StoreFiveKeyTransaction(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        ++n;
        StorageService::Transaction tx(store());
        for (int k = 0; k < 5; ++k)
            store().setString(QStringLiteral("bench_key_%1").arg(k), QStringLiteral("value %1 %2").arg(k).arg(n));
    }
    setBudget(state, 1);
}

// ---- canvas controller, alone or through the canvas screen ----

// A controller over the fixtures, with the canvas screen when `withScreen`.
struct CanvasSetup {
    explicit CanvasSetup(bool withScreen, Library library = items20000)
    {
        writeLibrary(library);
        controller = std::make_unique<PuzzleController>(store());
        controller->initApp();
        controller->updateGachaCount(15);
        // As in use, the idle time after a load builds what drops and expansions look spells up in;
        // the first edit right after a load, before any idle time, builds it itself.
        while (!controller->isLookupBuilt())
            QApplication::processEvents();
        if (withScreen) {
            view = std::make_unique<PuzzleViewDesktop>(*controller);
            view->resize(1290, 1400);
            view->show();
            QApplication::processEvents();
        }
    }
    ~CanvasSetup()
    {
        view.reset();
        controller.reset();
    }

    // Back to the 1,000-piece canvas.
    void reloadCanvas()
    {
        store().setStringListText(QStringLiteral("A_current_canvas"), fixtures::canvasText());
        controller->_loadAllData();
    }
    void select(int from, int count)
    {
        for (int i = from; i < from + count; ++i)
            controller->toggleSelection(controller->pieces()[i]->id);
    }
    // Paints what the untimed set-up changed, so that the timed repaint holds only the operation's.
    void settle()
    {
        QApplication::processEvents();
        if (view)
            view->repaint();
    }
    // The screen has updated synchronously on `changed`; paint the canvas once.
    void repaint()
    {
        if (view)
            view->canvas()->repaint();
    }

    std::unique_ptr<PuzzleController> controller;
    std::unique_ptr<PuzzleViewDesktop> view;
};

double canvasBudget(bool withScreen)
{
    return withScreen ? 8 : 1;
}

void BM_AddTag(benchmark::State& state)
{
    CanvasSetup s(state.range(0));
    int n = 0;
    for (auto _ : state) {
        s.controller->addTag(makePiece({QStringLiteral("bench_new_%1").arg(n), QStringLiteral("新しい"),
                                        QStringLiteral("never seen spell %1").arg(n), 0xFF2196F3u, false, 0,
                                        QStringLiteral("A"), Clock::LocalTime::now()}));
        s.repaint();
        state.PauseTiming();
        ++n;
        s.controller->toyBox().clear();
        s.controller->deleteTag(int(s.controller->pieces().size()) - 1);
        s.settle();
        state.ResumeTiming();
    }
    setBudget(state, canvasBudget(state.range(0)));
}

void BM_HandleMultiReorder100(benchmark::State& state)
{
    CanvasSetup s(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        s.select(100, 100);
        const QString dragged = s.controller->pieces()[150]->id;
        const QString target = s.controller->pieces()[900]->id;
        s.settle();
        state.ResumeTiming();
        s.controller->handleMultiReorder(target, dragged);
        s.repaint();
    }
    setBudget(state, canvasBudget(state.range(0)));
}

void BM_RollGacha15(benchmark::State& state)
{
    CanvasSetup s(state.range(0), Library(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        s.reloadCanvas();
        s.settle();
        state.ResumeTiming();
        s.controller->rollGacha();
        s.repaint();
    }
    state.counters["items"] = itemCount(s.controller->categories());
    setBudget(state, canvasBudget(state.range(0)));
}

void BM_ToggleLock(benchmark::State& state)
{
    CanvasSetup s(state.range(0));
    for (auto _ : state) {
        s.controller->toggleLock(s.controller->pieces()[500]);
        s.repaint();
    }
    setBudget(state, canvasBudget(state.range(0)));
}

void BM_BatchDelete100(benchmark::State& state)
{
    CanvasSetup s(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        s.reloadCanvas();
        s.select(300, 100);
        s.settle();
        state.ResumeTiming();
        s.controller->_handleBatchDelete();
        s.repaint();
    }
    setBudget(state, canvasBudget(state.range(0)));
}

void BM_ExpandWorkWithCapture50(benchmark::State& state)
{
    CanvasSetup s(state.range(0));
    const Json work = fixtures::bigWork();
    for (auto _ : state) {
        state.PauseTiming();
        s.reloadCanvas();
        s.controller->toyBox().clear();
        s.settle();
        state.ResumeTiming();
        s.controller->expandWorkWithCapture(work);
        s.repaint();
    }
    setBudget(state, canvasBudget(state.range(0)));
}

// Undo and redo of a roll over the 1,000-piece canvas: every unlocked piece goes or comes back.
void BM_UndoRoll(benchmark::State& state)
{
    CanvasSetup s(state.range(0));
    s.controller->rollGacha();
    CanvasUndo& undo = s.controller->canvasUndo();
    for (auto _ : state) {
        state.PauseTiming();
        if (!undo.canUndo())
            undo.redo();
        s.settle();
        state.ResumeTiming();
        undo.undo();
        s.repaint();
    }
    if (s.controller->pieces().size() != fixtures::kCanvasPieces)
        state.SkipWithError("the roll was not undone");
    setBudget(state, canvasBudget(state.range(0)));
}

void BM_RedoRoll(benchmark::State& state)
{
    CanvasSetup s(state.range(0));
    s.controller->rollGacha();
    CanvasUndo& undo = s.controller->canvasUndo();
    for (auto _ : state) {
        state.PauseTiming();
        if (!undo.canRedo())
            undo.undo();
        s.settle();
        state.ResumeTiming();
        undo.redo();
        s.repaint();
    }
    setBudget(state, canvasBudget(state.range(0)));
}

// Undo of a batch lock, made in place on 100 of the 1,000 pieces.
void BM_UndoBatchLock100(benchmark::State& state)
{
    CanvasSetup s(state.range(0));
    CanvasUndo& undo = s.controller->canvasUndo();
    for (auto _ : state) {
        state.PauseTiming();
        s.select(200, 100);
        s.controller->_handleBatchLock();
        s.settle();
        state.ResumeTiming();
        undo.undo();
        s.repaint();
    }
    setBudget(state, canvasBudget(state.range(0)));
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// The heap held over 10,000 edits of the 1,000-piece canvas (locks, moves, deletions and adds),
// sampled once the stack is full (after 1,000 edits) and at the end: with at most 200 steps that
// share unchanged pieces, the two stay level.
void BM_CanvasUndoMemory10000(benchmark::State& state)
{
    CanvasSetup s(false);
    std::size_t full = 0, last = 0;
    for (auto _ : state) {
        const std::size_t start = heapInUse();
        for (int i = 0; i < 10000; ++i) {
            const QList<PiecePtr>& pieces = s.controller->pieces();
            switch (i % 4) {
            case 0:
                s.controller->toggleLock(pieces[i % pieces.size()]);
                break;
            case 1:
                s.controller->moveToEnd(pieces[(i * 7) % pieces.size()]->id);
                break;
            case 2:
                s.controller->deleteTag(int(i % pieces.size()));
                break;
            default:
                s.controller->addTag(
                    makePiece({QStringLiteral("mem_%1").arg(i), QStringLiteral("新しい"), QStringLiteral("cat"),
                               0xFF2196F3u, false, 0, QStringLiteral("A"), Clock::LocalTime::now()}));
            }
            if (i == 999)
                full = heapInUse();
        }
        last = heapInUse();
        state.counters["heap_growth_first_1000_kb"] = double(full - start) / 1024;
        state.counters["heap_growth_next_9000_kb"] = (double(last) - double(full)) / 1024;
        state.counters["steps"] = s.controller->canvasUndo().count();
    }
}

// The same for the atelier: 10,000 item edits in a library of 50 categories of 20 items.
void BM_AtelierUndoMemory10000(benchmark::State& state)
{
    Json categories = Json::array();
    for (int c = 0; c < 50; ++c) {
        Json items = Json::array();
        for (int i = 0; i < 20; ++i)
            items.push_back(Json{{"l", "素材 " + std::to_string(i)}, {"v", "spell " + std::to_string(c * 20 + i)}});
        categories.push_back(Json{{"name", "cat " + std::to_string(c)}, {"items", items}});
    }
    store().setString(QStringLiteral("current_cartridge_id"), QStringLiteral("C"));
    store().setString(QStringLiteral("C_material_data"), json::dumpQ(categories));
    AtelierController atelier(store());
    atelier.init();
    std::size_t full = 0, last = 0;
    for (auto _ : state) {
        const std::size_t start = heapInUse();
        for (int i = 0; i < 10000; ++i) {
            atelier.selectCategory(i % 50);
            atelier.updateItem(i % 20, Json{{"v", "edited " + std::to_string(i)}});
            if (i == 999)
                full = heapInUse();
        }
        last = heapInUse();
        state.counters["heap_growth_first_1000_kb"] = double(full - start) / 1024;
        state.counters["heap_growth_next_9000_kb"] = (double(last) - double(full)) / 1024;
        state.counters["steps"] = atelier.atelierUndo().count();
    }
    store().setString(QStringLiteral("current_cartridge_id"), QStringLiteral("A"));
}

void BM_CheckIsKnownMiss(benchmark::State& state)
{
    CanvasSetup s(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.controller->_checkIsKnown(QStringLiteral("no such spell anywhere")));
    setBudget(state, 1);
}

// ---- atelier ----
// An atelier edit of one material with 10,000 or 100,000 items in the library and the canvas
// screen over 1,000 pieces: from the end of the atelier's save to the canvas sidebar, works tab,
// gacha pool and known spells following it, painted. The save itself is measured by atelier/saveAll;
// its commit, as in the application, is the store's writer thread's.
void BM_AtelierEditReachesSidebar(benchmark::State& state)
{
    CanvasSetup s(true, Library(state.range(0)));
    AtelierController atelier(store());
    atelier.init();
    // At 10,000 items only the first category holds any: an edit elsewhere would change nothing.
    atelier.selectCategory(Library(state.range(0)) == items10000 ? 0 : 1);
    const quint64 before = s.controller->libraryRevision();
    int n = 0;
    TimedParts parts;
    for (auto _ : state) {
        state.PauseTiming();
        s.settle();
        // The save is held in an open transaction, so that only what follows it is timed. It is a
        // background one, as the atelier's own: a library this large is committed by the store's
        // writer thread while the canvas follows the values in memory.
        auto transaction =
            std::make_unique<StorageService::Transaction>(store(), StorageService::Transaction::Background);
        const std::string spell = "edited spell " + std::to_string(++n);
        atelier.updateItem(0, Json{{"l", "編集 " + std::to_string(n)}, {"v", spell}});
        state.ResumeTiming();
        parts.start();
        transaction.reset();
        QApplication::sendPostedEvents();
        s.view->repaint();
        parts.stop();
    }
    parts.report(state);
    store().waitForWrites();
    if (!store().isSaved())
        state.SkipWithError("the store did not take the saves");
    if (s.controller->libraryRevision() == before)
        state.SkipWithError("the canvas did not follow the atelier's edit");
    state.counters["items"] = itemCount(s.controller->categories());
    setBudget(state, 8);
}

// Budgets of whole-library operations: 20 ms up to 20,000 items, in proportion beyond.
double wholeLibraryBudget(Library library)
{
    return library == items100000 ? 100 : 20;
}

void BM_AtelierSaveAll(benchmark::State& state)
{
    writeLibrary(Library(state.range(0)));
    AtelierController atelier(store());
    atelier.init();
    for (auto _ : state)
        atelier.saveAll();
    setBudget(state, wholeLibraryBudget(Library(state.range(0))));
}

void BM_AtelierLoadAllData(benchmark::State& state)
{
    writeLibrary(Library(state.range(0)));
    AtelierController atelier(store());
    // init() is _loadAllData() plus the change notice, with nobody listening.
    for (auto _ : state)
        atelier.init();
    setBudget(state, wholeLibraryBudget(Library(state.range(0))));
}

struct AtelierSetup {
    explicit AtelierSetup(Library library = items20000)
    {
        writeLibrary(library);
        controller = std::make_unique<AtelierController>(store());
        controller->init();
        view = std::make_unique<AtelierViewDesktop>(*controller);
        view->resize(1290, 1400);
        view->show();
        QApplication::processEvents();
        // The items of the open container (the first list view is the containers on the left).
        list = view->findChild<QListView*>(QStringLiteral("itemView"));
    }
    ~AtelierSetup()
    {
        view.reset();
        controller.reset();
    }
    void paint()
    {
        QApplication::sendPostedEvents();
        list->viewport()->repaint();
    }
    std::unique_ptr<AtelierController> controller;
    std::unique_ptr<AtelierViewDesktop> view;
    QListView* list = nullptr;
};

void BM_AtelierOpenBigCategory(benchmark::State& state)
{
    AtelierSetup s(Library(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.controller->selectCategory(1);
        s.paint();
        state.ResumeTiming();
        s.controller->selectCategory(0);
        s.paint();
    }
    state.counters["items"] = double(s.list->model()->rowCount());
    setBudget(state, 16);
}

void BM_AtelierScrollBigCategory(benchmark::State& state)
{
    AtelierSetup s(Library(state.range(0)));
    s.controller->selectCategory(0);
    s.paint();
    QScrollBar* bar = s.list->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        s.paint();
    }
    state.counters["items"] = double(s.list->model()->rowCount());
    setBudget(state, state.range(0) == items100000 ? 8 : 16);
}

// Adding one material to the open first category through the atelier screen: the controller's
// change, its save (the whole library under one key) and the painted item view.
void BM_AtelierAddItem(benchmark::State& state)
{
    AtelierSetup s(Library(state.range(0)));
    s.controller->selectCategory(0);
    s.paint();
    int n = 0;
    TimedParts parts;
    for (auto _ : state) {
        parts.start();
        const std::string spell = "added spell " + std::to_string(++n);
        if (!s.controller->addItemData(Json{{"l", "追加 " + std::to_string(n)}, {"v", spell}}))
            state.SkipWithError("the item was not added");
        s.paint();
        parts.stop();
        state.PauseTiming();
        s.controller->deleteItem(int(s.controller->currentItems().size()) - 1);
        s.paint();
        state.ResumeTiming();
    }
    state.counters["items"] = double(s.list->model()->rowCount());
    parts.report(state);
    // A large library is committed by the store's writer thread, outside the timed edit.
    store().waitForWrites();
    if (!store().isSaved())
        state.SkipWithError("the store did not take the saves");
    setBudget(state, 8);
}

// ---- canvas sidebar over the 100,000-item library ----

struct SidebarSetup {
    explicit SidebarSetup(Library library)
    {
        writeLibrary(library);
        controller = std::make_unique<PuzzleController>(store());
        controller->initApp();
        view = std::make_unique<PuzzleViewDesktop>(*controller);
        view->resize(1290, 1400);
        view->show();
        QApplication::processEvents();
        board = view->sidebar()->tagBoard();
    }
    ~SidebarSetup()
    {
        view.reset();
        controller.reset();
    }
    void paint()
    {
        QApplication::sendPostedEvents();
        board->viewport()->repaint();
    }
    std::unique_ptr<PuzzleController> controller;
    std::unique_ptr<PuzzleViewDesktop> view;
    TagBoard* board = nullptr;
};

// Opening the first category's header in the sidebar, painted.
void BM_SidebarOpenBigCategory(benchmark::State& state)
{
    SidebarSetup s{Library(state.range(0))};
    for (auto _ : state) {
        state.PauseTiming();
        s.board->setExpanded(0, false);
        s.paint();
        state.ResumeTiming();
        s.board->setExpanded(0, true);
        s.paint();
    }
    state.counters["items"] = double(s.board->shownTags().size());
    setBudget(state, 16);
}

// Scrolling the open category by one page, painted; back to the top at the end.
void BM_SidebarScrollBigCategory(benchmark::State& state)
{
    SidebarSetup s{Library(state.range(0))};
    s.board->setExpanded(0, true);
    s.paint();
    QScrollBar* bar = s.board->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        s.paint();
    }
    state.counters["items"] = double(s.board->shownTags().size());
    setBudget(state, state.range(0) == items100000 ? 8 : 16);
}

// ---- sidebar search ----

// One keystroke in the canvas sidebar's search field, filter and repaint included: "spell 17-3"
// typed a letter at a time (its first letters match almost every material), over a library of
// 10,000 (`others` 0) or 100,000 materials.
void BM_SidebarSearchKeystroke(benchmark::State& state)
{
    const Library library = Library(state.range(0));
    writeLibrary(library);
    PuzzleController controller(store());
    controller.initApp();
    PuzzleViewDesktop view(controller);
    view.resize(1290, 1400);
    view.show();
    QApplication::processEvents();
    QLineEdit* field = view.sidebar()->searchField();
    TagBoard* board = view.sidebar()->tagBoard();
    const QString query = QStringLiteral("spell 17-3");
    int typed = 0;
    for (auto _ : state) {
        if (typed == query.size()) {
            state.PauseTiming();
            field->clear();
            board->viewport()->repaint();
            typed = 0;
            state.ResumeTiming();
        }
        ++typed;
        field->setText(query.left(typed));
        board->viewport()->repaint();
    }
    state.counters["items"] = itemCount(controller.categories());
    setBudget(state, library == items100000 ? 16 : 8);
}

// ---- prompt lab ----

// A chat AI's answer of `lines` "label: spell" rows between two lines of talk.
QString labPaste(int lines)
{
    QString text = QStringLiteral("はい、素材リストです。\n");
    text.reserve(lines * 40);
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("素材%1: generated spell %1, detail\n").arg(i);
    return text + QStringLiteral("ほかにも必要なら言ってください！");
}

// Reading and judging alone, against the 20,000-item library.
void BM_LabParse(benchmark::State& state)
{
    fixtures::writeAll(store());
    AtelierController atelier(store());
    atelier.init();
    MaterialImport::Library library;
    library.addRegistered(atelier.categories());
    library.addLabelsOnly(libraryData());
    const QString text = labPaste(int(state.range(0)));
    for (auto _ : state) {
        MaterialImport::Parsed parsed = MaterialImport::parse(text);
        MaterialImport::fillLabels(parsed.rows, library);
        benchmark::DoNotOptimize(MaterialImport::classify(parsed.rows, library));
    }
    setBudget(state, state.range(0) > 10000 ? 2000 : 200);
}

// From the paste landing in the lab's text field to the painted preview.
void BM_LabPastePreview(benchmark::State& state)
{
    fixtures::writeAll(store());
    AtelierController atelier(store());
    atelier.init();
    PuzzleController puzzle(store());
    puzzle.initApp();
    PromptLabScreen lab(atelier, puzzle);
    lab.resize(1290, 1000);
    lab.show();
    QApplication::processEvents();
    bool ready = false;
    QObject::connect(&lab, &PromptLabScreen::previewReady, &lab, [&] { ready = true; });
    auto waitForPreview = [&] {
        while (!ready)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ready = false;
    };
    const QString text = labPaste(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        if (!lab.input()->document()->isEmpty()) {
            lab.input()->clear();
            waitForPreview();
        }
        state.ResumeTiming();
        lab.input()->setPlainText(text);
        waitForPreview();
        lab.findChild<QTableView*>()->viewport()->repaint();
    }
    state.counters["rows"] = double(lab.preview()->rowCount());
    setBudget(state, state.range(0) > 10000 ? 2000 : 200);
}

void BM_AtelierImport100000(benchmark::State& state)
{
    fixtures::writeAll(store());
    AtelierController atelier(store());
    atelier.init();
    std::vector<MaterialImport::Row> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.push_back({QStringLiteral("素材%1").arg(i), QStringLiteral("generated spell %1").arg(i), QString()});
    for (auto _ : state) {
        const auto outcome = atelier.importMaterials(rows, {-1, QStringLiteral("bench import"), 0xFF00897Bu});
        // The lab says "imported" only once the writer thread has committed it.
        store().waitForWrites();
        state.PauseTiming();
        if (outcome.status != AtelierController::ImportOutcome::Imported)
            state.SkipWithError("the import was refused");
        atelier.deleteCategory(outcome.categoryIndex);
        state.ResumeTiming();
    }
    setBudget(state, 1000);
}

// ---- start-up ----

struct Launch {
    double ms = 0;
    double peakKb = 0;
};

// Starts a probe with a fresh data folder and times process start to its first painted frame. With
// `storeFile`, the application starts on a copy of that store.
Launch launch(const QString& program, const QString& storeFile = QString())
{
    QTemporaryDir home;
    QStringList arguments;
    if (!storeFile.isEmpty()) {
        const QString data = home.path() + QStringLiteral("/store");
        QDir().mkpath(data);
        QFile::copy(storeFile, data + QStringLiteral("/preferences.sqlite3"));
        arguments << QStringLiteral("--data-dir") << data;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    // Offscreen like the other widget figures: the same painting, without a display server's timing.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Every start begins with nothing waiting to be written: neither the store just copied nor the
    // store the previous start made (which syncs it) is written back while the next one is timed.
    ::sync();
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    Launch result;
    while (process.waitForReadyRead(30000)) {
        const QByteArray line = process.readLine();
        if (line.startsWith("first-frame ")) {
            result.ms = clock.nsecsElapsed() / 1e6;
            result.peakKb = line.mid(12).trimmed().toDouble();
            break;
        }
    }
    process.waitForFinished(10000);
    if (result.ms == 0)
        std::fprintf(stderr, "%s did not report a first frame\n%s\n", qPrintable(program),
                     process.readAllStandardError().constData());
    return result;
}

// With argument 1 the application starts on a store holding the 100,000-item library (and the
// canvas and works of the other figures); its time budget is then 1.3 times the minimal window.
void BM_StartupFirstFrame(benchmark::State& state)
{
    const bool scale = state.range(0) != 0;
    QTemporaryDir dir;
    const QString storeFile = scale ? dir.path() + QStringLiteral("/preferences.sqlite3") : QString();
    double libraryKb = 0;
    if (scale) {
        StorageService seeded;
        seeded.init(storeFile);
        fixtures::writeScale(seeded);
        libraryKb =
            double(seeded.read<QString>(QStringLiteral("A_material_data")).value_or(QString()).toUtf8().size()) / 1024;
        // Closing the last connection copies the log into the file, so the file alone is the store.
        seeded.close();
    }
    Launch app, minimal;
    for (auto _ : state) {
        // Interleaved, so that both see the same load.
        minimal = launch(QStringLiteral(LUMIVOX_MINIMAL_PROBE));
        app = launch(QStringLiteral(LUMIVOX_STARTUP_PROBE), storeFile);
        state.SetIterationTime(app.ms / 1000);
    }
    state.counters["minimal_ms"] = minimal.ms;
    state.counters["app_peak_kb"] = app.peakKb;
    state.counters["minimal_peak_kb"] = minimal.peakKb;
    state.counters["library_kb"] = libraryKb;
    state.counters["time_ratio_budget"] = scale ? 1.3 : 1.5;
}

// What the start-up does once the first frame is out, over a store just opened from its file with
// the 100,000-item library and the 1,000-piece canvas: the canvas's load (its materials parsed on a
// worker), the atelier's load, taking the parse and the idle-time build of the canvas's look-up,
// each queued as the application queues them. The figure is the longest pass of the event loop:
// input waits that long at most.
void BM_AfterFirstFrame100000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString storeFile = dir.path() + QStringLiteral("/preferences.sqlite3");
    {
        StorageService seeded;
        seeded.init(storeFile);
        fixtures::writeScale(seeded);
        seeded.close();
    }
    double longest = 0;
    int steps = 0;
    for (auto _ : state) {
        StorageService storage;
        storage.init(storeFile);
        PuzzleController puzzle(storage);
        puzzle.setParseInBackground(true);
        AtelierController atelier(storage);
        longest = 0;
        steps = 0;
        QTimer::singleShot(0, [&] { puzzle.initApp(); });
        // The atelier loads a pass later, as the application's root queues it.
        bool atelierLoaded = false;
        QObject::connect(&atelier, &AtelierController::changed, [&] { atelierLoaded = !atelier.categories().empty(); });
        QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { atelier.initInBackground(); }); });
        QElapsedTimer limit;
        limit.start();
        const auto loaded = [&] {
            return atelierLoaded && !puzzle.categories().empty() && !puzzle.isParsingMaterials() &&
                   puzzle.isLookupBuilt();
        };
        while (!loaded() && limit.elapsed() < 20000) {
            // One pass of the event loop: everything due at once, as the application would run it.
            QElapsedTimer busy;
            busy.start();
            QApplication::processEvents();
            longest = std::max(longest, double(busy.nsecsElapsed()) / 1e6);
            ++steps;
            // Idle time, as between a user's inputs; the parse worker runs meanwhile.
            QThread::msleep(1);
        }
        if (!loaded())
            state.SkipWithError("the library was not loaded");
        state.SetIterationTime(longest / 1000);
        state.PauseTiming();
        storage.waitForWrites();
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
    setBudget(state, 16);
}

// Keeps the medians for the summary table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    struct Row {
        double ms = 0;
        std::map<std::string, double> counters;
    };
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Memory figures run once and report the run itself.
            if (run.aggregate_name != "median" && run.run_name.function_name.rfind("memory/", 0) != 0)
                continue;
            Row row;
            row.ms = run.GetAdjustedRealTime();
            for (const auto& [name, counter] : run.counters)
                row.counters[name] = counter.value;
            m_rows.emplace_back(run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args),
                                row);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printSummary() const
    {
        std::printf("\n%-44s %12s %10s %8s\n", "figure (median)", "value", "budget", "ratio");
        for (const auto& [name, row] : m_rows) {
            if (name.rfind("startup/", 0) == 0) {
                const double minimalMs = row.counters.at("minimal_ms");
                const double appKb = row.counters.at("app_peak_kb"), minimalKb = row.counters.at("minimal_peak_kb");
                const double libraryKb = row.counters.at("library_kb");
                const double timeBudget = row.counters.at("time_ratio_budget");
                const std::string of = libraryKb > 0 ? " (100,000)" : "";
                auto line = [&](const std::string& what) { return what + of; };
                std::printf("%-44s %9.1f ms %10s %8s\n", line("start-up: lumivox first frame").c_str(), row.ms, "", "");
                std::printf("%-44s %9.1f ms %10s %8s\n", line("start-up: minimal window").c_str(), minimalMs, "", "");
                const double timeRatio = row.ms / minimalMs;
                std::printf("%-44s %12.2f %10.2f %8.2f%s\n", line("start-up: time ratio lumivox/minimal").c_str(),
                            timeRatio, timeBudget, timeRatio / timeBudget, timeRatio > timeBudget ? "  MISSED" : "");
                std::printf("%-44s %9.0f kB %10s %8s\n", line("peak RSS: lumivox").c_str(), appKb, "", "");
                std::printf("%-44s %9.0f kB %10s %8s\n", line("peak RSS: minimal window").c_str(), minimalKb, "", "");
                // The budget allows the stored library's own size on top of 1.5 times the minimal window.
                const double memoryBudgetKb = 1.5 * minimalKb + libraryKb;
                if (libraryKb > 0)
                    std::printf("%-44s %9.0f kB %10s %8s\n", line("stored library").c_str(), libraryKb, "", "");
                std::printf("%-44s %9.0f kB %7.0f kB %8.2f%s\n", line("peak RSS against its budget").c_str(), appKb,
                            memoryBudgetKb, appKb / memoryBudgetKb, appKb > memoryBudgetKb ? "  MISSED" : "");
                continue;
            }
            if (name.rfind("memory/", 0) == 0) {
                std::printf("%-44s %9.0f kB %10s %8s\n", (name + ": first 1,000 edits").c_str(),
                            row.counters.at("heap_growth_first_1000_kb"), "", "");
                std::printf("%-44s %9.0f kB %10s %8s\n", (name + ": next 9,000 edits").c_str(),
                            row.counters.at("heap_growth_next_9000_kb"), "", "");
                continue;
            }
            const double budget = row.counters.count("budget_ms") ? row.counters.at("budget_ms") : 0;
            std::printf("%-44s %9.3f ms %7.0f ms %8.2f%s\n", name.c_str(), row.ms, budget, row.ms / budget,
                        row.ms > budget ? "  MISSED" : "");
        }
    }

private:
    std::vector<std::pair<std::string, Row>> m_rows;
};

void registerAll()
{
    auto common = [](benchmark::internal::Benchmark* b, int iterations) {
        b->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    };
    common(benchmark::RegisterBenchmark("store/setString_100KB", BM_StoreSetString100KB), 200);
    common(benchmark::RegisterBenchmark("store/five_key_transaction", BM_StoreFiveKeyTransaction), 200);
    for (int screen : {0, 1}) {
        const std::string where = screen ? "screen/" : "controller/";
        common(benchmark::RegisterBenchmark((where + "addTag").c_str(), BM_AddTag)->Arg(screen), 20);
        common(benchmark::RegisterBenchmark((where + "handleMultiReorder_100").c_str(), BM_HandleMultiReorder100)
                   ->Arg(screen),
               20);
        common(
            benchmark::RegisterBenchmark((where + "rollGacha_15").c_str(), BM_RollGacha15)->Args({screen, items20000}),
            10);
        common(benchmark::RegisterBenchmark((where + "toggleLock").c_str(), BM_ToggleLock)->Arg(screen), 20);
        common(benchmark::RegisterBenchmark((where + "batch_delete_100").c_str(), BM_BatchDelete100)->Arg(screen), 10);
        common(benchmark::RegisterBenchmark((where + "expandWorkWithCapture_50").c_str(), BM_ExpandWorkWithCapture50)
                   ->Arg(screen),
               10);
        common(benchmark::RegisterBenchmark((where + "undo_rollGacha_15").c_str(), BM_UndoRoll)->Arg(screen), 10);
        common(benchmark::RegisterBenchmark((where + "redo_rollGacha_15").c_str(), BM_RedoRoll)->Arg(screen), 10);
        common(benchmark::RegisterBenchmark((where + "undo_batch_lock_100").c_str(), BM_UndoBatchLock100)->Arg(screen),
               10);
    }
    common(benchmark::RegisterBenchmark("controller/_checkIsKnown_miss", BM_CheckIsKnownMiss), 50);
    benchmark::RegisterBenchmark("memory/canvas_undo_10000_edits", BM_CanvasUndoMemory10000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);
    benchmark::RegisterBenchmark("memory/atelier_undo_10000_edits", BM_AtelierUndoMemory10000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);
    common(benchmark::RegisterBenchmark("controller/rollGacha_15_items_100000", BM_RollGacha15)->Args({0, items100000}),
           10);
    for (const Library library : {items10000, items20000, items100000}) {
        const std::string size = library == items10000   ? "_items_10000"
                                 : library == items20000 ? "_items_20000"
                                                         : "_items_100000";
        common(benchmark::RegisterBenchmark(("atelier/saveAll" + size).c_str(), BM_AtelierSaveAll)->Arg(library), 10);
        common(
            benchmark::RegisterBenchmark(("atelier/_loadAllData" + size).c_str(), BM_AtelierLoadAllData)->Arg(library),
            10);
    }
    // Each figure at 10,000 items (in one category) and beside it at 100,000 (50,000 in one).
    for (const Library library : {items10000, items100000}) {
        const std::string n = library == items100000 ? "_50000" : "_10000";
        const std::string all = library == items100000 ? "_items_100000" : "_items_10000";
        common(benchmark::RegisterBenchmark(("atelier/open_category" + n).c_str(), BM_AtelierOpenBigCategory)
                   ->Arg(library),
               10);
        common(benchmark::RegisterBenchmark(("atelier/scroll_category" + n).c_str(), BM_AtelierScrollBigCategory)
                   ->Arg(library),
               20);
        common(benchmark::RegisterBenchmark(("atelier/addItem_category" + n).c_str(), BM_AtelierAddItem)->Arg(library),
               10);
        common(benchmark::RegisterBenchmark(("screen/atelier_edit_reaches_the_canvas_sidebar" + all).c_str(),
                                            BM_AtelierEditReachesSidebar)
                   ->Arg(library),
               10);
        common(benchmark::RegisterBenchmark(("sidebar/open_category" + n).c_str(), BM_SidebarOpenBigCategory)
                   ->Arg(library),
               10);
        common(benchmark::RegisterBenchmark(("sidebar/scroll_category" + n).c_str(), BM_SidebarScrollBigCategory)
                   ->Arg(library),
               20);
        common(benchmark::RegisterBenchmark(("sidebar/search_keystroke" + all).c_str(), BM_SidebarSearchKeystroke)
                   ->Arg(library),
               30);
    }
    common(benchmark::RegisterBenchmark("atelier/importMaterials_100000", BM_AtelierImport100000), 3);
    for (const int lines : {10000, 100000}) {
        const std::string n = "_" + std::to_string(lines);
        common(benchmark::RegisterBenchmark(("lab/parse" + n).c_str(), BM_LabParse)->Arg(lines), 3);
        common(benchmark::RegisterBenchmark(("lab/paste_preview" + n).c_str(), BM_LabPastePreview)->Arg(lines), 3);
    }
    benchmark::RegisterBenchmark("after_first_frame/longest_step_items_100000", BM_AfterFirstFrame100000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("startup/first_frame", BM_StartupFirstFrame)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("startup/first_frame_items_100000", BM_StartupFirstFrame)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "C.UTF-8");
    QApplication app(argc, argv);
    QApplication::setStyle(new AppStyle);
    QTemporaryDir dir;
    QString error;
    // The store is a real file on disk: its cost is part of every save.
    if (!store().init(dir.path() + QStringLiteral("/preferences.sqlite3"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    store().close();
    return 0;
}
