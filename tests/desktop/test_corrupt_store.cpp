/*
 * Seeds a new store with one corrupt or wrongly typed value per row, starts the whole application
 * over it, and checks that every controller falls back to usable state. Rows come from crossing
 * the kKeys table with the wrong kinds, broken JSON, very deeply nested JSON and wrongly shaped
 * JSON, plus a few out-of-range integers. After start-up the test checks that only missing or
 * unreadable version stamps were written. It then saves the canvas by adding a piece and changes
 * the theme, checking after each step that only that step's own keys changed and the seeded value
 * is otherwise left as found.
 */
#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "core/controllers/story_controller.h"
#include "core/models/global_settings.h"
#include "core/models/theme_definitions.h"
#include "core/services/storage_service.h"
#include "desktop/app/desktop_atelier_root.h"
#include "desktop/app/my_app.h"
#include "desktop/style/theme_style.h"
#include "support/core/store_helpers.h"

#include <QtTest>

namespace {

// kindOf relies on the order of these enumerators matching the order of StoredValue's
// alternatives.
enum class Kind { Text, Integer, Boolean, List };

struct KeyInfo {
    const char* key;
    Kind kind;
};

// Every key the program reads, global and of cartridge A, with the kind it expects.
const KeyInfo kKeys[] = {
    {"global_settings_data", Kind::Text},    {"current_cartridge_id", Kind::Text},   {"use_default_A", Kind::Boolean},
    {"skip_delete_confirm", Kind::Boolean},  {"current_theme_index", Kind::Integer}, {"studio_history", Kind::List},
    {"studio_favorites", Kind::List},        {"global_external_urls", Kind::List},   {"story_progress", Kind::Text},
    {"story_schema_version", Kind::Integer}, {"A_schema_version", Kind::Integer},    {"A_current_canvas", Kind::List},
    {"A_history_data", Kind::List},          {"A_toybox_data", Kind::List},          {"A_material_data", Kind::Text},
    {"A_atelier_works_data", Kind::Text},    {"A_chimera_history_data", Kind::Text}, {"A_hide_default", Kind::Boolean},
};

// Maps the variant index to a Kind: 0, 1 and 2 to Text, Integer and Boolean, and any other index
// to List. The test uses it to check that a rewritten key holds the kind kKeys lists for it.
Kind kindOf(const StoredValue& value)
{
    switch (value.index()) {
    case 0:
        return Kind::Text;
    case 1:
        return Kind::Integer;
    case 2:
        return Kind::Boolean;
    default:
        return Kind::List;
    }
}

// Version stamps, which the start-up rewrites when they are missing or unreadable.
bool isVersionStamp(const QString& key)
{
    return key == QLatin1String("A_schema_version") || key == QLatin1String("story_schema_version");
}

// Keys a canvas save writes.
bool writtenByCanvasSave(const QString& key)
{
    return key == QLatin1String("A_current_canvas") || key == QLatin1String("A_toybox_data") ||
           key == QLatin1String("A_history_data") || key == QLatin1String("A_schema_version");
}

} // namespace

// Registering StoredValue lets QTest hold it in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(StoredValue)

class TestCorruptStore : public QObject {
    Q_OBJECT

