/*
 * Exercises StorageService, a key-value store in an SQLite table named preferences whose rows hold
 * a key, a kind name and the value as text. It is driven through typed setters and getters, raw
 * UTF-8 and JSON-text accessors, transactions, writer scopes and the written signal of its events
 * object. Helper functions open the same file through a separate sqlite3 connection to plant rows,
 * triggers or changes as another program would, and a fresh service is then opened on it. Large
 * values are run in a small and a large size, so reads deferred until first use can be compared
 * with reads made at once.
 */
#include "core/services/storage_service.h"
#include "support/core/store_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <functional>

namespace {

// Runs `sql` on the file through a connection of its own, as another program would, with `value`
// bound as ?1 (its bytes stored as they are).
bool execOnFile(const QString& path, const char* sql, const QByteArray& value = QByteArray())
{
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    // Opening read-write without the create flag fails if the file does not exist, so the file
    // must already have been made by a service.
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
    // A value is bound only when the statement has a ?1 parameter; trigger and DELETE statements
    // pass none.
    if (ok && sqlite3_bind_parameter_count(st) > 0)
        sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    // Only SQLITE_DONE counts as success, so a statement that returns rows or is refused by a
    // trigger gives false.
    ok = ok && sqlite3_step(st) == SQLITE_DONE;
    // Both calls are harmless no-ops on null handles, so they run even when opening or preparing
    // failed.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

// A store file holding `key` with a value of `kind` and the text `value`, written by another
// program, beside a small value of each kind.
bool storeWith(const QString& path, const char* kind, const QByteArray& value, const QString& key = "big")
{
    {
        // The service's scope ends before the raw insert, so the planted row is only ever seen by
        // later opens of the file.
        StorageService s;
        if (!s.init(path))
            return false;
        // These three values are the small neighbours that largeValueReadsAsASmallOneDoes expects
        // in every snapshot.
        s.setInt("n", 7);
        s.setString("s", "small");
        s.setStringList("l", {"x"});
    }
    // Key and kind are spliced into the SQL text and only the value is bound, so neither may
    // contain a quote. The three values rely on the column order key, kind, value.
    const QByteArray insert = "INSERT INTO preferences VALUES('" + key.toUtf8() + "','" + kind + "',?1)";
    return execOnFile(path, insert.constData(), value);
}

// Text of `size` bytes or more that is valid as a JSON string's content.
QByteArray filler(qsizetype size)
{
    // The repeated piece is 12 bytes in UTF-8, so size/12+1 copies reach at least size bytes. For
    // example, 8 gives one copy of 12 bytes, and 200000 gives 16667 copies, or 200004 bytes.
    return QByteArray("素材 🍣 ").repeated(size / 12 + 1);
}

} // namespace

// Registers StoredValue with the meta-type system so it can be a QTest column and fetched with
// QFETCH.
Q_DECLARE_METATYPE(StoredValue)

class TestStorageService : public QObject {
    Q_OBJECT

private:
    // One temporary directory for the whole test object, removed with it; each test names its own
    // file inside it.
    QTemporaryDir m_dir;
    QString file(const QString& name) const { return m_dir.filePath(name); }
    int m_files = 0;
    // Numbered names fresh-1.sqlite3, fresh-2.sqlite3 and so on give each data row its own file,
    // so rows of one test never see each other's values.
    QString freshFile() { return file(QStringLiteral("fresh-%1.sqlite3").arg(++m_files)); }

private slots:
    void kindsRoundTrip()
    {
        StorageService s;
        QVERIFY(s.init(file("kinds.sqlite3")));
        s.setString("t", QStringLiteral("テキスト ✨"));
        // A large negative 64-bit value checks that ints are stored without loss of precision.
        s.setInt("i", -9007199254740993LL);
        s.setBool("b", true);
        const QString escaped = QStringLiteral("back\\slash\n\t\x01 🍣 \u2028");
        // The list mixes an empty entry, quotes, a backslash, control characters, an emoji and a
        // line separator, all of which must survive the JSON text form.
        s.setStringList("l", {QStringLiteral("a"), QString(), QStringLiteral("\"quoted\""), escaped});
        QCOMPARE(*s.getString("t"), QStringLiteral("テキスト ✨"));
        QCOMPARE(*s.getInt("i"), -9007199254740993LL);
        QCOMPARE(*s.getBool("b"), true);
        QCOMPARE(*s.getStringList("l"), QStringList({"a", "", "\"quoted\"", escaped}));
        // A missing key gives an empty optional, both typed and untyped.
        QVERIFY(!s.getString("absent"));
        QVERIFY(!s.get("absent"));
        // The untyped get returns a variant whose alternative matches the stored kind.
        QCOMPARE(std::get<qint64>(*s.get("i")), -9007199254740993LL);
        QCOMPARE(std::get<QStringList>(*s.get("l")).size(), 4);
        // What another reader of the file sees.
        StorageService reopened;
        QVERIFY(reopened.init(file("kinds.sqlite3")));
        QCOMPARE(*reopened.getStringList("l"), QStringList({"a", "", "\"quoted\"", escaped}));
    }

