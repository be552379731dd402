#pragma once

#include "core/controllers/atelier_controller.h"
#include "core/services/storage_service.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// For test classes of the atelier controller: each test starts on the system clock and a store in
// memory of its own (a new object, so that no connection to its events outlives the test), with
// the shortcuts those tests share.
class AtelierStoreFixture {
protected:
    AtelierStoreFixture() = default;
    ~AtelierStoreFixture() = default;
    AtelierStoreFixture(const AtelierStoreFixture&) = delete;
    AtelierStoreFixture& operator=(const AtelierStoreFixture&) = delete;

    // Fails the current test and returns false when the store cannot be opened.
    [[nodiscard]] bool openStore();
    void closeStore();

    void put(const QString& key, const QString& text) { m_store->setString(key, text); }
    // The text stored under `key`, or "<absent>".
    QString stored(const QString& key) const;
    // Cartridge B starts empty, so each test lays out exactly the containers it needs.
    void useCartridgeB(const QString& materials, const QString& works = QString());

    std::unique_ptr<StorageService> m_store;
};

// A store in a file of its own and an atelier controller loaded over it, once `prepare` has
// written what the test needs: cartridge "A" with the built-in library unless prepared otherwise.
// A store that cannot be opened fails the current test; the controller then works on a closed one.
struct AtelierFixture {
    explicit AtelierFixture(const std::function<void(StorageService&)>& prepare = {});

    QTemporaryDir dir;
    StorageService store;
    std::unique_ptr<AtelierController> controller;
};
