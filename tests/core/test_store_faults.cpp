#include "core/controllers/atelier_controller.h"
#include "core/services/storage_service.h"
#include "support/core/http_endpoint.h"
#include "support/core/store_helpers.h"
#include "support/core/stall_meter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>
#include <unistd.h>

#include <memory>

namespace {

enum class Fault {
    lock,           // another connection holds the write lock longer than the store waits
    fullDisk,       // the file may not grow: the database's page limit is its current size
    readOnlyFile,   // the store's files refuse writing (immutable, which holds even for root)
    readOnlyFolder, // the folder refuses new files and removals
};

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Makes a file or folder refuse changes, and undoes it. Root ignores permission bits, so the
// immutable attribute is used where it is available; otherwise the permission bits.
bool setWritable(const QString& path, bool writable)
{
    if (::geteuid() == 0)
        return run(QStringLiteral("chattr"), {writable ? QStringLiteral("-i") : QStringLiteral("+i"), path});
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ExeOwner | QFile::ExeUser;
    return QFile::setPermissions(path, writable ? readOnly | QFile::WriteOwner | QFile::WriteUser : readOnly);
}

// Whether root can make a file here immutable (not on every file system, nor in every container).
bool immutableAttributeWorks()
{
    QTemporaryDir dir;
    const QString probe = dir.filePath(QStringLiteral("probe"));
    QFile file(probe);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    const bool works = run(QStringLiteral("chattr"), {QStringLiteral("+i"), probe});
    if (works)
        run(QStringLiteral("chattr"), {QStringLiteral("-i"), probe});
    return works;
}

bool execOn(sqlite3* db, const QByteArray& sql)
{
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One fault on the store at `path`, on until stopped or destroyed.
class Injected {
public:
    Injected(Fault fault, StorageService& store, const QString& path)
        : m_fault(fault)
        , m_store(store)
        , m_path(path)
    {
    }
    ~Injected() { stop(); }
    Injected(const Injected&) = delete;
    Injected& operator=(const Injected&) = delete;

    [[nodiscard]] bool start()
    {
        m_on = true;
        switch (m_fault) {
        case Fault::lock:
            return sqlite3_open(m_path.toUtf8().constData(), &m_other) == SQLITE_OK &&
                   execOn(m_other, "BEGIN IMMEDIATE");
        case Fault::fullDisk: {
            sqlite3* db = m_store.connectionForTesting();
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &statement, nullptr);
            const bool read = sqlite3_step(statement) == SQLITE_ROW;
            const int pages = read ? sqlite3_column_int(statement, 0) : 0;
            sqlite3_finalize(statement);
            return read && execOn(db, "PRAGMA max_page_count=" + QByteArray::number(pages));
        }
        case Fault::readOnlyFile:
            for (const QString& file : files())
                if (!setWritable(file, false))
                    return false;
            return true;
        case Fault::readOnlyFolder:
            return setWritable(folder(), false);
        }
        return false;
    }

    void stop()
    {
        if (!m_on)
            return;
        m_on = false;
        switch (m_fault) {
        case Fault::lock:
            execOn(m_other, "COMMIT");
            sqlite3_close(m_other);
            m_other = nullptr;
            break;
        case Fault::fullDisk:
            execOn(m_store.connectionForTesting(), "PRAGMA max_page_count=1073741823");
            break;
        case Fault::readOnlyFile:
            for (const QString& file : files())
                setWritable(file, true);
            break;
        case Fault::readOnlyFolder:
            setWritable(folder(), true);
            break;
        }
    }

private:
    // The database and its log. The log index stays writable: it is shared memory, mapped once.
    QStringList files() const
    {
        QStringList all{m_path};
        if (QFile::exists(m_path + QStringLiteral("-wal")))
            all.append(m_path + QStringLiteral("-wal"));
        return all;
    }
    QString folder() const { return QFileInfo(m_path).absolutePath(); }

    const Fault m_fault;
    StorageService& m_store;
    const QString m_path;
    sqlite3* m_other = nullptr;
    bool m_on = false;
};

// The labels of the one category a store file holds under `key`, as a fresh start reads them.
QStringList storedLabels(const QString& path, const QString& key)
{
    StorageService reopened;
    if (!reopened.init(path))
        return {QStringLiteral("(the store did not open)")};
    const auto library = json::parse(reopened.getString(key).value_or(QString()));
    if (!library || !library->is_array() || library->size() != 1)
        return {QStringLiteral("(not one category)")};
    QStringList labels;
    for (const Json& item : (*library)[0]["items"])
        labels << QString::fromStdString(item.value("l", std::string()));
    return labels;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestStoreFaults : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> m_other{nullptr, &sqlite3_close};
    QString m_path;

    // Another program's connection to the store's file; closed when the test ends, even early, so
    // that a failed check never leaves a lock behind for the next test.
    [[nodiscard]] sqlite3* otherConnection()
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(m_path.toUtf8().constData(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            QTest::qFail("a second connection cannot be opened", __FILE__, __LINE__);
            return nullptr;
        }
        m_other.reset(db);
        return db;
    }
    void closeOtherConnection() { m_other.reset(); }

    // Closes the store and opens the file again: true when it holds exactly `expected`.
    [[nodiscard]] bool restartShows(StorageService& store, const StoreSnapshot& expected) const
    {
        store.close();
        StorageService reopened;
        return reopened.init(m_path) && snapshot(reopened) == expected;
    }

    [[nodiscard]] bool freshStore(StorageService& store)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("data/preferences.sqlite3"));
        QString error;
        if (m_dir->isValid() && store.init(m_path, &error))
            return true;
        QTest::qFail(qPrintable(QStringLiteral("the store cannot be opened: ") + error), __FILE__, __LINE__);
        return false;
    }

