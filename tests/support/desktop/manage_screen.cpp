/*
 * Sets up the options screen for a test in three steps. setUp gives a temporary folder and an
 * empty store, the test seeds the store, and start builds both controllers and the screen over it.
 * tearDown destroys everything in reverse, and the remaining helpers find, click and write through
 * that screen and folder.
 */
#include "support/desktop/manage_screen.h"

#include "desktop/dialogs/file_dialogs.h"
#include "desktop/dialogs/notice.h"
#include "support/desktop/widget_helpers.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

bool ManageScreenFixture::setUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<StorageService>();
    QString error;
    // The folder is checked first, so init is never attempted on a path inside a folder that does
    // not exist.
    if (m_dir->isValid() && m_store->init(m_dir->filePath(QStringLiteral("preferences.sqlite3")), &error))
        return true;
    QTest::qFail(qPrintable(QStringLiteral("the store cannot be opened: ") + error), __FILE__, __LINE__);
    return false;
}

void ManageScreenFixture::tearDown()
{
    // The spy goes first because it watches the screen. The screen goes before the controllers it
    // was built over, and the store before the folder that holds its file.
    m_dataChanged.reset();
    m_screen.reset();
    m_atelier.reset();
    m_puzzle.reset();
    m_store.reset();
    m_dir.reset();
    // An answer left over by a failed test must not reach the next one.
    FileDialogs::instance().setNextFileName(QString());
    FileDialogs::instance().getOpenFileName(nullptr, QString(), QString(), QString());
}

void ManageScreenFixture::start()
{
    m_puzzle = std::make_unique<PuzzleController>(*m_store);
    m_atelier = std::make_unique<AtelierController>(*m_store);
    // Both controllers are initialised before the screen is built over them.
    m_puzzle->initApp();
    m_atelier->init();
    m_screen = std::make_unique<ManageDesktop>(*m_puzzle, *m_atelier, *m_store);
    // Connected before the spy, so the atelier reload and puzzle sync have already run by the time
    // the spy records the signal.
    QObject::connect(m_screen.get(), &ManageDesktop::dataChanged, m_screen.get(), [this] {
        m_atelier->init();
        m_puzzle->syncData();
    });
    m_dataChanged = std::make_unique<QSignalSpy>(m_screen.get(), &ManageDesktop::dataChanged);
    m_screen->resize(1200, 900);
    m_screen->show();
}

bool ManageScreenFixture::openSection(const char* entry)
{
    return clickWidget(find(entry));
}

QString ManageScreenFixture::text(const char* name) const
{
    if (const auto* label = find<QLabel>(name))
        return label->text();
    QTest::qFail(qPrintable(QStringLiteral("no label named %1").arg(QLatin1String(name))), __FILE__, __LINE__);
    return QString();
}

QLineEdit* ManageScreenFixture::nameField() const
{
    return find<QLineEdit>("cartridgeNameField");
}

Notice* ManageScreenFixture::notice() const
{
    // Returns the current notice even when it is hidden; noticeShown counts only a visible one.
    return Notice::current(m_screen.get());
}

bool ManageScreenFixture::noticeShown() const
{
    return shownNotice(m_screen.get()) != nullptr;
}

bool ManageScreenFixture::writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(path(name));
    // A short write counts as a failure, just as a failed open does.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(file.fileName())), __FILE__, __LINE__);
    return false;
}

bool ManageScreenFixture::importFile(const QString& file)
{
    if (!openSection("entryBackup"))
        return false;
    // Queued before the click, so the file dialog the button opens takes this answer.
    FileDialogs::instance().setNextFileName(file);
    return clickWidget(find("importButton"));
}
