/*
 * Gives tests stores that start from a clean slate, and snapshots of what a store holds. Each
 * fixture resets the clock to the system source on open and on close. Each opens an empty store,
 * in memory or in a fresh file, and fails the current test when it cannot.
 */
#include "support/core/store_helpers.h"

#include "core/models/clock.h"

#include <QFile>
#include <QTest>

StoreSnapshot snapshot(const StorageService& store)
{
    StoreSnapshot values;
    for (const QString& key : store.keys())
        values.emplace(key, *store.get(key));
    return values;
}

StoreSnapshot snapshotOnDisk(const QString& path)
{
    StorageService other;
    QString error;
    if (!other.init(path, &error)) {
        QTest::qFail(qPrintable(QStringLiteral("the store file cannot be read: ") + error), __FILE__, __LINE__);
        return {};
    }
    return snapshot(other);
}

QString StoreFiles::fresh()
{
    // The counter goes up before use, so the first name is s1.sqlite3, then s2.sqlite3.
    return m_dir.filePath(QStringLiteral("s%1.sqlite3").arg(++m_count));
}

bool MemoryStoreFixture::openStore()
{
    Clock::setSource(nullptr);
    QString error;
    if (m_store.init(QStringLiteral(":memory:"), &error))
        return true;
    QTest::qFail(qPrintable(QStringLiteral("the store cannot be opened: ") + error), __FILE__, __LINE__);
    return false;
}

void MemoryStoreFixture::closeStore()
{
    m_store.close();
    Clock::setSource(nullptr);
}

bool FileStoreFixture::openStore()
{
    Clock::setSource(nullptr);
    if (!m_dir.isValid()) {
        QTest::qFail("no temporary folder for the store", __FILE__, __LINE__);
        return false;
    }
    // The data tag is hashed to a number, so the name is the test function, an underscore, that
    // number and the suffix; each data row of a test then gets a file of its own.
    m_path = m_dir.filePath(QStringLiteral("%1_%2.sqlite3")
                                .arg(QString::fromLatin1(QTest::currentTestFunction()))
                                .arg(QString::number(qHash(QString::fromUtf8(QTest::currentDataTag())))));
    // A file left behind by an earlier run of the same test and row is removed, so the store
    // starts empty.
    QFile::remove(m_path);
    QString error;
    if (!m_store.init(m_path, &error)) {
        QTest::qFail(qPrintable(QStringLiteral("the store cannot be opened: ") + error), __FILE__, __LINE__);
        return false;
    }
    return true;
}

void FileStoreFixture::closeStore()
{
    m_store.close();
    Clock::setSource(nullptr);
}