    StoreFiles m_files;

private slots:
    void applicationStartsOverCorruptValues_data()
    {
        // Each row pairs a key with the value seeded under it before start-up.
        QTest::addColumn<QString>("key");
        QTest::addColumn<StoredValue>("value");
        const QList<QPair<Kind, StoredValue>> wrong{
            {Kind::Text, StoredValue(QStringLiteral("壊れた値"))},
            {Kind::Integer, StoredValue(qint64(-7))},
            {Kind::Boolean, StoredValue(true)},
            {Kind::List, StoredValue(QStringList{QStringLiteral("x"), QStringLiteral("{")})},
        };
        for (const KeyInfo& info : kKeys) {
            const QString key = QString::fromLatin1(info.key);
            // Each key gets one row for every kind except its own. For example,
            // current_theme_index gets a text row, a boolean row and a list row.
            for (const auto& [kind, value] : wrong) {
                if (kind != info.kind)
                    QTest::addRow("%s as kind %d", info.key, int(kind)) << key << value;
            }
            // Broken JSON of the key's own kind (or as text where it expects a number or a flag).
            const QString broken = QStringLiteral("{\"name\": [1, 2,, \"");
            // The broken text is cut off after a double comma. List keys get it as the first
            // element, followed by an empty string.
            if (info.kind == Kind::List)
                QTest::addRow("%s broken json", info.key) << key << StoredValue(QStringList{broken, QString()});
            else if (info.kind == Kind::Text)
                QTest::addRow("%s broken json", info.key) << key << StoredValue(broken);
            // Valid JSON nested far deeper than any record, inside an otherwise fitting shape.
            const QString deep = QStringLiteral("[{\"name\":") + QString(100000, QLatin1Char('[')) +
                                 QString(100000, QLatin1Char(']')) + QStringLiteral("}]");
            // deep is an array around one object whose "name" holds 100000 nested arrays. Keys
            // that expect an object get deep.mid(1).chopped(1), which strips the outer brackets to
            // leave the bare object.
            if (info.kind == Kind::Text) {
                const bool object =
                    key == QLatin1String("global_settings_data") || key == QLatin1String("story_progress");
                QTest::addRow("%s deeply nested", info.key)
                    << key << StoredValue(object ? deep.mid(1).chopped(1) : deep);
            }
            // List keys get both forms in one list: the bare object first, then the full array.
            if (info.kind == Kind::List)
                QTest::addRow("%s deeply nested", info.key)
                    << key << StoredValue(QStringList{deep.mid(1).chopped(1), deep});
            // Valid JSON of the wrong shape.
            if (info.kind == Kind::Text)
                QTest::addRow("%s wrong shape", info.key) << key << StoredValue(QStringLiteral("[1,\"a\",null,{}]"));
            // The list version holds a record whose "isLocked" is a number and a bare number as
            // the second element.
            if (info.kind == Kind::List)
                QTest::addRow("%s wrong shape", info.key)
                    << key << StoredValue(QStringList{QStringLiteral("[{\"isLocked\":3}]"), QStringLiteral("7")});
        }
        // 1 << 40 and -1 are far outside any theme index, and the schema versions get the extremes
        // of qint64.
        QTest::addRow("current_theme_index out of range")
            << QStringLiteral("current_theme_index") << StoredValue(qint64(1) << 40);
        QTest::addRow("current_theme_index negative")
            << QStringLiteral("current_theme_index") << StoredValue(qint64(-1));
        QTest::addRow("A_schema_version huge")
            << QStringLiteral("A_schema_version") << StoredValue(std::numeric_limits<qint64>::max());
        QTest::addRow("story_schema_version negative")
            << QStringLiteral("story_schema_version") << StoredValue(std::numeric_limits<qint64>::min());
    }