private slots:
    void cleanup()
    {
        closeOtherConnection();
        m_dir.reset();
    }

    // Every kind of write made while the file refuses it: a value that needs new pages, a plain
    // value, a transaction of two, a removal, a list given as text and a string given as UTF-8.
    void faultKeepsWhatWasMadeUntilItCanBeWritten_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("fails");   // whether the fault stops writes at all
        QTest::addColumn<bool>("byRetry"); // cleared by the retry action, or by the next edit
        const struct {
            const char* name;
            Fault fault;
            bool fails;
        } faults[] = {
            {"lock held beyond the timeout", Fault::lock, true},
            {"full disk", Fault::fullDisk, true},
            {"read-only file", Fault::readOnlyFile, true},
            // The log and its index exist already, so writes go on; nothing may be lost either way.
            {"folder made read-only while running", Fault::readOnlyFolder, false},
        };
        for (const auto& f : faults) {
            QTest::addRow("%s, then retry", f.name) << f.fault << f.fails << true;
            QTest::addRow("%s, then the next edit", f.name) << f.fault << f.fails << false;
        }
    }
    void faultKeepsWhatWasMadeUntilItCanBeWritten()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, fails);
        QFETCH(bool, byRetry);
        if (fault == Fault::readOnlyFile && ::geteuid() != 0)
            QSKIP("permission bits do not stop a connection that is already open, and the immutable attribute "
                  "needs root");
        if ((fault == Fault::readOnlyFile || fault == Fault::readOnlyFolder) && ::geteuid() == 0 &&
            !immutableAttributeWorks())
            QSKIP("this file system or container does not let root set the immutable attribute");
        StorageService store;
        QVERIFY(freshStore(store));
        store.setString(QStringLiteral("title"), QStringLiteral("before"));
        store.setStringList(QStringLiteral("list"), {QStringLiteral("a")});
        store.setInt(QStringLiteral("count"), 1);
        store.setString(QStringLiteral("gone"), QStringLiteral("removed during the fault"));
        QVERIFY(store.isSaved());

        QSignalSpy failed(store.status(), &StoreStatus::saveFailed);
        QSignalSpy recovered(store.status(), &StoreStatus::saveRecovered);
        Injected injected(fault, store, m_path);
        QVERIFY(injected.start());

        store.setString(QStringLiteral("big"), QString(300000, QLatin1Char('x')));
        store.setString(QStringLiteral("title"), QStringLiteral("made during the fault ✨"));
        {
            StorageService::Transaction transaction(store);
            store.setStringList(QStringLiteral("list"), {QStringLiteral("a"), QStringLiteral("b")});
            store.setInt(QStringLiteral("count"), 2);
        }
        store.remove(QStringLiteral("gone"));
        store.setStringListText(QStringLiteral("text"), json::dumpStrings({QStringLiteral("t")}));
        store.setStringText(QStringLiteral("utf8"), QStringLiteral("[\"素材\"]").toUtf8());

        // Memory holds what was made, and the reads give it.
        const StoreSnapshot made = snapshot(store);
        QCOMPARE(made.size(), size_t(6));
        QCOMPARE(store.readUtf8(QStringLiteral("utf8")),
                 std::optional<QByteArray>(QStringLiteral("[\"素材\"]").toUtf8()));
        QCOMPARE(store.getString(QStringLiteral("title")),
                 std::optional<QString>(QStringLiteral("made during the fault ✨")));
        QCOMPARE(store.getStringList(QStringLiteral("list"))->size(), 2);
        QVERIFY(!store.contains(QStringLiteral("gone")));
        if (fails) {
            QVERIFY(!failed.isEmpty());
            QVERIFY(!failed.last().first().toString().isEmpty());
            QCOMPARE(store.failureReason(), failed.last().first().toString());
            QVERIFY(!store.isSaved());
            QVERIFY(store.isPending(QStringLiteral("title")));
            QVERIFY(store.isPending(QStringLiteral("gone")));
            // Until the fault clears, a retry fails again and says so.
            const qsizetype reports = failed.size();
            QVERIFY(!store.retryPending());
            QCOMPARE(failed.size(), reports + 1);
        } else {
            QCOMPARE(failed.size(), 0);
            QVERIFY(store.isSaved());
        }
        QCOMPARE(recovered.size(), 0);

        injected.stop();
        if (byRetry)
            QVERIFY(store.retryPending());
        else
            store.setString(QStringLiteral("after"), QStringLiteral("the next edit"));
        QVERIFY(store.isSaved());
        QVERIFY(store.failureReason().isEmpty());
        QCOMPARE(recovered.size(), fails ? 1 : 0);
        StoreSnapshot expected = made;
        if (!byRetry)
            expected.emplace(QStringLiteral("after"), StoredValue(QStringLiteral("the next edit")));
        QVERIFY(snapshot(store) == expected);
        QVERIFY(snapshotOnDisk(m_path) == expected);

        // A restart shows everything.
        QVERIFY(restartShows(store, expected));
    }

    // Large values are left in the file when the store opens. During a fault one of them still reads
    // as stored, and another written before it was ever read waits in memory until the file takes it.
    void largeValuesLeftInTheFileDuringAFault_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("lock held beyond the timeout") << Fault::lock;
        QTest::newRow("full disk") << Fault::fullDisk;
        QTest::newRow("read-only file") << Fault::readOnlyFile;
    }
    void largeValuesLeftInTheFileDuringAFault()
    {
        QFETCH(Fault, fault);
        if (fault == Fault::readOnlyFile && (::geteuid() != 0 || !immutableAttributeWorks()))
            QSKIP("the file cannot be made read-only for an open connection here");
        const QString library = QStringLiteral("[\"素材 🍣\"]").repeated(int(StorageService::kDeferredBytes / 10));
        const QString works = QString(int(StorageService::kDeferredBytes) * 2, QLatin1Char('w'));
        StorageService store;
        QVERIFY(freshStore(store));
        store.setString(QStringLiteral("library"), library);
        store.setString(QStringLiteral("works"), works);
        store.close();
        QVERIFY(store.init(m_path));

        QSignalSpy failed(store.status(), &StoreStatus::saveFailed);
        Injected injected(fault, store, m_path);
        QVERIFY(injected.start());
        QCOMPARE(store.readUtf8(QStringLiteral("library")), std::optional<QByteArray>(library.toUtf8()));
        // Larger than before, so that it needs new pages.
        const QString made = QString(int(StorageService::kDeferredBytes) * 4, QLatin1Char('m'));
        store.setString(QStringLiteral("works"), made);
        QVERIFY(!failed.isEmpty());
        QVERIFY(store.isPending(QStringLiteral("works")));
        QCOMPARE(store.getString(QStringLiteral("works")), std::optional<QString>(made));
        QVERIFY(store.contains(QStringLiteral("works")));

        injected.stop();
        QVERIFY(store.retryPending());
        const StoreSnapshot expected{{QStringLiteral("library"), StoredValue(library)},
                                     {QStringLiteral("works"), StoredValue(made)}};
        QVERIFY(snapshot(store) == expected);
        QVERIFY(snapshotOnDisk(m_path) == expected);
        QVERIFY(restartShows(store, expected));
    }

    // A write the file refuses outright (a trigger) is undone in memory instead of waiting forever,
    // and what waited for another reason still goes out with the next write.
    void refusedValueIsUndoneAndOthersStillWait()
    {
        StorageService store;
        QVERIFY(freshStore(store));
        store.setInt(QStringLiteral("x"), 1);
        sqlite3* other = otherConnection();
        QVERIFY(other);
        QVERIFY(execOn(other, "CREATE TRIGGER refuse_x BEFORE UPDATE ON preferences WHEN NEW.key = 'x' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QSignalSpy failed(store.status(), &StoreStatus::saveFailed);
        store.setInt(QStringLiteral("x"), 2);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(store.getInt(QStringLiteral("x")), std::optional<qint64>(1));
        QVERIFY(store.isSaved());

        QVERIFY(execOn(other, "BEGIN IMMEDIATE"));
        store.setString(QStringLiteral("y"), QStringLiteral("waits"));
        QVERIFY(store.isPending(QStringLiteral("y")));
        QVERIFY(execOn(other, "COMMIT"));
        closeOtherConnection();
        store.setString(QStringLiteral("z"), QStringLiteral("next"));
        QVERIFY(store.isSaved());
        const StoreSnapshot disk = snapshotOnDisk(m_path);
        QVERIFY(disk == snapshot(store));
        QCOMPARE(disk.at(QStringLiteral("y")), StoredValue(QStringLiteral("waits")));
    }

    // Ten thousand edits with a lock taken every hundred edits and held for ten: once it is
    // released, nothing is missing, on disk or after a restart.
    void tenThousandEditsWithRepeatedFaultsLoseNothing()
    {
        StorageService store;
        QVERIFY(freshStore(store));
        sqlite3* other = otherConnection();
        QVERIFY(other);
        QSignalSpy failed(store.status(), &StoreStatus::saveFailed);
        for (int i = 0; i < 10000; ++i) {
            if (i % 100 == 0)
                QVERIFY(execOn(other, "BEGIN IMMEDIATE"));
            if (i % 100 == 10)
                QVERIFY(execOn(other, "COMMIT"));
            if (i % 7 == 0) {
                StorageService::Transaction transaction(store);
                store.setInt(QStringLiteral("edit"), i);
                store.setStringList(QStringLiteral("list%1").arg(i % 13), {QString::number(i)});
            } else {
                store.setInt(QStringLiteral("edit"), i);
                store.setString(QStringLiteral("key%1").arg(i % 50), QString::number(i));
            }
        }
        closeOtherConnection();
        QVERIFY(failed.size() >= 100);
        QVERIFY(store.isSaved());
        const StoreSnapshot made = snapshot(store);
        QCOMPARE(made.at(QStringLiteral("edit")), StoredValue(qint64(9999)));
        QCOMPARE(made.at(QStringLiteral("key49")), StoredValue(QStringLiteral("9999")));
        QVERIFY(restartShows(store, made));
    }

    // Edits keep coming while another program holds the lock for two seconds; how long the event
    // loop stalls meanwhile is printed (the bench judges speed, not this test).
    void editsDuringATwoSecondLock()
    {
        StorageService store;
        QVERIFY(freshStore(store));
        sqlite3* other = otherConnection();
        QVERIFY(other);
        QVERIFY(execOn(other, "BEGIN IMMEDIATE"));
        int edits = 0;
        QTimer editor;
        editor.setInterval(16);
        connect(&editor, &QTimer::timeout, this, [&] {
            StorageService::Transaction transaction(store);
            store.setInt(QStringLiteral("edit"), ++edits);
            store.setString(QStringLiteral("canvas"), QString(20000, QLatin1Char('a' + edits % 26)));
        });
        editor.start();
        StallMeter meter;
        QTest::qWait(2000);
        QVERIFY(!store.isSaved());
        QVERIFY(execOn(other, "COMMIT"));
        closeOtherConnection();
        QTRY_VERIFY(store.isSaved());
        editor.stop();
        qInfo("%d edits, longest event-loop stall during the lock: %lld ms", edits, meter.longestMs());
        QVERIFY(snapshotOnDisk(m_path) == snapshot(store));
    }

    // Library edits while another program holds the file: each save reports the failure and keeps
    // the edit in memory, and two quick edits end with the last one stored once the file is free,
    // whether quitting, the retry or the next edit writes it.
    // With `background`, the library is committed by the store's writer thread (as a large one is):
    // the failure arrives through the event loop and the edit waits in memory all the same.
    void libraryEditsWaitingForTheFile_data()
    {
        QTest::addColumn<QString>("clearedBy");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("background");
        for (const bool background : {false, true}) {
            const char* how = background ? ", committed by the writer thread" : "";
            QTest::addRow("quitting%s", how) << QStringLiteral("quit") << QStringList{"一", "二"} << background;
            QTest::addRow("the retry%s", how) << QStringLiteral("retry") << QStringList{"一", "二"} << background;
            QTest::addRow("the next edit%s", how)
                << QStringLiteral("edit") << QStringList{"一", "二", "三"} << background;
        }
    }
    void libraryEditsWaitingForTheFile()
    {
        QFETCH(QString, clearedBy);
        QFETCH(QStringList, expected);
        QFETCH(bool, background);
        const QString key = QStringLiteral("A_material_data");
        StorageService store;
        QVERIFY(freshStore(store));
        if (background)
            store.setBackgroundBytesForTesting(0);
        store.setString(key, QStringLiteral(R"([{"name":"mine","items":[]}])"));
        AtelierController controller(store);
        controller.init();
        controller.selectCategory(0);
        QSignalSpy failed(store.status(), &StoreStatus::saveFailed);
        QSignalSpy recovered(store.status(), &StoreStatus::saveRecovered);
        Injected lock(Fault::lock, store, m_path);
        QVERIFY(lock.start());
        QVERIFY(controller.addItemData(Json{{"l", "一"}, {"v", "one"}}));
        QVERIFY(controller.addItemData(Json{{"l", "二"}, {"v", "two"}}));
        QTRY_VERIFY(!failed.isEmpty());
        QVERIFY(!failed.last().first().toString().isEmpty());
        QVERIFY(store.isPending(key));
        QVERIFY(!store.isSaved());
        QCOMPARE(controller.currentItems().size(), size_t(2));
        QCOMPARE(recovered.size(), 0);
        lock.stop();
        if (clearedBy == QLatin1String("retry"))
            QVERIFY(store.retryPending());
        else if (clearedBy == QLatin1String("edit"))
            QVERIFY(controller.addItemData(Json{{"l", "三"}, {"v", "three"}}));
        if (clearedBy != QLatin1String("quit")) {
            store.waitForWrites();
            QVERIFY(store.isSaved());
            QCOMPARE(recovered.size(), 1);
        }
        store.close();
        QCOMPARE(storedLabels(m_path, key), expected);
    }

    // Saves of the library committed by the writer thread: the key stays pending until the commit
    // returns, readers get the newest value meanwhile, a later save supersedes a queued one, and
    // quitting waits for the commit.
    void libraryCommittedByTheWriterThread_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the event loop reports it") << QStringLiteral("loop");
        QTest::newRow("two quick edits") << QStringLiteral("two");
        QTest::newRow("quitting right after") << QStringLiteral("quit");
    }
    void libraryCommittedByTheWriterThread()
    {
        QFETCH(QString, then);
        const QString key = QStringLiteral("A_material_data");
        StorageService store;
        QVERIFY(freshStore(store));
        store.setBackgroundBytesForTesting(0);
        store.setString(key, QStringLiteral(R"([{"name":"mine","items":[]}])"));
        QVERIFY(store.isSaved());
        AtelierController controller(store);
        controller.init();
        controller.selectCategory(0);
        QSignalSpy failed(store.status(), &StoreStatus::saveFailed);
        QVERIFY(controller.addItemData(Json{{"l", "一"}, {"v", "one"}}));
        // Not claimed as saved before the commit has returned to this thread.
        QVERIFY(store.isPending(key));
        QVERIFY(!store.isSaved());
        // Whoever reads the key meanwhile (the canvas, an export, a cartridge switch) gets the new value.
        QVERIFY(store.readUtf8(key).value_or(QByteArray()).contains("\"one\""));
        AtelierController reader(store);
        reader.init();
        reader.selectCategory(0);
        QCOMPARE(reader.currentItems().size(), size_t(1));

        QStringList expected{QStringLiteral("一")};
        if (then == QLatin1String("loop")) {
            QTRY_VERIFY(store.isSaved());
        } else if (then == QLatin1String("two")) {
            QVERIFY(controller.addItemData(Json{{"l", "二"}, {"v", "two"}}));
            QVERIFY(controller.addItemData(Json{{"l", "三"}, {"v", "three"}}));
            expected << QStringLiteral("二") << QStringLiteral("三");
            store.waitForWrites();
            QVERIFY(store.isSaved());
        }
        QCOMPARE(failed.size(), 0);
        if (then != QLatin1String("quit"))
            QCOMPARE(snapshotOnDisk(m_path).at(key), snapshot(store).at(key));
        store.close();
        QCOMPARE(storedLabels(m_path, key), expected);
    }

    // A favorite whose save failed is neither reported as added nor refused as a duplicate later:
    // pressing again once the fault is gone writes it.
    void favoriteThatFailedIsWrittenByTheNextPress()
    {
        StorageService store;
        QVERIFY(freshStore(store));
        AtelierController controller(store);
        controller.init();
        controller.updateStudioSlot(0, Json{{"l", "猫"}, {"v", "cat"}});
        Injected lock(Fault::lock, store, m_path);
        QVERIFY(lock.start());
        controller.saveToFavorites();
        QVERIFY(!store.isSaved());
        QCOMPARE(controller.studioFavorites().size(), 1);
        QVERIFY(!controller.saveToFavorites());
        QVERIFY(!store.isSaved());
        lock.stop();
        QVERIFY(controller.saveToFavorites());
        QVERIFY(store.isSaved());
        QCOMPARE(controller.studioFavorites().size(), 1);
        QCOMPARE(snapshotOnDisk(m_path).at(QStringLiteral("studio_favorites")),
                 StoredValue(controller.studioFavorites()));
    }

    // A dispatch whose history cannot be saved sends nothing and says why; once the fault is gone
    // the same set is sent, once, and its history is on disk.
    void dispatchWithUnsavedHistorySendsNothing()
    {
        StorageService store;
        QVERIFY(freshStore(store));
        HttpEndpoint endpoint;
        QVERIFY(endpoint.listen());
        store.setStringList(QStringLiteral("global_external_urls"), {endpoint.base()});
        AtelierController controller(store);
        controller.init();
        controller.updateStudioSlot(0, Json{{"l", "猫"}, {"v", "cat"}});
        Injected lock(Fault::lock, store, m_path);
        QVERIFY(lock.start());
        QStringList messages;
        controller.dispatchDualStream([&](const QString& m) { messages.push_back(m); });
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(isSaveFailureMessage(messages.first()), qPrintable(messages.first()));
        QVERIFY(!controller.isSending());
        QTest::qWait(100);
        QCOMPARE(endpoint.requests(), 0);

        lock.stop();
        controller.dispatchDualStream([&](const QString& m) { messages.push_back(m); });
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 10000);
        QCOMPARE(messages.last(), QStringLiteral("🚀 AIへ指令を送信しました！"));
        QCOMPARE(endpoint.requests(), 1);
        QVERIFY(store.isSaved());
        QCOMPARE(snapshotOnDisk(m_path).at(QStringLiteral("studio_history")), StoredValue(controller.studioHistory()));
    }

    // Without an address the set goes to the history only; if that fails, the message says so
    // instead of claiming the history has it.
    void historyOnlyDispatchReportsTheFailure()
    {
        StorageService store;
        QVERIFY(freshStore(store));
        AtelierController controller(store);
        controller.init();
        controller.updateStudioSlot(0, Json{{"l", "猫"}, {"v", "cat"}});
        Injected lock(Fault::lock, store, m_path);
        QVERIFY(lock.start());
        QStringList messages;
        controller.dispatchDualStream([&](const QString& m) { messages.push_back(m); });
        QCOMPARE(messages.size(), 1);
        QVERIFY2(isSaveFailureMessage(messages.first()), qPrintable(messages.first()));
        lock.stop();
        controller.dispatchDualStream([&](const QString& m) { messages.push_back(m); });
        QCOMPARE(messages.last(), QStringLiteral("URL未設定のため、履歴にのみ保存しました"));
        QVERIFY(store.isSaved());
    }
};

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "test_store_faults.moc"
