/*
 * Tests the bulk import of material rows into an atelier category through
 * AtelierController::importMaterials. Each test works against a StorageService on its own SQLite
 * file. A test builds a controller on the shared store, runs one import, and checks the outcome's
 * status and count, the in-memory categories, the selection and the stored material text, often
 * after reopening the file. The store's written signal is used to count saves. Store failures are
 * made by adding SQLite triggers straight to the database file. The last test also checks that a
 * PuzzleController on the same store takes up the imported library.
 */
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_keys.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

using MaterialImport::Row;
using Outcome = AtelierController::ImportOutcome;

// Registers the outcome status with the meta-type system so QFETCH can carry it as a data column
// in refused_data.
Q_DECLARE_METATYPE(AtelierController::ImportOutcome::Status)

namespace {

// Gives the full storage name of a key under the prefix "A", which is where these tests read the
// controllers' stored data.
QString key(const StorageKeys::Key& k)
{
    return StorageKeys::name(k, QStringLiteral("A"));
}

Row row(const char* label, const char* spell)
{
    // The third field of a row is left empty in every row these tests build.
    return {QString::fromUtf8(label), QString::fromUtf8(spell), QString()};
}

QString dumpList(const AtelierController::JsonList& list)
{
    // Copies the list into one JSON array so that two snapshots, taken before and after an import,
    // can be compared as plain strings.
    Json array = Json::array();
    for (const Json& e : list)
        array.push_back(e);
    return json::dumpQ(array);
}

// The spells of a stored category, read back from the text the store holds.
QStringList storedSpells(const QString& materialText, const QString& categoryName)
{
    QStringList out;
    const auto parsed = json::parse(materialText);
    // Text that fails to parse, or is not an array, yields a marker list that no expected spell
    // list can equal, so the comparison fails rather than matching an empty result.
    if (!parsed || !parsed->is_array())
        return {QStringLiteral("<unreadable>")};
    // Every category with a matching name contributes its items' "v" values in order, so two
    // categories with the same name would be joined into one list.
    for (const Json& c : *parsed)
        if (json::qs(json::stringOr(c, "name")) == categoryName)
            for (const Json& item : c["items"])
                out.append(json::qs(json::stringOr(item, "v")));
    return out;
}

} // namespace

class TestAtelierImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Each run gets a file name made from m_runs, so no test, and no data row, starts with
    // another's stored data.
    QString m_path;
    std::unique_ptr<StorageService> m_store;
    int m_runs = 0;

    // Makes the store refuse any write of `refusedKey` from now on, as a full disk would.
    void refuseWritesOf(const QString& refusedKey)
    {
        // Opens a second connection to the store's file, outside StorageService, and adds two
        // triggers on the preferences table. One aborts an INSERT of the key and the other an
        // UPDATE, so both a first write and an overwrite fail. The triggers live in the file, so
        // they stay in force for the open store and for any later connection.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        for (const char* when : {"INSERT", "UPDATE"}) {
            const QByteArray sql =
                QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON preferences WHEN NEW.key = '%2' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                    .arg(QString::fromLatin1(when), refusedKey)
                    .toUtf8();
            QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
    }

