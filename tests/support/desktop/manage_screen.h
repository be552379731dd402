#pragma once

#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_service.h"
#include "desktop/options/manage_desktop.h"

#include <QByteArray>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class Notice;
class QLineEdit;

// For test classes of the options screen: a store in a folder of its own, then the controllers and
// the screen over it, wired as the root wires them.
class ManageScreenFixture {
protected:
    ManageScreenFixture() = default;
    ~ManageScreenFixture() = default;
    ManageScreenFixture(const ManageScreenFixture&) = delete;
    ManageScreenFixture& operator=(const ManageScreenFixture&) = delete;

    // A new folder and empty store, for the test to seed before start(). Fails the current test
    // and returns false when the store cannot be opened.
    [[nodiscard]] bool setUp();
    void tearDown();
    // The controllers and the screen over the store as seeded so far; the screen is shown.
    void start();

    template <typename W = QWidget> W* find(const QString& name) const { return m_screen->findChild<W*>(name); }
    template <typename W = QWidget> W* find(const char* name) const { return find<W>(QLatin1String(name)); }
    // Clicks the entry of a section in the menu column. Fails the current test and returns false
    // when the entry is missing or hidden.
    [[nodiscard]] bool openSection(const char* entry);
    // The text of the label of that name; fails the current test when there is none.
    QString text(const char* name) const;
    QLineEdit* nameField() const;
    Notice* notice() const;
    bool noticeShown() const;
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Writes the bytes to that file of the folder; fails the current test and returns false when it cannot.
    [[nodiscard]] bool writeFile(const QString& name, const QByteArray& bytes);
    // Picks the file through the import card; the dialogs of the flow are left to the caller.
    [[nodiscard]] bool importFile(const QString& file);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageService> m_store;
    std::unique_ptr<PuzzleController> m_puzzle;
    std::unique_ptr<AtelierController> m_atelier;
    std::unique_ptr<ManageDesktop> m_screen;
    std::unique_ptr<QSignalSpy> m_dataChanged;
};
