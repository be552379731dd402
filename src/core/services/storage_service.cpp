#include "core/services/storage_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUtf8StringView>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

QByteArray columnBytes(sqlite3_stmt* stmt, int col)
{
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)), sqlite3_column_bytes(stmt, col));
}

QString columnText(sqlite3_stmt* stmt, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                             sqlite3_column_bytes(stmt, col));
}

const char* kindName(const StoredValue& v)
{
    switch (v.index()) {
    case 0:
        return "string";
    case 1:
        return "int";
    case 2:
        return "bool";
    default:
        return "stringList";
    }
}

// The stored text, in UTF-8.
QByteArray encode(const StoredValue& v)
{
    switch (v.index()) {
    case 0:
        return std::get<QString>(v).toUtf8();
    case 1:
        return QByteArray::number(std::get<qint64>(v));
    case 2:
        return std::get<bool>(v) ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    default:
        return json::dumpStrings(std::get<QStringList>(v));
    }
}

std::optional<StoredValue> decodeList(const std::optional<Json>& parsed)
{
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    QStringList list;
    list.reserve(qsizetype(parsed->size()));
    for (const Json& e : *parsed) {
        if (!e.is_string())
            return std::nullopt;
        list.push_back(QString::fromStdString(e.get_ref<const std::string&>()));
    }
    return StoredValue(list);
}

// A row whose text does not fit its kind is skipped rather than guessed at.
std::optional<StoredValue> decode(const QString& kind, const QString& text)
{
    if (kind == QLatin1String("string"))
        return StoredValue(text);
    if (kind == QLatin1String("int")) {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        return ok ? std::optional<StoredValue>(StoredValue(v)) : std::nullopt;
    }
    if (kind == QLatin1String("bool")) {
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            return StoredValue(text == QLatin1String("true"));
        return std::nullopt;
    }
    if (kind == QLatin1String("stringList"))
        return decodeList(json::parse(text));
    return std::nullopt;
}

template <typename T> std::optional<T> typed(const StoredValue* value, const QString& key)
{
    if (!value)
        return std::nullopt;
    if (const T* v = std::get_if<T>(value))
        return *v;
    throw StorageKindError("the value under \"" + key.toStdString() + "\" is a " + kindName(*value));
}

// The log is copied back into the database file once it holds this many pages (16 MB). Each copy
// syncs the disk and competes with the saves around it: at every 4 MB it slowed the canvas saves of
// a burst of edits by half.
constexpr int kCheckpointPages = 512;

// Errors that a retry cannot cure: the file refuses the value itself. Such a write is undone in
// memory too, instead of waiting forever.
bool refusesTheValue(int code)
{
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
    }
}

// Errors after which the file or its folder may be fixed while the program runs; only a new
// connection notices that.
bool fileMayHaveChanged(int code)
{
    switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

QString failureText(int code, const QString& detail)
{
    QString reason;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        reason = QStringLiteral("保存先のファイルを別のプログラムが使用中です");
        break;
    case SQLITE_FULL:
        reason = QStringLiteral("ディスクの空きが足りません");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        reason = QStringLiteral("保存先のファイルかフォルダが読み取り専用です");
        break;
    case SQLITE_IOERR:
        reason = QStringLiteral("ディスクの読み書きに失敗しました");
        break;
    case SQLITE_CANTOPEN:
        reason = QStringLiteral("保存先のファイルを開けません");
        break;
    default:
        reason = QStringLiteral("保存先のファイルに書き込めません");
        break;
    }
    return detail.isEmpty() ? reason : reason + QStringLiteral(" (") + detail + QLatin1Char(')');
}

constexpr const char* kCreateTableSql =
    "CREATE TABLE IF NOT EXISTS preferences(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK(kind IN "
    "('string','int','bool','stringList')), value TEXT NOT NULL)";

// Makes a new, empty store at `path`. Made in place, it took seven disk syncs (the rollback journal
// that turns the file into WAL mode, then the log), most of what a first start spent beyond later
// ones. It is made beside its place without syncs, as nothing in it can be lost, then synced once
// and renamed into place: a crash leaves no store or a whole one, never a torn one. An existing
// file is never replaced.
bool createStoreFile(const QString& path, QString* error)
{
    const QString side = path + QStringLiteral(".creating");
    // What a creation cut short left behind.
    auto removeSide = [&side] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(side + QLatin1String(suffix));
    };
    removeSide();
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(side.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
              SQLITE_OK;
    for (const char* sql : {"PRAGMA page_size=32768", "PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF",
                            kCreateTableSql, "PRAGMA journal_mode=WAL"}) {
        if (ok)
            ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!ok && error)
        *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    // Closing the only connection of a WAL file leaves the file alone, without its log.
    if (sqlite3_close(db) != SQLITE_OK && ok) {
        ok = false;
        if (error)
            *error = QStringLiteral("the new store cannot be closed");
    }
    if (ok) {
        QFile file(side);
        ok = file.open(QIODevice::ReadOnly) && ::fsync(file.handle()) == 0;
        if (!ok && error)
            *error = QStringLiteral("the new store cannot be written to disk: %1").arg(file.errorString());
    }
    // Never over a file made meanwhile.
    if (ok && !QFile::rename(side, path)) {
        ok = false;
        if (error)
            *error = QStringLiteral("the new store cannot be put in place");
    }
    if (!ok) {
        removeSide();
        return false;
    }
    // The rename is on disk once the folder is.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

constexpr const char* kUpsertSql = "INSERT INTO preferences(key, kind, value) VALUES(?1, ?2, ?3) "
                                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kDeleteSql = "DELETE FROM preferences WHERE key = ?1";

} // namespace