    void applicationStartsOverCorruptValues()
    {
        QFETCH(QString, key);
        QFETCH(StoredValue, value);

        // Each row writes to its own new file from m_files. The seeded value goes in before any
        // controller reads the store.
        StorageService store;
        QVERIFY(store.init(m_files.fresh()));
        store.set(key, value);
        // The key list before start-up is kept, so any key start-up adds can be caught.
        const QStringList before = store.keys();

        // The whole application as the start-up builds it.
        StoryController story(store);
        PuzzleController puzzle(store);
        AtelierController atelier(store);
        atelier.init();
        MyApp app(puzzle, atelier, store);
        app.resize(1290, 1400);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_VERIFY(story.isLoaded());
        QTRY_COMPARE(puzzle.libraryRevision(), quint64(1)); // the canvas loads after the first frame
        QTRY_COMPARE(currentTheme().name, appThemes()[size_t(app.currentThemeIndex())].name);

        // Fallbacks: a value that cannot be read counts as absent or as unreadable JSON.
        const bool materialsBroken = key == QLatin1String("A_material_data");
        // Any text is taken as the cartridge identifier, even one that names no cartridge.
        if (key == QLatin1String("current_cartridge_id") && std::holds_alternative<QString>(value)) {
            // Any text is taken as the cartridge id: both controllers follow it with no
            // categories, the name falls back to a fixed text, and the stored value is untouched.
            // The rest of the checks assume cartridge A, so the row ends here.
            QCOMPARE(puzzle.cartridgeId(), std::get<QString>(value));
            QCOMPARE(atelier.currentCartridgeId(), std::get<QString>(value));
            QVERIFY(puzzle.categories().empty());
            QVERIFY(atelier.categories().empty());
            QCOMPARE(puzzle.currentCartridgeName(), QStringLiteral("未定"));
            QCOMPARE(*store.get(key), value);
            return;
        }
        QCOMPARE(puzzle.cartridgeId(), QStringLiteral("A"));
        QCOMPARE(atelier.currentCartridgeId(), QStringLiteral("A"));
        // The default library gives 14 categories. The atelier is left empty only when its own
        // material data is corrupt.
        QCOMPARE(puzzle.categories().size(), size_t(14));
        QCOMPARE(atelier.categories().size(), materialsBroken ? size_t(0) : size_t(14));
        if (key == QLatin1String("A_atelier_works_data")) {
            QVERIFY(puzzle.workFolders().empty());
            QVERIFY(atelier.workFolders().empty());
        } else {
            QVERIFY(!puzzle.workFolders().empty());
            QVERIFY(!atelier.workFolders().empty());
        }
        // Each piece of canvas state loads empty, because either it is unreadable or nothing was
        // seeded.
        QVERIFY(puzzle.pieces().isEmpty());
        QVERIFY(puzzle.history().isEmpty());
        QVERIFY(puzzle.toyBox().isEmpty());
        QVERIFY(atelier.toyBox().empty());
        QVERIFY(atelier.chimeraHistory().empty());
        // The studio lists hold plain prompt texts: any list of texts is a valid value.
        const bool studioList = std::holds_alternative<QStringList>(value);
        // A studio list comes back as seeded when its key received a list of texts, and is empty
        // otherwise.
        QCOMPARE(atelier.studioHistory(),
                 key == QLatin1String("studio_history") && studioList ? std::get<QStringList>(value) : QStringList());
        QCOMPARE(atelier.studioFavorites(),
                 key == QLatin1String("studio_favorites") && studioList ? std::get<QStringList>(value) : QStringList());
        QCOMPARE(puzzle.currentCartridgeName(), *GlobalSettings::initial().nameOf(QStringLiteral("A")));
        QCOMPARE(story.chapterId(), 1);
        // A theme index that is out of range or of the wrong kind falls back to 0, and the
        // application palette's window colour matches theme 0's background.
        if (key == QLatin1String("current_theme_index")) {
            QCOMPARE(app.currentThemeIndex(), 0);
            QCOMPARE(QApplication::palette().color(QPalette::Window), argb(appThemes()[0].background));
        }
        // Not being asked before clearing is only remembered as a real true.
        QVERIFY(!puzzle._handleAllClear().has_value());

        // Starting writes nothing but version stamps that are missing or unreadable.
        for (const QString& k : store.keys())
            QVERIFY2(before.contains(k) || isVersionStamp(k), qPrintable(k));
        // A seeded version stamp is replaced with a number of at least 2. Any other seeded value
        // has to read back unchanged.
        if (isVersionStamp(key)) {
            const auto stamp = store.get(key);
            QVERIFY(stamp && std::holds_alternative<qint64>(*stamp) && std::get<qint64>(*stamp) >= 2);
        } else {
            QCOMPARE(*store.get(key), value);
        }

        // A canvas save replaces its own keys; everything else keeps the value found.
        puzzle.addTag(makePiece({QStringLiteral("p1"), QStringLiteral("猫"), QStringLiteral("cat"), 0xFF112233u, false,
                                 1, QStringLiteral("A"), Clock::LocalTime::now()}));
        QCOMPARE(puzzle.pieces().size(), 1);
        // Keys written by the canvas save must now hold the kind kKeys lists for them. Their exact
        // values are not checked.
        if (writtenByCanvasSave(key) || isVersionStamp(key)) {
            const auto info = std::find_if(std::begin(kKeys), std::end(kKeys),
                                           [&](const KeyInfo& k) { return key == QLatin1String(k.key); });
            QCOMPARE(int(kindOf(*store.get(key))), int(info->kind));
        } else {
            QCOMPARE(*store.get(key), value);
        }

        // Picking a theme writes only the theme index.
        app._handleThemeChange(3);
        // Changing the theme writes the new index. The check that follows confirms the seeded key
        // kept its value, unless an earlier step owns it.
        QCOMPARE(*store.getInt("current_theme_index"), 3);
        if (key != QLatin1String("current_theme_index") && !writtenByCanvasSave(key) && !isVersionStamp(key))
            QCOMPARE(*store.get(key), value);
        app._handleThemeChange(0);
    }
};

QTEST_MAIN(TestCorruptStore)
#include "test_corrupt_store.moc"