private slots:
    void init()
    {
        // init runs before each test run, so every run opens a fresh numbered file in the shared
        // temporary directory.
        m_path = m_dir.filePath(QStringLiteral("store%1.sqlite3").arg(++m_runs));
        m_store = std::make_unique<StorageService>();
        QVERIFY(m_store->init(m_path));
    }
    // Closing the store here releases the file before the next run opens a new one.
    void cleanup() { m_store.reset(); }

    void intoNewCategory()
    {
        AtelierController atelier(*m_store);
        atelier.init();
        const size_t before = atelier.categories().size();
        QSignalSpy written(m_store->events(), &StoreEvents::written);
        // An index of -1 with a name asks for a new category. The second row has an empty label,
        // and the third has padding in both its label and its spell.
        const Outcome outcome = atelier.importMaterials(
            {row("銀髪", "silver hair"), row("", "cherry blossoms"), row("  1人の少女 ", " 1girl ")},
            {-1, QStringLiteral(" AIインポート "), 0xFF1E88E5u});
        QCOMPARE(outcome.status, Outcome::Imported);
        QCOMPARE(outcome.count, 3);
        // The new category is appended, so its index is the category count taken before the
        // import.
        QCOMPARE(outcome.categoryIndex, int(before));
        QCOMPARE(written.count(), 1); // one save, one transaction
        QCOMPARE(atelier.categories().size(), before + 1);
        QCOMPARE(atelier.selectedCategoryIndex(), std::optional<int>(int(before)));
        // The stored record shows the name trimmed, the colour 0xFF1E88E5 written in decimal as
        // 4280191205, the empty label replaced by the spell, both fields of the third row trimmed,
        // and every item marked as not default.
        QCOMPARE(json::dumpQ(atelier.categories().back()),
                 QStringLiteral(R"({"name":"AIインポート","color":4280191205,"items":[)"
                                R"({"l":"銀髪","v":"silver hair","isDefault":false},)"
                                R"({"l":"cherry blossoms","v":"cherry blossoms","isDefault":false},)"
                                R"({"l":"1人の少女","v":"1girl","isDefault":false}],"isDefault":false})"));

        // On disk, not only in the store's memory copy.
        m_store.reset();
        // The first store is reset before this, so these values are read back from the file
        // itself.
        StorageService reopened;
        QVERIFY(reopened.init(m_path));
        QCOMPARE(
            storedSpells(reopened.getString(key(StorageKeys::materialData)).value_or(QString()),
                         QStringLiteral("AIインポート")),
            (QStringList{QStringLiteral("silver hair"), QStringLiteral("cherry blossoms"), QStringLiteral("1girl")}));
    }

    void intoExistingCategory_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::newRow("chosen from the list") << false;
        // A new name that matches an existing user category merges into that category instead of
        // adding a second one with the same name.
        QTest::newRow("a new name that is taken") << true;
    }
    void intoExistingCategory()
    {
        QFETCH(bool, byName);
        AtelierController atelier(*m_store);
        atelier.init();
        // The user category gets one item first, so the check can show that the import appends
        // after "red" and does not replace it.
        atelier.addCategoryData(Json{{"name", "マイ素材"}, {"color", 4288585374u}});
        QVERIFY(atelier.addItemData(Json{{"l", "赤"}, {"v", "red"}}));
        const int index = int(atelier.categories().size()) - 1;
        const size_t count = atelier.categories().size();
        AtelierController::ImportTarget target;
        if (byName)
            target.newName = QStringLiteral("マイ素材");
        else
            target.categoryIndex = index;
        const Outcome outcome = atelier.importMaterials({row("青", "blue"), row("緑", "green")}, target);
        QCOMPARE(outcome.status, Outcome::Imported);
        QCOMPARE(outcome.categoryIndex, index);
        // The category count is unchanged in both rows: no new category is created.
        QCOMPARE(atelier.categories().size(), count);
        QCOMPARE(storedSpells(m_store->getString(key(StorageKeys::materialData)).value_or(QString()),
                              QStringLiteral("マイ素材")),
                 (QStringList{QStringLiteral("red"), QStringLiteral("blue"), QStringLiteral("green")}));
    }

    void refused_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Outcome::Status>("status");
        const QList<QStringList> good{{QStringLiteral("青"), QStringLiteral("blue")}};
        const QString fresh = QStringLiteral("新");
        // Each row is refused before anything is written. The "only refused spells" row drops a
        // blank spell and a 1001-character spell, which leaves nothing to import.
        QTest::newRow("no rows") << QList<QStringList>() << -1 << fresh << Outcome::NothingToImport;
        QTest::newRow("only refused spells")
            << QList<QStringList>{{QStringLiteral("空"), QStringLiteral("  ")},
                                  {QStringLiteral("長"), QString(1001, QLatin1Char('a'))}}
            << -1 << fresh << Outcome::NothingToImport;
        QTest::newRow("no name") << good << -1 << QStringLiteral("  ") << Outcome::NoCategory;
        QTest::newRow("a built-in name") << good << -1 << QStringLiteral("背景") << Outcome::ReservedName;
        // Index 0 is a built-in category and 99 is past the end; both report NoCategory instead of
        // importing.
        QTest::newRow("a built-in category") << good << 0 << QString() << Outcome::NoCategory;
        QTest::newRow("past the end") << good << 99 << QString() << Outcome::NoCategory;
    }
    void refused()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(Outcome::Status, status);
        AtelierController atelier(*m_store);
        atelier.init();
        // Saving first means a stored text exists, so the checks compare unchanged content and not
        // merely an absent key.
        atelier.saveAll();
        const QString stored = m_store->getString(key(StorageKeys::materialData)).value_or(QString());
        const QString memory = dumpList(atelier.categories());
        std::vector<Row> input;
        for (const QStringList& r : rows)
            input.push_back({r[0], r[1], QString()});
        QSignalSpy written(m_store->events(), &StoreEvents::written);
        QCOMPARE(atelier.importMaterials(input, {index, name, 0xFF00897Bu}).status, status);
        // A refusal must leave no trace: no save signal, the same categories in memory, and the
        // same stored text.
        QCOMPARE(written.count(), 0);
        QCOMPARE(dumpList(atelier.categories()), memory);
        QCOMPARE(m_store->getString(key(StorageKeys::materialData)).value_or(QString()), stored);
    }

    void storeFailureWritesNothing_data()
    {
        QTest::addColumn<bool>("failLater");
        QTest::newRow("the materials are refused") << false;
        QTest::newRow("a later write of the same save is refused") << true;
    }
    void storeFailureWritesNothing()
    {
        QFETCH(bool, failLater);
        AtelierController atelier(*m_store);
        atelier.init();
        atelier.saveAll();
        const QString stored = m_store->getString(key(StorageKeys::materialData)).value_or(QString());
        const QString memory = dumpList(atelier.categories());
        const auto selected = atelier.selectedCategoryIndex();
        // With the schema version removed, the save writes it after the material data. Refusing
        // that later write tests that the material write made earlier in the same save is undone
        // as well.
        if (failLater) {
            // The version stamp goes missing, so the save writes it after the materials.
            m_store->remove(key(StorageKeys::schemaVersion));
            refuseWritesOf(key(StorageKeys::schemaVersion));
        } else {
            refuseWritesOf(key(StorageKeys::materialData));
        }
        std::vector<Row> rows;
        // A hundred rows give the refused save a real payload to drop.
        for (int i = 0; i < 100; ++i)
            rows.push_back({QStringLiteral("素材%1").arg(i), QStringLiteral("spell %1").arg(i), QString()});
        const Outcome outcome = atelier.importMaterials(rows, {-1, QStringLiteral("AIインポート"), 0xFF00897Bu});
        QCOMPARE(outcome.status, Outcome::StoreFailed);
        // A failed store reports a count of zero, and the categories and selection stay as they
        // were before the import.
        QCOMPARE(outcome.count, 0);
        QCOMPARE(dumpList(atelier.categories()), memory);
        QCOMPARE(atelier.selectedCategoryIndex(), selected);
        QCOMPARE(m_store->getString(key(StorageKeys::materialData)).value_or(QString()), stored);
        m_store.reset();
        StorageService reopened;
        QVERIFY(reopened.init(m_path));
        QCOMPARE(reopened.getString(key(StorageKeys::materialData)).value_or(QString()), stored);
        // The schema version is in the reopened file only when its write was not refused.
        QCOMPARE(reopened.contains(key(StorageKeys::schemaVersion)), !failLater);
    }

    void manyRowsInOneSave()
    {
        AtelierController atelier(*m_store);
        atelier.init();
        std::vector<Row> rows;
        // A hundred thousand rows must still be written as one save, checked by the single written
        // signal.
        rows.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            rows.push_back({QStringLiteral("素材%1").arg(i), QStringLiteral("generated spell %1").arg(i), QString()});
        QSignalSpy written(m_store->events(), &StoreEvents::written);
        const Outcome outcome = atelier.importMaterials(rows, {-1, QStringLiteral("大量"), 0xFF00897Bu});
        QCOMPARE(outcome.status, Outcome::Imported);
        QCOMPARE(outcome.count, 100000);
        QCOMPARE(written.count(), 1);
        const QStringList spells = storedSpells(m_store->getString(key(StorageKeys::materialData)).value_or(QString()),
                                                QStringLiteral("大量"));
        QCOMPARE(spells.size(), 100000);
        // The last spell read back confirms that every row was stored, in its input order.
        QCOMPARE(spells.back(), QStringLiteral("generated spell 99999"));
    }

    // The canvas keeps its own copy of the library for the sidebar: it follows an import at once.
    void canvasFollowsTheImport()
    {
        PuzzleController puzzle(*m_store);
        puzzle.initApp();
        AtelierController atelier(*m_store);
        atelier.init();
        atelier.saveAll();
        // The revision is read after the atelier's own first save, so only the import can move it.
        const quint64 revision = puzzle.libraryRevision();
        QSignalSpy changed(&puzzle, &PuzzleController::changed);
        QCOMPARE(
            atelier.importMaterials({row("銀髪", "silver hair")}, {-1, QStringLiteral("AIインポート"), 0xFF00897Bu})
                .status,
            Outcome::Imported);
        // The puzzle controller's revision rises and it emits changed, and its category list and
        // known spells include the imported ones.
        QVERIFY(puzzle.libraryRevision() > revision);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(json::qs(json::stringOr(puzzle.categories().back(), "name")), QStringLiteral("AIインポート"));
        QVERIFY(puzzle._checkIsKnown(QStringLiteral("silver hair")));

        // A save that changes neither materials nor works leaves the copies (and the sidebar) alone.
        const quint64 after = puzzle.libraryRevision();
        // Changing only the selection and saving again must not bump the puzzle controller's
        // library revision.
        atelier.selectCategory(0);
        atelier.saveAll();
        QCOMPARE(puzzle.libraryRevision(), after);
    }
};

// Runs the tests without a GUI application. The moc include is needed because the test class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAtelierImport)
#include "test_atelier_import.moc"