// Copies the log back into the database file on a thread and connection of its own, so that the
// copy and its disk sync never hold up a save on the user-interface thread.
class StorageService::Checkpointer {
public:
    explicit Checkpointer(const QByteArray& path)
        : m_path(path)
        , m_thread([this] { run(); })
    {
    }
    ~Checkpointer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void request()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_requested = true;
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(m_path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_requested || m_stop; });
            if (m_stop)
                break;
            m_requested = false;
            lock.unlock();
            if (db)
                checkpoint(db);
            lock.lock();
        }
        lock.unlock();
        sqlite3_close_v2(db);
    }

    static void checkpoint(sqlite3* db)
    {
        // A connection sees the log only once it has read the database.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        // Passive: it copies what no reader still needs and never makes the writer wait.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    const QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stop = false;
    std::thread m_thread;
};

struct StorageService::Job {
    struct Row {
        QByteArray key;
        const char* kind = nullptr; // none: the key is removed
        QByteArray text;
    };
    std::vector<Row> rows;
};

// Commits large background transactions on a thread and connection of its own, one job after the
// other. A job still queued when the next one comes takes its rows (the newer value of a key
// replaces the older): only the last state of a burst of edits is written.
class StorageService::Writer {
public:
    struct Outcome {
        quint64 job = 0;
        int code = SQLITE_OK;
        QString text;
    };

    Writer(const QByteArray& path, StorageService* storage)
        : m_path(path)
        , m_storage(storage)
        , m_thread([this] { run(); })
    {
    }
    ~Writer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Queues the job, or merges it into the one still waiting; returns the job that carries it.
    quint64 enqueue(Job job, quint64 id)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_queue.empty()) {
                auto& [waitingId, waiting] = m_queue.back();
                for (Job::Row& row : job.rows) {
                    auto same = std::find_if(waiting.rows.begin(), waiting.rows.end(),
                                             [&](const Job::Row& r) { return r.key == row.key; });
                    if (same != waiting.rows.end())
                        *same = std::move(row);
                    else
                        waiting.rows.push_back(std::move(row));
                }
                return waitingId;
            }
            m_queue.emplace_back(id, std::move(job));
        }
        m_wake.notify_all();
        return id;
    }

    // Returns once every queued job is committed or failed.
    void waitIdle()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }

    std::vector<Outcome> takeOutcomes()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_outcomes, {});
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stop; });
            // Stopping drains the queue first: quitting never drops a save.
            if (m_queue.empty())
                break;
            auto [id, job] = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            lock.unlock();
            Outcome outcome = commit(job);
            outcome.job = id;
            lock.lock();
            m_busy = false;
            m_outcomes.push_back(std::move(outcome));
            m_idle.notify_all();
            // The store's thread learns of it from its event loop, or when it next waits.
            StorageService* storage = m_storage;
            QMetaObject::invokeMethod(
                &storage->m_status, [storage] { storage->collectOutcomes(); }, Qt::QueuedConnection);
        }
        lock.unlock();
        sqlite3_finalize(m_upsert);
        sqlite3_finalize(m_delete);
        sqlite3_close_v2(m_db);
    }

    Outcome commit(const Job& job)
    {
        Outcome outcome;
        if (!m_db) {
            QString reason;
            m_db = openConnection(m_path, SQLITE_OPEN_READWRITE, &reason);
            if (!m_db) {
                outcome.code = SQLITE_CANTOPEN;
                outcome.text = reason;
                return outcome;
            }
            sqlite3_wal_hook(m_db, &StorageService::walCommitted, m_storage);
        }
        auto step = [this](sqlite3_stmt*& stmt, const char* sql, const Job::Row& row) {
            if (!stmt && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
                return false;
            sqlite3_bind_text(stmt, 1, row.key.constData(), int(row.key.size()), SQLITE_STATIC);
            if (row.kind) {
                sqlite3_bind_text(stmt, 2, row.kind, -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 3, row.text.constData(), int(row.text.size()), SQLITE_STATIC);
            }
            const bool done = sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            return done;
        };
        bool ok = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (auto row = job.rows.begin(); ok && row != job.rows.end(); ++row)
            ok = row->kind ? step(m_upsert, kUpsertSql, *row) : step(m_delete, kDeleteSql, *row);
        if (ok)
            ok = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (ok)
            return outcome;
        outcome.code = sqlite3_extended_errcode(m_db);
        outcome.text = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (fileMayHaveChanged(outcome.code)) {
            // A new connection sees a file or folder made writable again.
            sqlite3_finalize(m_upsert);
            sqlite3_finalize(m_delete);
            m_upsert = m_delete = nullptr;
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
        return outcome;
    }

    const QByteArray m_path;
    StorageService* const m_storage;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::pair<quint64, Job>> m_queue;
    std::vector<Outcome> m_outcomes;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

int StorageService::walCommitted(void* self, sqlite3*, const char*, int pages)
{
    auto* storage = static_cast<StorageService*>(self);
    if (pages >= kCheckpointPages && storage->m_checkpointer)
        storage->m_checkpointer->request();
    return SQLITE_OK;
}

StorageService& StorageService::instance()
{
    static StorageService service;
    return service;
}

StorageService::StorageService() = default;

StorageService::~StorageService()
{
    close();
}

QString StorageService::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.sqlite3");
}

bool StorageService::init(const QString& requestedPath, QString* error)
{
    close();
    const QString path = requestedPath.isEmpty() ? defaultPath() : requestedPath;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
        close();
        return false;
    };

    if (path != QLatin1String(":memory:")) {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            return fail(QStringLiteral("the folder %1 cannot be created").arg(info.absolutePath()));
        if (info.exists() && !info.isFile())
            return fail(QStringLiteral("not a file"));
        QString reason;
        if (!info.exists() && !createStoreFile(path, &reason) && !QFileInfo::exists(path))
            return fail(reason);
    }

    const QByteArray utf8 = path.toUtf8();
    m_path = path;
    QString reason;
    m_db = openConnection(utf8, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &reason);
    if (!m_db)
        return fail(reason);
    if (!exec(kCreateTableSql))
        return fail(QString::fromUtf8(sqlite3_errmsg(m_db)));

    reloadCache();
    if (!m_db)
        return fail(QStringLiteral("the preferences table cannot be read"));
    // The log is checkpointed by a thread of its own instead of by the save that fills it.
    if (path != QLatin1String(":memory:")) {
        m_checkpointer = std::make_unique<Checkpointer>(utf8);
        sqlite3_wal_hook(m_db, &StorageService::walCommitted, this);
    }
    return true;
}

