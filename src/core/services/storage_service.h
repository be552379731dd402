#pragma once

#include "core/models/json.h"
#include "core/services/store_status.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// A stored value has one of four kinds.
using StoredValue = std::variant<QString, qint64, bool, QStringList>;

// Tells the controllers that share records which keys another writer has just replaced, so that
// each can reread them instead of later saving an older copy over them.
class StoreEvents final : public QObject {
    Q_OBJECT
signals:
    // Sent by the store itself after each committed write or transaction: the keys whose value
    // changed, in the order written, and the writer in scope then (null when none was set).
    void written(const QStringList& keys, const QObject* writer);
};

// A typed read found a value of another kind under the key.
class StorageKindError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The preferences store: one SQLite file with a single key/value table. Reads come from an
// in-memory copy; every write reaches the database before it returns, except a large background
// transaction, which a writer thread commits while its keys stay pending. A write the file refuses
// (locked, full, read-only, I/O error) stays in memory as pending and is written again with the
// next write or on retryPending().
class StorageService final {
public:
    static StorageService& instance();

    StorageService();
    ~StorageService();
    StorageService(const StorageService&) = delete;
    StorageService& operator=(const StorageService&) = delete;

    // Default location of the store file.
    static QString defaultPath();

    // Opens (creating if needed) the store. On failure the store stays closed and `error`
    // names the file and the reason; an unreadable file is left untouched.
    bool init(const QString& path = QString(), QString* error = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // Typed reads: nothing when closed or absent; StorageKindError on a value of another kind.
    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<StoredValue> get(const QString& key) const;
    // A typed read in which a value of another kind counts as absent, so that readers fall back
    // on their defaults. T is QString, qint64, bool or QStringList.
    template <typename T> std::optional<T> read(const QString& key) const noexcept;
    bool contains(const QString& key) const;
    QStringList keys() const;
    // Values larger than this (in stored bytes) stay in the file when the store opens and are read
    // when first asked for; from then on memory holds them like any other value.
    static constexpr qsizetype kDeferredBytes = 64 * 1024;
    // Whether the value under the key is such a value not read yet: reading it costs a read of the file.
    bool isLeftInFile(const QString& key) const { return m_deferred.contains(key); }

    // Writes do nothing while the store is closed.
    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setBool(const QString& key, bool value);
    void setStringList(const QString& key, const QStringList& value);
    // A string list given in its stored form, a JSON array of strings in UTF-8, for savers that
    // write a large list straight into that form. It is decoded when first read.
    void setStringListText(const QString& key, const QByteArray& arrayText);
    // A string given as its UTF-8 bytes, for savers of large JSON records; decoded when first read
    // as a QString. readUtf8 hands such a record to a parser without the round trip through UTF-16.
    void setStringText(const QString& key, const QByteArray& utf8);
    // The string under the key in UTF-8; nothing when absent or of another kind.
    std::optional<QByteArray> readUtf8(const QString& key) const;
    // The string list under the key in its stored form, a JSON array of strings in UTF-8; nothing
    // when absent or of another kind. A list still kept as its text stays undecoded, so that a
    // reader that parses it anyway holds no second copy, and the next write replaces bytes only.
    std::optional<QByteArray> readListText(const QString& key) const;
    void set(const QString& key, const StoredValue& value);
    void remove(const QString& key);

    // The text under the key parsed as a JSON object; nothing for absent, empty, invalid or non-object text.
    std::optional<Json> getJson(const QString& key) const;
    void setJson(const QString& key, const Json& object);

    // True when every value in memory is also in the file: after a save, whether it reached the disk.
    // False while a background commit is still under way.
    bool isSaved() const { return m_pending.isEmpty() && m_inFlight.isEmpty(); }
    bool isPending(const QString& key) const { return m_pending.contains(key) || m_inFlight.contains(key); }
    // Waits for the writer thread to commit what it was given and reports the outcome (saveFailed
    // or saveRecovered) before returning, so that isSaved() is the final answer.
    void waitForWrites();
    // A background transaction at least this large (in stored bytes) is committed by the writer
    // thread; a smaller one is committed before the transaction's end returns.
    static constexpr qsizetype kBackgroundBytes = 512 * 1024;
    void setBackgroundBytesForTesting(qsizetype bytes) { m_backgroundBytes = bytes; }
    // Why the last write failed, in words for the user; empty once everything is saved again.
    QString failureReason() const { return m_failureReason; }
    // Writes the pending values again; true when nothing is left pending.
    bool retryPending();
    StoreStatus* status() { return &m_status; }
    // How long a write waits for a lock held by another connection before it counts as failed.
    static constexpr int kBusyTimeoutMs = 25;
    // The open connection, for tests that inject a fault into it.
    sqlite3* connectionForTesting() const { return m_db; }
    StoreEvents* events() { return &m_events; }

    // Names the writer of the writes made during its lifetime, for the reports of `events()`, so
    // that a listener can tell its own writes from those of others. Scopes nest.
    class WriterScope final {
    public:
        WriterScope(StorageService& storage, const QObject* writer);
        ~WriterScope();
        WriterScope(const WriterScope&) = delete;
        WriterScope& operator=(const WriterScope&) = delete;

    private:
        StorageService& m_storage;
        const QObject* m_previous;
    };

    // Groups the writes made during its lifetime into one transaction. Nested groups join the outer one.
    // A Background transaction changes memory at once and is committed as a whole when it ends: by
    // the writer thread when it is large (its keys pending until the commit returns; a later one
    // still queued replaces it), otherwise at once.
    class Transaction final {
    public:
        enum Mode { Now, Background };
        explicit Transaction(StorageService& storage, Mode mode = Now);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        StorageService& m_storage;
    };

private:
    class Checkpointer;
    class Writer;
    struct Job;
    static int walCommitted(void* self, sqlite3* db, const char* name, int pages);

    // A value kept as its stored text until someone reads it: a string list's JSON array, or a
    // string's UTF-8 bytes.
    struct RawText {
        QByteArray bytes;
        bool list = false;
    };
    // A key's value in memory, its absence, or a value still left in the file (`deferred`: whether
    // it is a list), as it was before a write.
    struct Held {
        std::optional<StoredValue> value;
        std::optional<RawText> text;
        std::optional<bool> deferred;
    };

    bool exec(const char* sql);
    void captureError();
    // A connection with the settings every connection of the store uses; nothing on failure.
    static sqlite3* openConnection(const QByteArray& path, int flags, QString* error);
    // Replaces the connection with a new one, which sees a file or folder made writable again.
    bool reconnect();
    void write(const QString& key, const StoredValue& value);
    void writeText(const QString& key, const RawText& text);
    bool upsert(const QString& key, const char* kind, const QByteArray& text);
    bool erase(const QString& key);
    // Writes the memory value of `key`, or removes the row when memory holds none.
    bool persistKey(const QString& key);
    // Writes `key` (when given) and everything pending; the memory copy is already updated.
    void commitChange(const QString& key, const Held& before);
    Held hold(const QString& key) const;
    void restore(const QString& key, const Held& held);
    void noteFailure();
    void noteSaved();
    void reloadCache();
    // Reads every row but leaves the values over kDeferredBytes in the file; false when the file
    // does not allow it (another text encoding, no row ids), and then nothing is taken.
    bool readSmallValues();
    // Puts one row read from the file into memory; a row whose text does not fit its kind is left out.
    // `listAsText`: a string list that decodes is kept as its text, as if written by setStringListText.
    void takeRow(const QString& key, const QString& kind, const QByteArray& bytes, bool listAsText = false) const;
    // Reads a value left in the file into memory. False when the file cannot be read now: the key
    // then stays deferred (present, unreadable) and is read again when next asked for.
    bool loadDeferred(const QString& key) const;
    // Commits a transaction that changed memory only so far: the keys of m_transactionBefore.
    bool commitDeferred();
    // Hands the keys' memory values (and everything pending) to the writer thread.
    void commitInBackground(const QStringList& keys);
    // Before the connection of this thread writes: the writer must be done, so that the two never
    // wait on each other's lock.
    void settle();
    // Applies what the writer thread reported.
    void collectOutcomes();
    const StoredValue* lookup(const QString& key) const;
    // Records a changed key for the next report; reports at once outside a transaction.
    void noteWritten(const QString& key);
    void reportWritten();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr; // prepared once: every save runs it
    std::unique_ptr<Checkpointer> m_checkpointer;
    QString m_path;
    // The memory copy. Lists written as text, and strings as read from the file or written as
    // UTF-8, stay text until something reads them: a large library costs no conversion at start-up.
    mutable QHash<QString, StoredValue> m_values;
    mutable QHash<QString, RawText> m_texts;
    // Keys whose large value is still only in the file (with whether it is a list). A key is in at
    // most one of m_values, m_texts and m_deferred.
    mutable QHash<QString, bool> m_deferred;
    StoreEvents m_events;
    StoreStatus m_status;
    // Keys whose memory value has not reached the file yet.
    QSet<QString> m_pending;
    QString m_failureReason;
    int m_lastError = 0;
    QString m_lastErrorText;
    int m_transactionDepth = 0;
    const QObject* m_writer = nullptr;
    QList<QPair<QString, const QObject*>> m_written; // changed keys not yet reported
    // The first error inside the running transaction; later writes in it only change memory.
    int m_transactionError = 0;
    QHash<QString, Held> m_transactionBefore;
    // The running outermost transaction only changes memory; it is committed at its end.
    bool m_transactionDeferred = false;
    qsizetype m_backgroundBytes = kBackgroundBytes;
    std::unique_ptr<Writer> m_backgroundWriter;
    // Keys handed to the writer thread, with the last job that carries each.
    QHash<QString, quint64> m_inFlight;
    QHash<quint64, QStringList> m_jobKeys;
    quint64 m_lastJob = 0;
};