    void typedReadOfAnotherKindFails_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("reader");
        // Readers are coded 0 string, 1 int, 2 bool, 3 list; each row pairs a key with a reader of
        // a different kind.
        QTest::newRow("text as int") << "t" << 1;
        QTest::newRow("int as bool") << "i" << 2;
        QTest::newRow("bool as list") << "b" << 3;
        QTest::newRow("list as text") << "l" << 0;
    }
    void typedReadOfAnotherKindFails()
    {
        QFETCH(QString, key);
        QFETCH(int, reader);
        StorageService s;
        // An in-memory database is enough because nothing is reopened.
        QVERIFY(s.init(":memory:"));
        s.setString("t", "x");
        s.setInt("i", 1);
        s.setBool("b", false);
        // Even an empty list keeps the list kind, so reading it as text must still throw.
        s.setStringList("l", {});
        auto read = [&] {
            switch (reader) {
            case 0:
                s.getString(key);
                break;
            case 1:
                s.getInt(key);
                break;
            case 2:
                s.getBool(key);
                break;
            default:
                s.getStringList(key);
            }
        };
        // A typed read of a present key of another kind throws rather than returning an empty
        // optional, which is reserved for absent keys.
        QVERIFY_THROWS_EXCEPTION(StorageKindError, read());
    }

    void overwriteChangesKindAndRemove()
    {
        StorageService s;
        QVERIFY(s.init(":memory:"));
        s.setString("k", "x");
        // A setter of another kind replaces the row, kind included, so the int read succeeds.
        s.setInt("k", 5);
        QCOMPARE(*s.getInt("k"), 5);
        s.remove("k");
        QVERIFY(!s.get("k"));
    }

    // A large list handed over in its stored form reads back as the list, here and after reopening,
    // and takes part in every other operation like any value.
    void listWrittenAsText()
    {
        const QString path = file("list-text.sqlite3");
        const QStringList list{"a", "", "\"quoted\"", QStringLiteral("back\\slash\n\x01 🍣 \u2028"), "{\"id\":1}"};
        {
            StorageService s;
            QVERIFY(s.init(path));
            // The text is produced by json::dumpStrings, the form the store keeps for lists.
            s.setStringListText("l", json::dumpStrings(list));
            QVERIFY(s.contains("l"));
            QVERIFY(s.keys().contains("l"));
            QCOMPARE(*s.getStringList("l"), list);
            QCOMPARE(*s.read<QStringList>("l"), list);
            // A list given as text keeps the list kind.
            QVERIFY_THROWS_EXCEPTION(StorageKindError, s.getString("l"));

            s.setStringListText("l", json::dumpStrings({"x"}));
            s.setStringListText("l", json::dumpStrings({"x"})); // unchanged: nothing to write
            QCOMPARE(std::get<QStringList>(*s.get("l")), QStringList({"x"}));
            s.setStringListText("l", json::dumpStrings({"y"}));
            // An int replaces the list text under the same key, and the list text then replaces
            // the int again.
            s.setInt("l", 3);
            QCOMPARE(*s.getInt("l"), 3);
            s.setStringListText("l", json::dumpStrings(list));
            s.setStringListText("gone", json::dumpStrings(list));
            s.remove("gone");
            QVERIFY(!s.contains("gone"));
            QVERIFY(!s.keys().contains("gone"));
            QVERIFY(!s.get("gone"));
        }
        StorageService reopened;
        QVERIFY(reopened.init(path));
        QCOMPARE(*reopened.getStringList("l"), list);
        QVERIFY(!reopened.contains("gone"));
    }

    // Strings given or read as UTF-8 stay bytes until read as text; every reader sees the same value.
    void stringWrittenAsUtf8()
    {
        const QString path = file("string-text.sqlite3");
        const QString text = QStringLiteral("[{\"l\":\"素材 🍣\",\"v\":\"back\\\\slash \u2028\"}]");
        int reports = 0;
        {
            StorageService s;
            QVERIFY(s.init(path));
            // The counter records each written signal, so it shows how many writes the store
            // reported.
            connect(s.events(), &StoreEvents::written, this, [&] { ++reports; });
            s.setStringText("t", text.toUtf8());
            QCOMPARE(reports, 1);
            QVERIFY(s.contains("t"));
            QVERIFY(s.keys().contains("t"));
            // readUtf8 returns the stored bytes exactly as given.
            QCOMPARE(s.readUtf8("t"), std::optional<QByteArray>(text.toUtf8()));
            QCOMPARE(*s.getString("t"), text);
            // The same value again, as bytes or as text, writes nothing and reports nothing.
            s.setStringText("t", text.toUtf8());
            s.setString("t", text);
            QCOMPARE(reports, 1);
            // Text that looks like a JSON list is still a string kind and cannot be read as a
            // list.
            QVERIFY_THROWS_EXCEPTION(StorageKindError, s.getStringList("t"));
            s.setInt("n", 1);
            s.setStringListText("l", json::dumpStrings({"x"}));
            // readUtf8 gives nothing for ints, lists and absent keys; only strings have UTF-8
            // bytes.
            QVERIFY(!s.readUtf8("n"));
            QVERIFY(!s.readUtf8("l"));
            QVERIFY(!s.readUtf8("absent"));
            s.setStringText("gone", "x");
            s.remove("gone");
            QVERIFY(!s.contains("gone"));
        }
        StorageService reopened;
        QVERIFY(reopened.init(path));
        // Read back from the file as bytes, not yet decoded: both readings agree.
        QVERIFY(reopened.contains("t"));
        QCOMPARE(reopened.readUtf8("t"), std::optional<QByteArray>(text.toUtf8()));
        // A typed read in between must not change what readUtf8 returns afterwards.
        QCOMPARE(*reopened.read<QString>("t"), text);
        QCOMPARE(reopened.readUtf8("t"), std::optional<QByteArray>(text.toUtf8()));
        QVERIFY(!reopened.contains("gone"));
        // The file itself holds the same text.
        QCOMPARE(snapshotOnDisk(path).at("t"), StoredValue(text));
        // A string read from the file and then written unchanged is not written again.
        StorageService again;
        QVERIFY(again.init(path));
        int againReports = 0;
        connect(again.events(), &StoreEvents::written, this, [&] { ++againReports; });
        // No written signal is expected for either form, since the file already holds the same
        // value.
        again.setString("t", text);
        again.setStringText("t", text.toUtf8());
        QCOMPARE(againReports, 0);
        // A different value is reported once and reads back as text.
        again.setStringText("t", "[]");
        QCOMPARE(againReports, 1);
        QCOMPARE(*again.getString("t"), QStringLiteral("[]"));
    }

