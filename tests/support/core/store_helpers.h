#pragma once

#include "core/services/storage_service.h"

#include <QString>
#include <QTemporaryDir>

#include <map>

// Every key and value of a store, in key order, to compare a store before and after an operation.
using StoreSnapshot = std::map<QString, StoredValue>;

StoreSnapshot snapshot(const StorageService& store);
// What the database file at `path` holds, read through a connection of its own. Fails the current
// test when the file cannot be opened, so that an empty snapshot never passes for a match.
StoreSnapshot snapshotOnDisk(const QString& path);

// Store files in a temporary folder of their own. Each fresh() names a new file, so that no test
// reads what another one left behind.
class StoreFiles final {
public:
    QString fresh();
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

// For test classes whose tests each start on a new, empty store in memory and on the system clock.
class MemoryStoreFixture {
protected:
    MemoryStoreFixture() = default;
    ~MemoryStoreFixture() = default;
    MemoryStoreFixture(const MemoryStoreFixture&) = delete;
    MemoryStoreFixture& operator=(const MemoryStoreFixture&) = delete;

    // Fails the current test and returns false when the store cannot be opened.
    [[nodiscard]] bool openStore();
    void closeStore();

    StorageService m_store;
};

// For test classes whose tests each start on the system clock and a new, empty store in a file
// named after the test function and data row, so that the file can be read back through a
// second connection.
class FileStoreFixture {
protected:
    FileStoreFixture() = default;
    ~FileStoreFixture() = default;
    FileStoreFixture(const FileStoreFixture&) = delete;
    FileStoreFixture& operator=(const FileStoreFixture&) = delete;

    // Fails the current test and returns false when the store cannot be opened.
    [[nodiscard]] bool openStore();
    void closeStore();

    QTemporaryDir m_dir;
    StorageService m_store;
    QString m_path;
};
