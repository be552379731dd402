/*
 * Opens and closes the stores behind the atelier test fixtures and offers shortcuts for reading
 * and writing their keys. The memory fixture resets the clock to the system source on both open
 * and close, so a clock swapped by one test does not reach the next. The file fixture opens its
 * store in a temporary folder and lets the caller seed it, and only then creates and initialises
 * the controller over it.
 */
#include "support/core/atelier_fixtures.h"

#include "core/models/clock.h"

#include <QTest>

bool AtelierStoreFixture::openStore()
{
    Clock::setSource(nullptr);
    m_store = std::make_unique<StorageService>();
    QString error;
    if (m_store->init(QStringLiteral(":memory:"), &error))
        return true;
    QTest::qFail(qPrintable(QStringLiteral("the store cannot be opened: ") + error), __FILE__, __LINE__);
    return false;
}

void AtelierStoreFixture::closeStore()
{
    m_store.reset();
    Clock::setSource(nullptr);
}

QString AtelierStoreFixture::stored(const QString& key) const
{
    // A missing key reads as "<absent>", so a test can compare it like any stored text.
    return m_store->getString(key).value_or(QStringLiteral("<absent>"));
}

void AtelierStoreFixture::useCartridgeB(const QString& materials, const QString& works)
{
    put(QStringLiteral("current_cartridge_id"), QStringLiteral("B"));
    put(QStringLiteral("B_material_data"), materials);
    if (!works.isEmpty())
        put(QStringLiteral("B_atelier_works_data"), works);
}

AtelierFixture::AtelierFixture(const std::function<void(StorageService&)>& prepare)
{
    QString error;
    if (!dir.isValid() || !store.init(dir.filePath(QStringLiteral("preferences.sqlite3")), &error))
        QTest::qFail(qPrintable(QStringLiteral("the store cannot be opened: ") + error), __FILE__, __LINE__);
    if (prepare)
        prepare(store);
    controller = std::make_unique<AtelierController>(store);
    controller->init();
}