sqlite3* StorageService::openConnection(const QByteArray& path, int flags, QString* error)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    auto fail = [&] {
        if (error)
            *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    };
    if (rc != SQLITE_OK)
        return fail();
    // Brief contention is waited out; a lock held longer fails the write, which stays pending,
    // instead of holding up the window.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Reading the schema first: a file that is not a database fails here, before anything is written.
    // Large pages for a new file: a canvas of a thousand pieces is one value of about 250 KB, and
    // with the default 4 KB pages every save appended some sixty pages to the log one by one.
    // Files made before keep their page size.
    // The page cache holds a large library whole (the default 2 MB made every save of the canvas
    // read back the pages it replaces). Replaced values are zeroed only where that costs no extra
    // write: the system library's default zeroes every freed page, which doubled what a canvas
    // save wrote.
    for (const char* sql : {"SELECT count(*) FROM sqlite_master", "PRAGMA page_size=32768", "PRAGMA journal_mode=WAL",
                            "PRAGMA synchronous=NORMAL", "PRAGMA cache_size=-32768", "PRAGMA secure_delete=FAST"}) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail();
    }
    return db;
}

bool StorageService::reconnect()
{
    if (!m_db || m_path == QLatin1String(":memory:") || m_transactionDepth > 0)
        return false;
    // The old connection stays until a new one works, so that a failed attempt loses nothing.
    sqlite3* db = openConnection(m_path.toUtf8(), SQLITE_OPEN_READWRITE, nullptr);
    if (!db)
        return false;
    sqlite3_finalize(m_upsert);
    m_upsert = nullptr;
    sqlite3_close_v2(m_db);
    m_db = db;
    sqlite3_wal_hook(m_db, &StorageService::walCommitted, this);
    return true;
}

void StorageService::close()
{
    // Quitting waits for the background commits; what they could not write is tried once more below.
    if (m_db)
        waitForWrites();
    // A last attempt for what still waits: the fault may have cleared since the last write.
    if (m_db && !m_pending.isEmpty() && m_transactionDepth == 0)
        commitChange(QString(), Held());
    m_backgroundWriter.reset();
    m_inFlight.clear();
    m_jobKeys.clear();
    m_transactionDeferred = false;
    m_checkpointer.reset();
    sqlite3_finalize(m_upsert);
    m_upsert = nullptr;
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_values.clear();
    m_texts.clear();
    m_deferred.clear();
    m_pending.clear();
    m_failureReason.clear();
    m_lastError = 0;
    m_transactionDepth = 0;
    m_written.clear();
    m_transactionError = 0;
    m_transactionBefore.clear();
}