    // A value larger than what the store reads when it opens is read when first asked for; every
    // way of asking gives what reading it at once gave, also for values that do not decode.
    void largeValueReadsAsASmallOneDoes_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<StoredValue>("expected");
        // Every row is added twice, once with an 8-byte pad and once with a pad of twice the
        // store's deferral size, and both sizes expect the same result.
        for (const bool large : {false, true}) {
            const QByteArray pad = filler(large ? 2 * StorageService::kDeferredBytes : 8);
            const char* size = large ? "large" : "small";
            const QByteArray text = "[{\"l\":\"" + pad + "\"}]";
            QTest::addRow("%s text", size)
                << QByteArray("string") << text << true << StoredValue(QString::fromUtf8(text));
            const QByteArray foreign = "[\"\xA2" + pad + "\"]";
            QTest::addRow("%s text that is not UTF-8", size)
                << QByteArray("string") << foreign << true << StoredValue(QString::fromUtf8(foreign));
            const QStringList list{"a", QString(), QString::fromUtf8(pad)};
            QTest::addRow("%s list", size)
                << QByteArray("stringList") << json::dumpStrings(list) << true << StoredValue(list);
            // A truncated list makes the row count as absent, so present is false and expected is
            // empty.
            QTest::addRow("%s list that does not decode", size)
                << QByteArray("stringList") << "[\"" + pad + "\", " << false << StoredValue();
            // The text grows with the pad; an 8-byte pad gives a 12-byte filler and 12/2 = 6
            // copies, so the text is [1,2,2,2,2,2,2]. Numbers are not strings, so the row is
            // absent.
            QTest::addRow("%s list of numbers", size)
                << QByteArray("stringList") << "[1" + QByteArray(",2").repeated(pad.size() / 2) + "]" << false
                << StoredValue();
            // Kept as their text when large: every form must read as it did when decoded at once.
            const QStringList escaped{QString::fromUtf8("a\"b\\\n\u00e9\U0001F363") + QString::fromUtf8(pad)};
            QTest::addRow("%s list with escapes", size)
                << QByteArray("stringList") << "[\"a\\\"b\\\\\\n\\u00e9\xF0\x9F\x8D\xA3" + pad + "\"]" << true
                << StoredValue(escaped);
            QTest::addRow("%s list with blanks around", size)
                << QByteArray("stringList") << " [ \"a\" ,\n\"" + pad + "\" ]\n"
                << true << StoredValue(QStringList{"a", QString::fromUtf8(pad)});
            // A UTF-8 byte-order mark before the list is accepted.
            QTest::addRow("%s list after a byte-order mark", size)
                << QByteArray("stringList") << "\xEF\xBB\xBF[\"" + pad + "\"]" << true
                << StoredValue(QStringList{QString::fromUtf8(pad)});
            QTest::addRow("%s list with an escaped lone surrogate", size)
                << QByteArray("stringList") << "[\"\\uDC00" + pad + "\"]" << false << StoredValue();
            QTest::addRow("%s list that is not UTF-8", size)
                << QByteArray("stringList") << "[\"\xA2" + pad + "\"]" << true
                << StoredValue(QStringList{QString::fromUtf8("\xA2" + pad)});
            // A nested list or trailing content after the list makes the row absent.
            QTest::addRow("%s list in a list", size)
                << QByteArray("stringList") << "[[\"" + pad + "\"]]" << false << StoredValue();
            QTest::addRow("%s list followed by more", size)
                << QByteArray("stringList") << "[\"" + pad + "\"][]" << false << StoredValue();
            QTest::addRow("%s number that does not parse", size)
                << QByteArray("int") << "1" + pad << false << StoredValue();
        }
    }
    void largeValueReadsAsASmallOneDoes()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, stored);
        QFETCH(bool, present);
        QFETCH(StoredValue, expected);
        const QString path = freshFile();
        QVERIFY(storeWith(path, kind.constData(), stored));
        // The small values storeWith always writes beside the key under test.
        const StoreSnapshot small{{"n", StoredValue(qint64(7))},
                                  {"s", StoredValue(QStringLiteral("small"))},
                                  {"l", StoredValue(QStringList{"x"})}};
        StoreSnapshot all = small;
        if (present)
            all.emplace("big", expected);
        // UTF-8 bytes are expected only for string values; lists and absent rows give nothing from
        // readUtf8.
        const bool text = present && std::holds_alternative<QString>(expected);
        const std::optional<QByteArray> utf8 =
            present && text ? std::optional<QByteArray>(std::get<QString>(expected).toUtf8()) : std::nullopt;
        {
            // Asked whether it is there first, then listed, then read.
            StorageService s;
            QVERIFY(s.init(path));
            QCOMPARE(s.contains("big"), present);
            QCOMPARE(s.keys().contains("big"), present);
            QCOMPARE(s.get("big").has_value(), present);
            if (present)
                QVERIFY(*s.get("big") == expected);
            QCOMPARE(s.readUtf8("big"), utf8);
            QVERIFY(snapshot(s) == all);
        }
        {
            // Read first as a list's text, which its owner parses.
            StorageService s;
            QVERIFY(s.init(path));
            const std::optional<QByteArray> listText = s.readListText("big");
            const bool list = present && std::holds_alternative<QStringList>(expected);
            QCOMPARE(listText.has_value(), list);
            if (list) {
                // The test parses the returned text itself, which shows that readListText gives
                // the stored JSON, not a decoded list.
                const auto parsed = json::parse(std::string_view(listText->constData(), size_t(listText->size())));
                QVERIFY(parsed && parsed->is_array());
                QStringList strings;
                for (const Json& e : *parsed)
                    strings << QString::fromStdString(e.get<std::string>());
                QCOMPARE(strings, std::get<QStringList>(expected));
            }
            QCOMPARE(s.contains("big"), present);
            QVERIFY(snapshot(s) == all);
        }
        {
            // Read first: as bytes, then as text.
            StorageService s;
            QVERIFY(s.init(path));
            QCOMPARE(s.readUtf8("big"), utf8);
            // read<QString> gives the text only for strings; lists and absent rows give nothing.
            QCOMPARE(s.read<QString>("big"), text ? std::optional<QString>(std::get<QString>(expected)) : std::nullopt);
            QCOMPARE(s.contains("big"), present);
        }
        {
            // Listed first; a typed read of another kind fails as it does for any value.
            StorageService s;
            QVERIFY(s.init(path));
            QVERIFY(snapshot(s) == all);
            if (present && text)
                QVERIFY_THROWS_EXCEPTION(StorageKindError, s.getStringList("big"));
        }
    }

    // A value still in the file is replaced by a write (or removed) as any other: memory, the file
    // and a restart show the write, and listeners hear of it.
    void writeBeforeTheFirstReadReplacesALargeValue_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("present");
        QTest::addColumn<StoredValue>("expected");
        QTest::newRow("text") << "string" << true << StoredValue(QStringLiteral("新しい"));
        QTest::newRow("text as UTF-8") << "utf8" << true << StoredValue(QStringLiteral("[\"新しい\"]"));
        QTest::newRow("list") << "list" << true << StoredValue(QStringList{"a", "b"});
        QTest::newRow("list as text") << "listText" << true << StoredValue(QStringList{"c"});
        QTest::newRow("another kind") << "int" << true << StoredValue(qint64(5));
        QTest::newRow("removed") << "remove" << false << StoredValue();
        // Writes the same 200000-byte filler the file already holds, so no written signal is
        // required for this row.
        QTest::newRow("the same text again") << "same" << true << StoredValue(QString::fromUtf8(filler(200000)));
        QTest::newRow("inside a transaction") << "transaction" << true << StoredValue(QStringLiteral("新しい"));
        QTest::newRow("inside a background transaction")
            << "background" << true << StoredValue(QStringLiteral("新しい"));
    }
    void writeBeforeTheFirstReadReplacesALargeValue()
    {
        QFETCH(QString, how);
        QFETCH(bool, present);
        QFETCH(StoredValue, expected);
        const QString path = freshFile();
        // Every row starts from a file holding a 200000-byte string under big.
        QVERIFY(storeWith(path, "string", filler(200000)));
        {
            StorageService s;
            QVERIFY(s.init(path));
            s.setBackgroundBytesForTesting(0);
            QStringList reported;
            connect(s.events(), &StoreEvents::written, this, [&](const QStringList& keys) { reported += keys; });
            if (how == "string")
                s.setString("big", std::get<QString>(expected));
            else if (how == "utf8")
                s.setStringText("big", std::get<QString>(expected).toUtf8());
            else if (how == "list")
                s.setStringList("big", std::get<QStringList>(expected));
            else if (how == "listText")
                s.setStringListText("big", json::dumpStrings(std::get<QStringList>(expected)));
            else if (how == "int")
                s.setInt("big", std::get<qint64>(expected));
            else if (how == "remove")
                s.remove("big");
            else if (how == "same")
                s.setStringText("big", filler(200000));
            else {
                // The transaction lives until the end of this block, so it has finished before
                // waitForWrites is called.
                StorageService::Transaction tx(s, how == "background" ? StorageService::Transaction::Background
                                                                      : StorageService::Transaction::Now);
                s.setString("s", "also");
                s.setString("big", std::get<QString>(expected));
            }
            // Waits so writes made in the background reach the file before the checks and the
            // reopen.
            s.waitForWrites();
            QVERIFY(s.isSaved());
            // Every row but the unchanged write must report big.
            if (how != "same")
                QVERIFY(reported.contains("big"));
            QCOMPARE(s.contains("big"), present);
            QCOMPARE(s.keys().contains("big"), present);
            if (present)
                QVERIFY(*s.get("big") == expected);
            else
                QVERIFY(!s.get("big"));
        }
        StorageService reopened;
        QVERIFY(reopened.init(path));
        QCOMPARE(reopened.contains("big"), present);
        if (present)
            QVERIFY(*reopened.get("big") == expected);
        // The file holds one row for big when present and none when removed.
        QCOMPARE(snapshotOnDisk(path).count("big"), size_t(present));
    }

    // A write the file refuses outright is undone in memory: a value that was still in the file is
    // again read from there, unchanged, also when the write was part of a transaction.
    void refusedWriteLeavesALargeValueAsItWas_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("alone") << false;
        QTest::newRow("in a transaction") << true;
    }
    void refusedWriteLeavesALargeValueAsItWas()
    {
        QFETCH(bool, inTransaction);
        const QString path = freshFile();
        const QByteArray large = filler(200000);
        QVERIFY(storeWith(path, "string", large));
        // The trigger refuses only updates of big; the removal below is a delete and is not
        // affected.
        QVERIFY(execOnFile(path, "CREATE TRIGGER refuse BEFORE UPDATE ON preferences WHEN NEW.key = 'big' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        StorageService s;
        QVERIFY(s.init(path));
        if (inTransaction) {
            // The transaction ends with this block, taking the refused write and the write of s
            // with it.
            StorageService::Transaction tx(s);
            s.setString("s", "changed");
            s.setString("big", "refused");
        } else {
            s.setString("big", "refused");
        }
        // Nothing is left pending after a refused write.
        QVERIFY(s.isSaved());
        QVERIFY(s.contains("big"));
        // The large value still reads back from the file, byte for byte.
        QCOMPARE(s.readUtf8("big"), std::optional<QByteArray>(large));
        // The write of s in the transaction is undone too; alone it was never made, so both rows
        // read small.
        QCOMPARE(s.getString("s"), std::optional<QString>("small"));
        s.remove("big"); // a removal is not refused
        QVERIFY(!s.contains("big"));
        QCOMPARE(snapshotOnDisk(path).count("big"), size_t(0));
    }

    // Another program changes or removes a large value after the store has opened but before the
    // value was first read: the read gives what the file holds then.
    void largeValueChangedInTheFileBeforeTheFirstRead_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<StoredValue>("expected");
        // 100000 bytes of filler inside brackets; the kind stays string, so the whole bracketed
        // text is the expected string.
        const QByteArray changed = "[\"" + filler(100000) + "\"]";
        QTest::newRow("changed") << QByteArray("UPDATE preferences SET value = ?1 WHERE key = 'big'") << changed << true
                                 << StoredValue(QString::fromUtf8(changed));
        QTest::newRow("changed to a small value") << QByteArray("UPDATE preferences SET value = ?1 WHERE key = 'big'")
                                                  << QByteArray("[]") << true << StoredValue(QStringLiteral("[]"));
        // Changing the kind as well turns the same text into a one-entry list.
        QTest::newRow("made a list") << QByteArray("UPDATE preferences SET kind = 'stringList', value = ?1 WHERE key "
                                                   "= 'big'")
                                     << changed << true << StoredValue(QStringList{QString::fromUtf8(filler(100000))});
        QTest::newRow("removed") << QByteArray("DELETE FROM preferences WHERE key = 'big'") << QByteArray() << false
                                 << StoredValue();
    }
    void largeValueChangedInTheFileBeforeTheFirstRead()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, value);
        QFETCH(bool, present);
        QFETCH(StoredValue, expected);
        const QString path = freshFile();
        QVERIFY(storeWith(path, "string", filler(200000)));
        StorageService s;
        QVERIFY(s.init(path));
        // The other connection changes the file after init but before any read of big.
        QVERIFY(execOnFile(path, sql.constData(), value));
        QCOMPARE(s.get("big").has_value(), present);
        if (present)
            QVERIFY(*s.get("big") == expected);
        QCOMPARE(s.contains("big"), present);
        QCOMPARE(s.keys().contains("big"), present);
    }

    void getJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("object");
        // Only text that parses to a JSON object gives a value; an array, empty text, broken text
        // and a bare number all give nothing.
        QTest::newRow("object") << R"({"a":1,"b":[true]})" << true;
        QTest::newRow("array") << "[1,2]" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("broken") << "{\"a\":" << false;
        QTest::newRow("number") << "42" << false;
    }
    void getJson()
    {
        QFETCH(QString, text);
        QFETCH(bool, object);
        StorageService s;
        QVERIFY(s.init(":memory:"));
        s.setString("j", text);
        const auto value = s.getJson("j");
        QCOMPARE(bool(value), object);
        if (object)
            QCOMPARE((*value)["a"].get<int>(), 1);
    }

    void getJsonOfAnotherKindOrAbsentGivesNothing()
    {
        StorageService s;
        QVERIFY(s.init(":memory:"));
        s.setInt("j", 3);
        // getJson gives nothing for an int value and for a missing key, without throwing.
        QVERIFY(!s.getJson("j"));
        QVERIFY(!s.getJson("absent"));
        s.setJson("o", Json{{"z", 1}, {"a", "あ"}});
        // setJson writes compact text, keeps keys in insertion order with z before a, and writes
        // non-ASCII characters as they are.
        QCOMPARE(*s.getString("o"), QStringLiteral(R"({"z":1,"a":"あ"})"));
    }

    void valuesPersistAcrossReopening()
    {
        const QString path = file("persist.sqlite3");
        {
            StorageService s;
            QVERIFY(s.init(path));
            s.setString("C_current_canvas_note", "kept");
            s.setStringList("list", {"x", "y"});
            s.setBool("flag", false);
        }
        StorageService s;
        QVERIFY(s.init(path));
        QCOMPARE(*s.getString("C_current_canvas_note"), QStringLiteral("kept"));
        QCOMPARE(*s.getStringList("list"), QStringList({"x", "y"}));
        QCOMPARE(*s.getBool("flag"), false);

        // The table has the documented shape, readable by other tools.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT kind, value FROM preferences WHERE key='list'", -1, &st, nullptr),
                 SQLITE_OK);
        // The list row must exist in the file.
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                 QStringLiteral("stringList"));
        // Lists are kept as compact JSON arrays of strings.
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                 QStringLiteral(R"(["x","y"])"));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    // A new store is made whole, in WAL mode with large pages, whatever a creation cut short by a
    // crash left beside it; an existing file is opened, never made again.
    void newStoreIsMadeWhole_data()
    {
        QTest::addColumn<QByteArray>("leftover"); // what a crashed creation left beside the store
        QTest::newRow("fresh folder") << QByteArray();
        QTest::newRow("a creation cut short") << QByteArray("SQLite format 3\0torn");
    }
    void newStoreIsMadeWhole()
    {
        QFETCH(QByteArray, leftover);
        QTemporaryDir dir;
        // The data folder does not exist in the fresh-folder row, so init must create it.
        const QString path = dir.filePath("data/preferences.sqlite3");
        if (!leftover.isEmpty()) {
            QVERIFY(QDir().mkpath(dir.filePath("data")));
            // Leftovers are planted under both side-file names next to the store's path.
            for (const char* suffix : {".creating", ".creating-journal"}) {
                QFile side(path + suffix);
                QVERIFY(side.open(QIODevice::WriteOnly));
                side.write(leftover);
            }
        }
        {
            StorageService s;
            QVERIFY(s.init(path));
            // The new store is empty whatever the leftovers held.
            QVERIFY(s.keys().isEmpty());
            s.setString("k", "v");
        }
        // After creation the .creating side file is gone.
        QVERIFY(!QFile::exists(path + ".creating"));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        // Returns the first column of the first row, or an empty string if the statement fails or
        // returns no row.
        auto pragma = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            QString value;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            return value;
        };
        QCOMPARE(pragma("PRAGMA journal_mode"), QStringLiteral("wal"));
        // Each check reads the file through its own connection, after the service that made it has
        // gone.
        QCOMPARE(pragma("PRAGMA page_size"), QStringLiteral("32768"));
        QCOMPARE(pragma("PRAGMA integrity_check"), QStringLiteral("ok"));
        sqlite3_close(db);
        StorageService reopened;
        QVERIFY(reopened.init(path));
        // Reopening finds the value, so the existing file was opened, not made again.
        QCOMPARE(reopened.getString("k"), std::optional<QString>("v"));
        QVERIFY(!QFile::exists(path + ".creating"));
    }

    void nothingBeforeInit()
    {
        StorageService s;
        // Before init every write is ignored without throwing, and every read gives nothing.
        s.setString("k", "v");
        s.setInt("i", 1);
        s.remove("k");
        QVERIFY(!s.getString("k"));
        QVERIFY(!s.get("i"));
        QVERIFY(!s.getJson("k"));
        QVERIFY(s.init(":memory:"));
        // Writes made before init are not replayed once the store opens.
        QVERIFY(!s.get("k"));
    }

    // Large saves fill the log; it is copied back into the database file in the background while
    // the store stays open and saves go on, and nothing is lost.
    void logIsCheckpointedWhileOpen()
    {
        const QString path = file("checkpoint.sqlite3");
        StorageService s;
        QVERIFY(s.init(path));
        // Size of the database file before the large saves; growth past it shows the log was
        // copied back.
        const qint64 before = QFileInfo(path).size();
        auto save = [&](int i) {
            // Four keys big0 to big3 are reused in turn. Save i writes 250*1024+i copies of one
            // letter, so the length tells which save a key last held.
            s.setString(QStringLiteral("big%1").arg(i % 4), QString(250 * 1024 + i, QLatin1Char('a' + i % 26)));
        };
        for (int i = 0; i < 80; ++i) // 20 MB, past the size at which the log is copied back
            save(i);
        // Waits up to 10 seconds, while the store stays open, for the file to grow by at least
        // four values.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() >= before + 4 * 250 * 1024, 10000);
        for (int i = 80; i < 100; ++i)
            save(i);
        StorageService reader;
        QVERIFY(reader.init(path));
        // The last four saves, 96 to 99, land on big0 to big3; for example, i=97 writes big1 with
        // 256000+97 = 256097 characters, which a second service must read.
        for (int i = 96; i < 100; ++i)
            QCOMPARE(reader.getString(QStringLiteral("big%1").arg(i % 4))->size(), 250 * 1024 + i);
    }

    void transactionCommitsAllWrites()
    {
        const QString path = file("tx.sqlite3");
        StorageService s;
        QVERIFY(s.init(path));
        {
            // Nested transactions: the inner one ends before the outer one, and everything commits
            // when the outer ends.
            StorageService::Transaction tx(s);
            s.setString("a", "1");
            {
                StorageService::Transaction inner(s);
                s.setString("b", "2");
            }
            // Visible at once, even inside the transaction.
            QCOMPARE(*s.getString("b"), QStringLiteral("2"));
        }
        StorageService reopened;
        QVERIFY(reopened.init(path));
        QCOMPARE(*reopened.getString("a"), QStringLiteral("1"));
        QCOMPARE(*reopened.getString("b"), QStringLiteral("2"));
    }

    // A write refused half-way through a transaction undoes the whole transaction: in the file and
    // in the values read back, whichever write it was, also inside a nested group.
    void transactionFailingHalfWayChangesNothing_data()
    {
        QTest::addColumn<int>("refusedAt"); // the position of the refused write among the five
        QTest::addColumn<bool>("nested");
        QTest::newRow("first write") << 0 << false;
        QTest::newRow("in the middle") << 2 << false;
        QTest::newRow("last write") << 4 << false;
        QTest::newRow("in a nested group") << 2 << true;
    }
    void transactionFailingHalfWayChangesNothing()
    {
        QFETCH(int, refusedAt);
        QFETCH(bool, nested);
        // File names carry the row's position and nesting, so rows never share a file.
        const QString path = file(QStringLiteral("tx-refused-%1-%2.sqlite3").arg(refusedAt).arg(nested));
        StorageService s;
        QVERIFY(s.init(path));
        s.setString(QStringLiteral("a"), QStringLiteral("before"));
        s.setStringList(QStringLiteral("b"), {QStringLiteral("kept")});
        // x exists before the trigger, so the refused write targets a present key.
        s.setInt(QStringLiteral("x"), 1);

        // Through a second connection, as another program could: every write of "x" is refused.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        // The result is checked only after closing, so the second connection is closed even if
        // creating the trigger failed.
        const int created = sqlite3_exec(other,
                                         "CREATE TRIGGER refuse_x BEFORE INSERT ON preferences WHEN NEW.key = 'x' "
                                         "BEGIN SELECT RAISE(ABORT, 'forced'); END;",
                                         nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(created, SQLITE_OK);

        // The snapshot is taken after the trigger exists and must already match the file.
        const StoreSnapshot before = snapshot(s);
        QVERIFY(snapshotOnDisk(path) == before);
        const std::function<void()> writes[] = {
            [&] { s.setString(QStringLiteral("a"), QStringLiteral("after")); },
            [&] { s.remove(QStringLiteral("b")); },
            [&] { s.setStringList(QStringLiteral("c"), {QStringLiteral("new")}); },
            [&] { s.setStringListText(QStringLiteral("d"), json::dumpStrings({QStringLiteral("text")})); },
        };
        const auto refused = [&] { s.setInt(QStringLiteral("x"), 2); };
        {
            StorageService::Transaction tx(s);
            // Five positions: at refusedAt the refused write runs before writes[i], and positions
            // below 4 also run one of the four allowed writes. For refusedAt 4 the refusal comes
            // after all four.
            for (int i = 0; i <= 4; ++i) {
                if (i == refusedAt) {
                    if (nested) {
                        StorageService::Transaction inner(s);
                        refused();
                    } else {
                        refused();
                    }
                }
                if (i < 4)
                    writes[i]();
            }
            // Until the transaction ends, the writes that were not refused read back as written.
            QCOMPARE(s.getString(QStringLiteral("a")), std::optional<QString>(QStringLiteral("after")));
            // The refused write was never applied, so x still reads 1.
            QCOMPARE(s.getInt(QStringLiteral("x")), std::optional<qint64>(1));
        }
        // When the transaction ends, every write in it is undone in memory and in the file, not
        // only the refused one.
        QVERIFY(snapshot(s) == before);
        QVERIFY(snapshotOnDisk(path) == before);
        // With the whole transaction undone, no value from it survives.
        QCOMPARE(s.getString(QStringLiteral("a")), std::optional<QString>(QStringLiteral("before")));
        QVERIFY(!s.contains(QStringLiteral("c")));
        QVERIFY(!s.contains(QStringLiteral("d")));

        // The store stays usable: the next transaction without a refused write commits.
        {
            StorageService::Transaction tx(s);
            // This transaction has no refused write and commits.
            s.setString(QStringLiteral("a"), QStringLiteral("later"));
        }
        StorageService reopened;
        QVERIFY(reopened.init(path));
        QCOMPARE(reopened.getString(QStringLiteral("a")), std::optional<QString>(QStringLiteral("later")));
    }

    // Every committed change is reported once, with its writer; unchanged values, writes still
    // inside a transaction and rolled-back ones are not.
    void reportsCommittedChangesWithTheirWriter()
    {
        const QString path = file(QStringLiteral("reports.sqlite3"));
        StorageService s;
        QVERIFY(s.init(path));
        QObject first;
        QObject second;
        QList<QPair<QStringList, const QObject*>> reports;
        // Each report keeps the keys written and the writer object given by WriterScope.
        connect(s.events(), &StoreEvents::written, this, [&](const QStringList& keys, const QObject* writer) {
            reports.append({keys, writer});
        });

        s.setString(QStringLiteral("a"), QStringLiteral("1"));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].first, QStringList({"a"}));
        // A write outside any WriterScope is reported with a null writer.
        QCOMPARE(reports[0].second, nullptr);
        s.setString(QStringLiteral("a"), QStringLiteral("1")); // unchanged
        s.remove(QStringLiteral("absent"));
        // Neither an unchanged value nor the removal of a missing key is reported.
        QCOMPARE(reports.size(), 1);

        reports.clear();
        {
            // The writer scope is opened before the transaction, so writes inside it are tagged
            // with first until an inner scope replaces it.
            const StorageService::WriterScope writer(s, &first);
            StorageService::Transaction tx(s);
            s.setInt(QStringLiteral("b"), 2);
            s.setStringListText(QStringLiteral("c"), json::dumpStrings({QStringLiteral("x")}));
            {
                const StorageService::WriterScope inner(s, &second);
                s.remove(QStringLiteral("a"));
            }
            s.setInt(QStringLiteral("b"), 3);
            // Inside the transaction nothing is reported yet.
            QVERIFY(reports.isEmpty());
        }
        // On commit, changes are grouped by writer: b and c under first, with b listed once
        // despite two writes, then a under second.
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports[0].first, QStringList({"b", "c"}));
        QCOMPARE(reports[0].second, &first);
        QCOMPARE(reports[1].first, QStringList({"a"}));
        QCOMPARE(reports[1].second, &second);

        // A transaction that is rolled back reports nothing.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other,
                              "CREATE TRIGGER refuse_x BEFORE INSERT ON preferences WHEN NEW.key = 'x' "
                              "BEGIN SELECT RAISE(ABORT, 'forced'); END;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
        // The trigger now exists, so the transaction below fails when it writes x.
        reports.clear();
        {
            StorageService::Transaction tx(s);
            s.setInt(QStringLiteral("b"), 4);
            // The refused write undoes the whole transaction, so b keeps 3 from the committed
            // transaction above.
            s.setInt(QStringLiteral("x"), 1);
        }
        QVERIFY(reports.isEmpty());
        QCOMPARE(s.getInt(QStringLiteral("b")), std::optional<qint64>(3));
    }

    void unreadableFileIsRefusedAndLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Plain text repeated 200 times, with no database header.
        QTest::newRow("text file") << QByteArray("this is not a database, just some text\n").repeated(200);
        // The explicit length keeps the bytes after the embedded NUL, unlike the plain char
        // pointer constructor.
        QTest::newRow("truncated header") << QByteArray("SQLite format 3\0garbage", 23);
    }
    void unreadableFileIsRefusedAndLeftUntouched()
    {
        QFETCH(QByteArray, content);
        const QString path = file("broken.sqlite3");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        StorageService s;
        QString error;
        // init fails, leaves the store closed and names the file in the error text.
        QVERIFY(!s.init(path, &error));
        QVERIFY(!s.isOpen());
        QVERIFY2(error.contains("broken.sqlite3"), qPrintable(error));
        s.setString("k", "v"); // a closed store writes nothing
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file's bytes are left exactly as written, and no write-ahead log file appears beside
        // it.
        QCOMPARE(f.readAll(), content);
        QVERIFY(!QFile::exists(path + "-wal"));
    }

    void foreignRowsOfUnknownKindAreIgnored()
    {
        const QString path = file("foreign.sqlite3");
        {
            StorageService s;
            QVERIFY(s.init(path));
            s.setInt("good", 7);
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8(), &db);
        // Rows whose text does not fit their kind: an int that is not a number and a list of
        // numbers.
        sqlite3_exec(db, "INSERT INTO preferences VALUES('badint','int','seven'),('badlist','stringList','[1]')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        StorageService s;
        QVERIFY(s.init(path));
        // Valid rows still load; the foreign rows are absent to get, not errors.
        QCOMPARE(*s.getInt("good"), 7);
        QVERIFY(!s.get("badint"));
        QVERIFY(!s.get("badlist"));
    }

    // A string that another tool wrote as bytes that are not UTF-8 reads as it always did, with
    // replacement characters, as text and as UTF-8 alike.
    void foreignStringThatIsNotUtf8()
    {
        const QString path = file("foreign-bytes.sqlite3");
        {
            StorageService s;
            QVERIFY(s.init(path));
        }
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "INSERT INTO preferences VALUES('s','string',CAST(X'5B22A2225D' AS TEXT))", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        StorageService s;
        QVERIFY(s.init(path));
        const QString expected = QStringLiteral("[\"\uFFFD\"]");
        // Undecodable bytes become replacement characters, and the same text comes back from
        // readUtf8 and getString.
        QCOMPARE(s.readUtf8("s"), std::optional<QByteArray>(expected.toUtf8()));
        QCOMPARE(*s.getString("s"), expected);
        // After replacement the stored string is valid JSON.
        QVERIFY(json::parse(std::string_view(s.readUtf8("s")->constData(), size_t(s.readUtf8("s")->size()))));
    }
};

// Runs the suite with a QCoreApplication; the moc include builds the meta-object for the Q_OBJECT
// class declared in this file.
QTEST_GUILESS_MAIN(TestStorageService)
#include "test_storage_service.moc"