bool StorageService::exec(const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        captureError();
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        captureError();
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

void StorageService::captureError()
{
    m_lastError = sqlite3_extended_errcode(m_db);
    m_lastErrorText = QString::fromUtf8(sqlite3_errmsg(m_db));
}

void StorageService::reloadCache()
{
    m_values.clear();
    m_texts.clear();
    m_deferred.clear();
    // The large values (the library, the works) are not needed for the first frame: reading them
    // here took half of the start-up with a library of 100,000 materials.
    if (!readSmallValues()) {
        m_values.clear();
        m_texts.clear();
        m_deferred.clear();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT key, kind, value FROM preferences", -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            return;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW)
            takeRow(columnText(stmt, 0), columnText(stmt, 1), columnBytes(stmt, 2));
        sqlite3_finalize(stmt);
    }
    // The pages read for the copy are not needed again until they are written.
    sqlite3_db_release_memory(m_db);
}

bool StorageService::readSmallValues()
{
    // Values are read as stored bytes below; only a UTF-8 file stores text as the bytes we keep.
    sqlite3_stmt* stmt = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(m_db, "PRAGMA encoding", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        utf8 = columnText(stmt, 0) == QLatin1String("UTF-8");
    sqlite3_finalize(stmt);
    if (!utf8)
        return false;
    // The key and kind come from the start of each row; a blob handle on the value gives its size
    // from the row's header without reading the value, which a large one keeps in overflow pages.
    if (sqlite3_prepare_v2(m_db, "SELECT rowid, key, kind FROM preferences", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    sqlite3_blob* blob = nullptr;
    int rc;
    bool ok = true;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const sqlite3_int64 row = sqlite3_column_int64(stmt, 0);
        ok = (blob ? sqlite3_blob_reopen(blob, row)
                   : sqlite3_blob_open(m_db, "main", "preferences", "value", row, 0, &blob)) == SQLITE_OK;
        if (!ok)
            break;
        const QString key = columnText(stmt, 1);
        const QString kind = columnText(stmt, 2);
        const int size = sqlite3_blob_bytes(blob);
        const bool list = kind == QLatin1String("stringList");
        // Only strings and lists can be this large and still read as a value; a large row of
        // another kind is read now and takes the path of any unreadable row.
        if (size > kDeferredBytes && (list || kind == QLatin1String("string"))) {
            m_deferred.insert(key, list);
            continue;
        }
        QByteArray bytes(size, Qt::Uninitialized);
        ok = sqlite3_blob_read(blob, bytes.data(), size, 0) == SQLITE_OK;
        if (ok)
            takeRow(key, kind, bytes);
    }
    sqlite3_blob_close(blob);
    sqlite3_finalize(stmt);
    return ok && rc == SQLITE_DONE;
}

void StorageService::takeRow(const QString& key, const QString& kind, const QByteArray& bytes, bool listAsText) const
{
    if (kind == QLatin1String("string") && QUtf8StringView(bytes).isValidUtf8()) {
        // Kept as read: the library is decoded only when a reader asks for it as text. Text
        // that is not UTF-8 (written by another tool) is decoded now, as it always was.
        m_texts.insert(key, {bytes, false});
    } else if (listAsText && kind == QLatin1String("stringList") && QUtf8StringView(bytes).isValidUtf8() &&
               json::isStringArray(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        // A large list (the canvas) is read by its owner as text, parsed anyway: decoding it into
        // strings only to write them out again took as long as reading its pieces. Checked without
        // building it, so that a list that would not decode is still left out here.
        m_texts.insert(key, {bytes, true});
    } else if (auto v = decode(kind, QString::fromUtf8(bytes))) {
        m_values.insert(key, *v);
    }
}

bool StorageService::loadDeferred(const QString& key) const
{
    // Read through a blob handle straight into the bytes kept: a column read assembles the value in
    // a buffer of SQLite's first, and every fresh page of memory costs a fault, which doubled the
    // time of reading the library.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_blob* blob = nullptr;
    bool ok =
        sqlite3_prepare_v2(m_db, "SELECT rowid, kind FROM preferences WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK;
    if (ok) {
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(stmt, 1, k.constData(), int(k.size()), SQLITE_STATIC);
        const int step = sqlite3_step(stmt);
        ok = step == SQLITE_ROW || step == SQLITE_DONE;
        // Read as it is now: the row may have been changed or removed by another program since.
        if (step == SQLITE_ROW) {
            ok = sqlite3_blob_open(m_db, "main", "preferences", "value", sqlite3_column_int64(stmt, 0), 0, &blob) ==
                 SQLITE_OK;
            const int size = ok ? sqlite3_blob_bytes(blob) : 0;
            QByteArray bytes(size, Qt::Uninitialized);
            ok = ok && sqlite3_blob_read(blob, bytes.data(), size, 0) == SQLITE_OK;
            if (ok)
                takeRow(key, columnText(stmt, 1), bytes, true);
        }
    }
    if (!ok)
        std::fprintf(stderr, "preferences: cannot read %s: %s\n", qPrintable(key), sqlite3_errmsg(m_db));
    sqlite3_blob_close(blob);
    sqlite3_finalize(stmt);
    if (!ok)
        return false;
    m_deferred.remove(key);
    // As after the start-up read: the value is in memory now, its pages are not needed.
    sqlite3_db_release_memory(m_db);
    return true;
}

std::optional<QString> StorageService::getString(const QString& key) const
{
    return typed<QString>(lookup(key), key);
}

std::optional<qint64> StorageService::getInt(const QString& key) const
{
    return typed<qint64>(lookup(key), key);
}

std::optional<bool> StorageService::getBool(const QString& key) const
{
    return typed<bool>(lookup(key), key);
}

std::optional<QStringList> StorageService::getStringList(const QString& key) const
{
    return typed<QStringList>(lookup(key), key);
}

template <typename T> std::optional<T> StorageService::read(const QString& key) const noexcept
{
    if (const StoredValue* value = lookup(key))
        if (const T* v = std::get_if<T>(value))
            return *v;
    return std::nullopt;
}

template std::optional<QString> StorageService::read<QString>(const QString&) const noexcept;
template std::optional<qint64> StorageService::read<qint64>(const QString&) const noexcept;
template std::optional<bool> StorageService::read<bool>(const QString&) const noexcept;
template std::optional<QStringList> StorageService::read<QStringList>(const QString&) const noexcept;

std::optional<StoredValue> StorageService::get(const QString& key) const
{
    if (const StoredValue* value = lookup(key))
        return *value;
    return std::nullopt;
}

const StoredValue* StorageService::lookup(const QString& key) const
{
    if (!m_deferred.isEmpty() && m_deferred.contains(key))
        loadDeferred(key);
    const auto text = m_texts.constFind(key);
    if (text != m_texts.constEnd()) {
        if (!text->list) {
            m_values.insert(key, QString::fromUtf8(text->bytes));
        } else if (auto v =
                       decodeList(json::parse(std::string_view(text->bytes.constData(), size_t(text->bytes.size()))))) {
            // Written by this program, so it decodes; a failure would read as absent, like any
            // unreadable row.
            m_values.insert(key, std::move(*v));
        }
        m_texts.erase(text);
    }
    const auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? nullptr : &*it;
}

bool StorageService::contains(const QString& key) const
{
    if (const auto deferred = m_deferred.constFind(key); deferred != m_deferred.constEnd()) {
        // A list that does not decode is absent, as it would have been had it been read at the start;
        // a string always reads as one.
        if (!*deferred || !loadDeferred(key))
            return true;
    }
    return m_texts.contains(key) || m_values.contains(key);
}

QStringList StorageService::keys() const
{
    // Lists left in the file are read first, so that one that does not decode is left out.
    QStringList lists;
    for (auto it = m_deferred.cbegin(); it != m_deferred.cend(); ++it)
        if (*it)
            lists.append(it.key());
    for (const QString& key : std::as_const(lists))
        loadDeferred(key);
    QStringList all = m_values.keys();
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        all.append(it.key());
    for (auto it = m_deferred.cbegin(); it != m_deferred.cend(); ++it)
        all.append(it.key());
    return all;
}

std::optional<QByteArray> StorageService::readUtf8(const QString& key) const
{
    if (!m_deferred.isEmpty() && m_deferred.contains(key))
        loadDeferred(key);
    if (const auto text = m_texts.constFind(key); text != m_texts.constEnd())
        return text->list ? std::nullopt : std::optional<QByteArray>(text->bytes);
    if (const auto v = m_values.constFind(key); v != m_values.constEnd())
        if (const QString* string = std::get_if<QString>(&*v))
            return string->toUtf8();
    return std::nullopt;
}

std::optional<QByteArray> StorageService::readListText(const QString& key) const
{
    if (!m_deferred.isEmpty() && m_deferred.contains(key))
        loadDeferred(key);
    if (const auto text = m_texts.constFind(key); text != m_texts.constEnd())
        return text->list ? std::optional<QByteArray>(text->bytes) : std::nullopt;
    if (const auto v = m_values.constFind(key); v != m_values.constEnd())
        if (const QStringList* list = std::get_if<QStringList>(&*v))
            return json::dumpStrings(*list);
    return std::nullopt;
}

void StorageService::write(const QString& key, const StoredValue& value)
{
    if (!m_db)
        return;
    // Savers write their whole state; a value that is already stored costs no disk write.
    const auto stored = m_values.constFind(key);
    const auto raw = m_texts.constFind(key);
    const bool same = (stored != m_values.constEnd() && *stored == value) ||
                      (raw != m_texts.constEnd() && !raw->list && std::holds_alternative<QString>(value) &&
                       raw->bytes == std::get<QString>(value).toUtf8());
    if (same && !m_pending.contains(key)) {
        if (!m_pending.isEmpty() && m_transactionDepth == 0)
            commitChange(QString(), Held());
        return;
    }
    const Held before = hold(key);
    m_texts.remove(key);
    m_deferred.remove(key);
    m_values.insert(key, value);
    commitChange(key, before);
    // Memory holds the new value even when the file has not taken it yet: others follow memory.
    noteWritten(key);
}

void StorageService::setStringListText(const QString& key, const QByteArray& arrayText)
{
    writeText(key, {arrayText, true});
}

void StorageService::setStringText(const QString& key, const QByteArray& utf8)
{
    writeText(key, {utf8, false});
}

void StorageService::writeText(const QString& key, const RawText& text)
{
    if (!m_db)
        return;
    const auto stored = m_texts.constFind(key);
    bool same = stored != m_texts.constEnd() && stored->list == text.list && stored->bytes == text.bytes;
    if (!same && !text.list)
        if (const auto v = m_values.constFind(key); v != m_values.constEnd())
            if (const QString* string = std::get_if<QString>(&*v))
                same = string->toUtf8() == text.bytes;
    if (same && !m_pending.contains(key)) {
        if (!m_pending.isEmpty() && m_transactionDepth == 0)
            commitChange(QString(), Held());
        return;
    }
    const Held before = hold(key);
    m_values.remove(key);
    m_deferred.remove(key);
    m_texts.insert(key, text);
    commitChange(key, before);
    noteWritten(key);
}

void StorageService::remove(const QString& key)
{
    if (!m_db)
        return;
    const Held before = hold(key);
    m_values.remove(key);
    m_texts.remove(key);
    m_deferred.remove(key);
    commitChange(key, before);
    if (before.value || before.text || before.deferred)
        noteWritten(key);
}

StorageService::Held StorageService::hold(const QString& key) const
{
    Held held;
    if (const auto v = m_values.constFind(key); v != m_values.constEnd())
        held.value = *v;
    if (const auto t = m_texts.constFind(key); t != m_texts.constEnd())
        held.text = *t;
    if (const auto d = m_deferred.constFind(key); d != m_deferred.constEnd())
        held.deferred = *d;
    return held;
}

void StorageService::restore(const QString& key, const Held& held)
{
    m_values.remove(key);
    m_texts.remove(key);
    m_deferred.remove(key);
    if (held.value)
        m_values.insert(key, *held.value);
    if (held.text)
        m_texts.insert(key, *held.text);
    // The file still holds the value it had.
    if (held.deferred)
        m_deferred.insert(key, *held.deferred);
}

void StorageService::commitChange(const QString& key, const Held& before)
{
    if (m_transactionDepth > 0) {
        if (!m_transactionBefore.contains(key))
            m_transactionBefore.insert(key, before);
        if (m_transactionDeferred)
            return;
        // After a failure the transaction is lost anyway: the rest only changes memory.
        if (m_transactionError == 0 && !persistKey(key)) {
            m_transactionError = m_lastError;
            // A value the file refuses outright never shows, not even until the transaction ends.
            if (refusesTheValue(m_lastError))
                restore(key, before);
        }
        return;
    }

    settle();
    if (!m_pending.isEmpty() && fileMayHaveChanged(m_lastError))
        reconnect();
    // While values wait, a lock is not waited for: each attempt fails at once, so a long fault
    // never holds up the window once per save.
    sqlite3_busy_timeout(m_db, m_pending.isEmpty() ? kBusyTimeoutMs : 0);
    bool ok;
    if (m_pending.isEmpty() || (m_pending.size() == 1 && m_pending.contains(key))) {
        ok = key.isEmpty() || persistKey(key);
    } else {
        // The values left over from a failed write go with this one, all or nothing.
        ok = exec("BEGIN IMMEDIATE");
        if (ok && !key.isEmpty())
            ok = persistKey(key);
        for (auto it = m_pending.cbegin(); ok && it != m_pending.cend(); ++it)
            ok = *it == key || persistKey(*it);
        if (ok)
            ok = exec("COMMIT");
        if (!ok) {
            const int error = m_lastError;
            const QString text = m_lastErrorText;
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            m_lastError = error;
            m_lastErrorText = text;
        }
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (ok) {
        m_pending.clear();
        noteSaved();
        return;
    }
    if (!key.isEmpty()) {
        if (refusesTheValue(m_lastError))
            restore(key, before);
        else
            m_pending.insert(key);
    }
    noteFailure();
}

bool StorageService::commitDeferred()
{
    qsizetype bytes = 0;
    for (auto it = m_transactionBefore.cbegin(); it != m_transactionBefore.cend(); ++it)
        if (const auto t = m_texts.constFind(it.key()); t != m_texts.constEnd())
            bytes += t->bytes.size();
    if (bytes >= m_backgroundBytes && m_path != QLatin1String(":memory:")) {
        commitInBackground(m_transactionBefore.keys());
        m_transactionBefore.clear();
        reportWritten();
        return false;
    }
    // Small: written now, as any transaction; the caller commits it.
    settle();
    if (!m_pending.isEmpty() && fileMayHaveChanged(m_lastError))
        reconnect();
    sqlite3_busy_timeout(m_db, m_pending.isEmpty() ? kBusyTimeoutMs : 0);
    bool ok = exec("BEGIN IMMEDIATE");
    for (auto it = m_transactionBefore.cbegin(); ok && it != m_transactionBefore.cend(); ++it)
        ok = persistKey(it.key());
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (!ok)
        m_transactionError = m_lastError;
    return true;
}

void StorageService::commitInBackground(const QStringList& keys)
{
    // What earlier writes left pending goes along, all or nothing with the rest.
    QStringList all = keys;
    for (const QString& key : std::as_const(m_pending))
        if (!all.contains(key))
            all.append(key);
    Job job;
    job.rows.reserve(size_t(all.size()));
    for (const QString& key : std::as_const(all)) {
        Job::Row row{key.toUtf8(), nullptr, {}};
        // The bytes are shared, not copied: memory never changes them, it replaces them.
        if (const auto t = m_texts.constFind(key); t != m_texts.constEnd()) {
            row.kind = t->list ? "stringList" : "string";
            row.text = t->bytes;
        } else if (const auto v = m_values.constFind(key); v != m_values.constEnd()) {
            row.kind = kindName(*v);
            row.text = encode(*v);
        }
        job.rows.push_back(std::move(row));
    }
    m_pending.clear();
    if (!m_backgroundWriter)
        m_backgroundWriter = std::make_unique<Writer>(m_path.toUtf8(), this);
    const quint64 id = m_backgroundWriter->enqueue(std::move(job), ++m_lastJob);
    QStringList& carried = m_jobKeys[id];
    for (const QString& key : std::as_const(all)) {
        m_inFlight.insert(key, id);
        if (!carried.contains(key))
            carried.append(key);
    }
}

void StorageService::settle()
{
    if (!m_jobKeys.isEmpty())
        waitForWrites();
}

void StorageService::waitForWrites()
{
    if (!m_backgroundWriter)
        return;
    m_backgroundWriter->waitIdle();
    collectOutcomes();
}

void StorageService::collectOutcomes()
{
    if (!m_backgroundWriter)
        return;
    const std::vector<Writer::Outcome> outcomes = m_backgroundWriter->takeOutcomes();
    if (outcomes.empty())
        return;
    bool failed = false;
    for (const Writer::Outcome& outcome : outcomes) {
        const QStringList keys = m_jobKeys.take(outcome.job);
        for (const QString& key : keys) {
            // A later job carries a newer value of the key: that one decides.
            const auto it = m_inFlight.find(key);
            if (it == m_inFlight.end() || *it != outcome.job)
                continue;
            m_inFlight.erase(it);
            // The edit stays in memory and waits, as after any failed write.
            if (outcome.code != SQLITE_OK)
                m_pending.insert(key);
        }
        if (outcome.code != SQLITE_OK) {
            failed = true;
            m_lastError = outcome.code;
            m_lastErrorText = outcome.text;
        }
    }
    if (failed)
        noteFailure();
    else if (isSaved())
        noteSaved();
}

bool StorageService::persistKey(const QString& key)
{
    // Never changed here, so the file already holds it.
    if (m_deferred.contains(key))
        return true;
    if (const auto t = m_texts.constFind(key); t != m_texts.constEnd())
        return upsert(key, t->list ? "stringList" : "string", t->bytes);
    if (const auto v = m_values.constFind(key); v != m_values.constEnd())
        return upsert(key, kindName(*v), encode(*v));
    return erase(key);
}

bool StorageService::upsert(const QString& key, const char* kind, const QByteArray& text)
{
    if (!m_upsert) {
        if (sqlite3_prepare_v3(m_db, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr) != SQLITE_OK) {
            captureError();
            sqlite3_finalize(m_upsert);
            m_upsert = nullptr;
            return false;
        }
    }
    const QByteArray k = key.toUtf8();
    sqlite3_bind_text(m_upsert, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_text(m_upsert, 2, kind, -1, SQLITE_STATIC);
    sqlite3_bind_text(m_upsert, 3, text.constData(), int(text.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(m_upsert);
    if (rc != SQLITE_DONE)
        captureError();
    sqlite3_reset(m_upsert);
    sqlite3_clear_bindings(m_upsert);
    return rc == SQLITE_DONE;
}

bool StorageService::erase(const QString& key)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, kDeleteSql, -1, &stmt, nullptr) != SQLITE_OK) {
        captureError();
        sqlite3_finalize(stmt);
        return false;
    }
    const QByteArray k = key.toUtf8();
    sqlite3_bind_text(stmt, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        captureError();
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

void StorageService::noteFailure()
{
    const QString reason = failureText(m_lastError, m_lastErrorText);
    // Logged once per fault, not once per write that meets it.
    if (reason != m_failureReason)
        std::fprintf(stderr, "preferences: cannot write: %s\n", qPrintable(m_lastErrorText));
    m_failureReason = reason;
    emit m_status.saveFailed(m_failureReason);
}

void StorageService::noteSaved()
{
    if (m_failureReason.isEmpty())
        return;
    m_failureReason.clear();
    m_lastError = 0;
    m_lastErrorText.clear();
    emit m_status.saveRecovered();
}

bool StorageService::retryPending()
{
    if (!m_db || m_transactionDepth > 0)
        return m_pending.isEmpty();
    commitChange(QString(), Held());
    return isSaved();
}

void StorageService::setString(const QString& key, const QString& value)
{
    write(key, value);
}

void StorageService::setInt(const QString& key, qint64 value)
{
    write(key, value);
}

void StorageService::setBool(const QString& key, bool value)
{
    write(key, value);
}

void StorageService::setStringList(const QString& key, const QStringList& value)
{
    write(key, value);
}

void StorageService::set(const QString& key, const StoredValue& value)
{
    write(key, value);
}

std::optional<Json> StorageService::getJson(const QString& key) const
{
    const std::optional<QString> text = read<QString>(key);
    if (!text || text->isEmpty())
        return std::nullopt;
    auto parsed = json::parse(*text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

void StorageService::setJson(const QString& key, const Json& object)
{
    setString(key, json::dumpQ(object));
}

StorageService::Transaction::Transaction(StorageService& storage, Mode mode)
    : m_storage(storage)
{
    if (!m_storage.m_db)
        return;
    if (m_storage.m_transactionDepth++ > 0)
        return;
    m_storage.m_transactionError = 0;
    m_storage.m_transactionBefore.clear();
    // Memory only until the end, where the size of what changed decides who commits it.
    m_storage.m_transactionDeferred = mode == Background;
    if (m_storage.m_transactionDeferred)
        return;
    m_storage.settle();
    if (!m_storage.m_pending.isEmpty() && fileMayHaveChanged(m_storage.m_lastError))
        m_storage.reconnect();
    sqlite3_busy_timeout(m_storage.m_db, m_storage.m_pending.isEmpty() ? kBusyTimeoutMs : 0);
    if (!m_storage.exec("BEGIN IMMEDIATE"))
        m_storage.m_transactionError = m_storage.m_lastError;
    sqlite3_busy_timeout(m_storage.m_db, kBusyTimeoutMs);
}

StorageService::Transaction::~Transaction()
{
    StorageService& s = m_storage;
    if (!s.m_db || s.m_transactionDepth == 0)
        return;
    if (--s.m_transactionDepth > 0)
        return;
    if (std::exchange(s.m_transactionDeferred, false) && !s.commitDeferred())
        return;
    // What earlier writes left pending goes into this transaction too.
    bool ok = s.m_transactionError == 0;
    for (auto it = s.m_pending.cbegin(); ok && it != s.m_pending.cend(); ++it)
        ok = s.m_transactionBefore.contains(*it) || s.persistKey(*it);
    if (ok)
        ok = s.exec("COMMIT");
    const QHash<QString, Held> before = std::exchange(s.m_transactionBefore, {});
    if (ok) {
        s.m_pending.clear();
        s.noteSaved();
        s.reportWritten();
        return;
    }
    const int error = s.m_lastError;
    const QString text = s.m_lastErrorText;
    sqlite3_exec(s.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    s.m_lastError = error;
    s.m_lastErrorText = text;
    if (refusesTheValue(error)) {
        // All or nothing: a value the file can never take is undone in memory as well, and nothing
        // changed to report.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            s.restore(it.key(), it.value());
        s.m_written.clear();
    } else {
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            s.m_pending.insert(it.key());
    }
    s.noteFailure();
    s.reportWritten();
}

StorageService::WriterScope::WriterScope(StorageService& storage, const QObject* writer)
    : m_storage(storage)
    , m_previous(storage.m_writer)
{
    m_storage.m_writer = writer;
}

StorageService::WriterScope::~WriterScope()
{
    m_storage.m_writer = m_previous;
}

void StorageService::noteWritten(const QString& key)
{
    m_written.append({key, m_writer});
    if (m_transactionDepth == 0)
        reportWritten();
}

void StorageService::reportWritten()
{
    // One report per writer, in the order of their first write. Taken first: a listener may write.
    const QList<QPair<QString, const QObject*>> written = std::exchange(m_written, {});
    QList<const QObject*> writers;
    for (const auto& [key, writer] : written)
        if (!writers.contains(writer))
            writers.append(writer);
    for (const QObject* writer : writers) {
        QStringList keys;
        for (const auto& [key, by] : written)
            if (by == writer && !keys.contains(key))
                keys.append(key);
        emit m_events.written(keys, writer);
    }
}
