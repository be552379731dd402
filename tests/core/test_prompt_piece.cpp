/*
 * Tests PromptPiece's JSON reader and writers and the local-time stamps of Clock::LocalTime. init
 * pins the clock source to a fixed microsecond value, so ids and creation times made from "now"
 * are predictable, and cleanup removes it. The reader tests cover fallbacks between older and
 * newer member names, type rules and the failures that throw PieceFormatError. The writer tests
 * fix member order and require the hand-written text writer to equal the generic dump. main sets
 * TZ to a zone with summer time before the application starts, so the rows about offset changes
 * really test them.
 */
#include "core/models/prompt_piece.h"

#include <QtTest>

class TestPromptPiece : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The fixed "now" in microseconds; it shows up as the id suffix in
        // item_A_id_1700000000123456 and as the fallback creation time.
        Clock::setSource([] { return qint64(1700000000123456); });
    }
    void cleanup() { Clock::setSource(nullptr); }

    void readerFallbacks_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spell");
        QTest::addColumn<quint32>("color");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<qint64>("sortOrder");
        QTest::addColumn<QString>("slot");

        // Defaults for an empty object: a generated id, the default name, an empty spell, opaque
        // grey 0xFF808080, unlocked, sortOrder 1 and slot A.
        QTest::newRow("empty object") << "{}"
                                      << "item_A_id_1700000000123456"
                                      << "無題"
                                      << "" << 0xFF808080u << false << qint64(1) << "A";
        QTest::newRow("material item") << R"({"l":"猫","v":"cat"})"
                                       << "item_A_id_1700000000123456"
                                       << "猫"
                                       << "cat" << 0xFF808080u << false << qint64(1) << "A";
        // A colorValue of 4294901760 is 0xFFFF0000 and reads as opaque red.
        QTest::newRow("red colorValue") << R"({"id":"x","colorValue":4294901760})"
                                        << "item_A_x"
                                        << "無題"
                                        << "" << 0xFFFF0000u << false << qint64(1) << "A";
        // A colorValue of the wrong type blocks the fallback to color and gives grey, whereas a
        // null one lets color through: 4278190335 is 0xFF0000FF.
        QTest::newRow("text colorValue hides color") << R"({"colorValue":"red","color":4294901760})"
                                                     << "item_A_id_1700000000123456"
                                                     << "無題"
                                                     << "" << 0xFF808080u << false << qint64(1) << "A";
        QTest::newRow("null colorValue falls to color") << R"({"colorValue":null,"color":4278190335})"
                                                        << "item_A_id_1700000000123456"
                                                        << "無題"
                                                        << "" << 0xFF0000FFu << false << qint64(1) << "A";
        // A colour that is not an integer is refused and gives grey.
        QTest::newRow("real colour is grey") << R"({"color":1.5})"
                                             << "item_A_id_1700000000123456"
                                             << "無題"
                                             << "" << 0xFF808080u << false << qint64(1) << "A";
        // Older records carry "locked"; "isLocked", when present, wins even when it is false.
        QTest::newRow("old locked") << R"({"locked":true})"
                                    << "item_A_id_1700000000123456"
                                    << "無題"
                                    << "" << 0xFF808080u << true << qint64(1) << "A";
        QTest::newRow("isLocked wins") << R"({"isLocked":false,"locked":true})"
                                       << "item_A_id_1700000000123456"
                                       << "無題"
                                       << "" << 0xFF808080u << false << qint64(1) << "A";
        // content is taken over v, and a null spell is passed over rather than read as text.
        QTest::newRow("spell order") << R"({"v":"v","content":"c","spell":null})"
                                     << "item_A_id_1700000000123456"
                                     << "無題"
                                     << "c" << 0xFF808080u << false << qint64(1) << "A";
        // name is taken over l for the label.
        QTest::newRow("name over l") << R"({"name":"n","l":"l"})"
                                     << "item_A_id_1700000000123456"
                                     << "n"
                                     << "" << 0xFF808080u << false << qint64(1) << "A";
        // Numeric id, name, spell and slotId are turned into text, and the id gains the slot
        // prefix, giving item_7_12.
        QTest::newRow("numbers become text") << R"({"id":12,"name":3,"spell":1.5,"slotId":7,"sortOrder":4})"
                                             << "item_7_12"
                                             << "3"
                                             << "1.5" << 0xFF808080u << false << qint64(4) << "7";
        // An id without the item_ prefix gets item_<slot>_ in front; one that already has the
        // prefix is kept as it is.
        QTest::newRow("gacha id gains prefix") << R"({"id":"gacha_99_0","slotId":"B"})"
                                               << "item_B_gacha_99_0"
                                               << "無題"
                                               << "" << 0xFF808080u << false << qint64(1) << "B";
        QTest::newRow("item id kept") << R"({"id":"item_A_gacha_99_0"})"
                                      << "item_A_gacha_99_0"
                                      << "無題"
                                      << "" << 0xFF808080u << false << qint64(1) << "A";
        // A null sortOrder falls back to 1, while text or a real number throws, as readerFails
        // shows.
        QTest::newRow("null sortOrder") << R"({"sortOrder":null})"
                                        << "item_A_id_1700000000123456"
                                        << "無題"
                                        << "" << 0xFF808080u << false << qint64(1) << "A";
    }
    void readerFallbacks()
    {
        QFETCH(QString, input);
        const PromptPiece p = PromptPiece::fromJson(*json::parse(input));
        QTEST(p.id, "id");
        QTEST(p.name, "name");
        QTEST(p.spell, "spell");
        QTEST(p.colorValue, "color");
        QTEST(p.isLocked, "locked");
        QTEST(p.sortOrder, "sortOrder");
        QTEST(p.slotId, "slot");
    }

    void readerFails_data()
    {
        QTest::addColumn<QString>("input");
        // Wrong types for the lock flags or sortOrder throw instead of falling back as the colour
        // and text members do.
        QTest::newRow("text lock") << R"({"isLocked":"true"})";
        QTest::newRow("number old lock") << R"({"locked":1})";
        QTest::newRow("text sortOrder") << R"({"sortOrder":"1"})";
        QTest::newRow("real sortOrder") << R"({"sortOrder":1.5})";
    }
    void readerFails()
    {
        QFETCH(QString, input);
        // Fails unless a PieceFormatError escapes from the read.
        QVERIFY_THROWS_EXCEPTION(PieceFormatError, PromptPiece::fromJson(*json::parse(input)));
    }

    void creationTime_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        // Milliseconds are always written, microseconds are kept when present, a missing time part
        // is filled with zeros, and digits past the sixth are dropped.
        QTest::newRow("milliseconds") << "2024-05-06T07:08:09.123"
                                      << "2024-05-06T07:08:09.123";
        QTest::newRow("microseconds") << "2024-05-06T07:08:09.123456"
                                      << "2024-05-06T07:08:09.123456";
        QTest::newRow("no fraction") << "2024-05-06T07:08:09"
                                     << "2024-05-06T07:08:09.000";
        QTest::newRow("date only") << "2024-05-06"
                                   << "2024-05-06T00:00:00.000";
        QTest::newRow("nanoseconds truncated") << "2024-05-06T07:08:09.1234569"
                                               << "2024-05-06T07:08:09.123456";
    }
    void creationTime()
    {
        QFETCH(QString, stored);
        // Built directly as a Json object, so only createdAt is set and every other member falls
        // back.
        const Json in{{"createdAt", stored.toStdString()}};
        QTEST(PromptPiece::fromJson(in).createdAt.toIso(), "written");
    }

    void unparseableTimeIsNow()
    {
        // Text that is not a date, an impossible month or day, a non-string, a missing member and
        // years out of the readable range all fall back to the pinned now.
        for (const char* text :
             {R"({"createdAt":"yesterday"})", R"({"createdAt":"2024-13-40T00:00:00"})", R"({"createdAt":5})", R"({})",
              R"({"createdAt":"-689176-02-03"})", R"({"createdAt":"999999-12-31T23:59:59Z"})"}) {
            QCOMPARE(PromptPiece::fromJson(*json::parse(std::string(text))).createdAt.micros, 1700000000123456LL);
        }
    }

    void zoneDesignatorIsConvertedToLocal()
    {
        // A trailing Z is read as UTC and turned into local time; comparing in UTC checks the
        // instant itself, with ".5" giving 500 ms.
        const auto t = Clock::LocalTime::parseIso("2024-05-06T07:08:09.5Z");
        QVERIFY(t);
        QCOMPARE(t->toDateTime().toUTC(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 500), Qt::UTC));
    }

    void writerHasElevenMembersInOrder()
    {
        // The aggregate order is id, name, spell, colour, lock, sortOrder, slot and creation time.
        PromptPiece p{
            "item_A_x", "名前", "spell, with comma", 0xFFFF9800u, true, 3, "A", Clock::LocalTime{1700000000123000}};
        const Json j = p.toJson();
        QStringList keys;
        for (auto it = j.begin(); it != j.end(); ++it)
            keys << QString::fromStdString(it.key());
        // Name and spell are each written under more than one member name: name and l, then spell,
        // v and content.
        QCOMPARE(keys, QStringList({"id", "name", "l", "spell", "v", "content", "colorValue", "isLocked", "sortOrder",
                                    "slotId", "createdAt"}));
        // 0xFFFF9800 is written as the unsigned number 4294940672.
        QCOMPARE(j["colorValue"].get<qint64>(), 4294940672LL);
        QCOMPARE(QString::fromStdString(j["createdAt"].get<std::string>()), p.createdAt.toIso());
        QVERIFY(!p.createdAt.toIso().endsWith("000000"));
        // 1700000000123000 has no microseconds beyond the millisecond, so the stamp ends after
        // three fraction digits: 23 characters for YYYY-MM-DDTHH:MM:SS.mmm.
        QCOMPARE(p.createdAt.toIso().length(), 23); // no microsecond digits when they are zero
    }

    // The writer used by every save must give exactly the text of toJson().
    void textWriterMatchesJson_data()
    {
        // The rows pick text that needs escaping and times at the edges of the formatting; each
        // row is written with both lock values.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spell");
        QTest::addColumn<qint64>("micros");
        QTest::newRow("plain") << "猫"
                               << "cat, fluffy" << qint64(1700000000123456);
        QTest::newRow("quotes and backslashes") << "\"引用\""
                                                << "a\\b \"c\"" << qint64(1700000000123000);
        // Control characters and DEL check the escape rules for the low range.
        QTest::newRow("control characters") << QString::fromUtf8("tab\there\nline\r\b\f")
                                            << QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f) << qint64(0);
        QTest::newRow("emoji, accents and separators")
            << "🍣✨ café ß" << QString::fromUtf8("x\u2028y\u2029z /") << qint64(-1);
        // Lone surrogates have no valid UTF-8 form, so both writers must handle them the same way.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QString(QChar(0xDFFF)) + "a" << qint64(999);
        QTest::newRow("empty") << ""
                               << "" << qint64(1700000000000000);
        // A negative time with a non-zero remainder and a year past 9999 test the date formatting
        // at both ends.
        QTest::newRow("before the epoch") << "n"
                                          << "s" << qint64(-86400000001);
        QTest::newRow("year beyond four digits") << "n"
                                                 << "s" << qint64(253402300800000001);
    }
    void textWriterMatchesJson()
    {
        QFETCH(QString, name);
        QFETCH(QString, spell);
        QFETCH(qint64, micros);
        for (const bool locked : {false, true}) {
            // The id and slot hold a quote and a backslash, so escaping reaches every string
            // member, and sortOrder is negative.
            const PromptPiece p{"item_A_\"x\"", name, spell, 0xFFFF9800u, locked, -3, "B\\", Clock::LocalTime{micros}};
            QCOMPARE(p.toJsonText(), json::dumpQ(p.toJson()));
            // The canvas list writes its entries straight into place, after whatever came before.
            QByteArray list = "[";
            p.appendListEntry(list);
            list += ',';
            p.appendListEntry(list);
            list += ']';
            // Each appended entry must be its text as a JSON string, separated by the caller's
            // comma, exactly as dumpStrings writes the same two texts.
            QCOMPARE(list, json::dumpStrings({p.toJsonText(), p.toJsonText()}));
        }
    }

    // Creation times are written in the system zone (this program runs in Berlin), summer and winter.
    void creationTimeIsLocal_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("readsBack"); // false where the local time is ambiguous
        // 1700000000123456 is 22:13:20 UTC, written an hour later in winter; the summer row is two
        // hours ahead of UTC.
        QTest::newRow("winter") << qint64(1700000000123456) << "2023-11-14T23:13:20.123456" << true;
        QTest::newRow("summer") << qint64(1720000000000000) << "2024-07-03T11:46:40.000" << true;
        QTest::newRow("winter again") << qint64(1700000000000001) << "2023-11-14T23:13:20.000001" << true;
        QTest::newRow("last moment before spring forward")
            << qint64(1711846799999001) << "2024-03-31T01:59:59.999001" << true;
        // Clocks jump from 02:00 to 03:00, so the first instant after 01:59:59.999999 is written
        // as 03:00.
        QTest::newRow("spring forward") << qint64(1711846800000000) << "2024-03-31T03:00:00.000" << true;
        // Two instants an hour apart both write as 02:30, so reading that text cannot give both,
        // and readsBack is false for them.
        QTest::newRow("fall back, first 2:30") << qint64(1729989000000000) << "2024-10-27T02:30:00.000" << false;
        QTest::newRow("fall back, second 2:30") << qint64(1729992600000000) << "2024-10-27T02:30:00.000" << false;
        // One microsecond before the epoch is 00:59:59.999999 in a zone one hour ahead of UTC.
        QTest::newRow("before the epoch") << qint64(-1) << "1970-01-01T00:59:59.999999" << true;
        QTest::newRow("leap day") << qint64(951782400000000) << "2000-02-29T01:00:00.000" << true;
        QTest::newRow("far future") << qint64(4102444800000000) << "2100-01-01T01:00:00.000" << true;
    }
    void creationTimeIsLocal()
    {
        QFETCH(qint64, micros);
        QFETCH(bool, readsBack);
        QTEST(Clock::LocalTime{micros}.toIso(), "written");
        // Ambiguous rows stop after the write check.
        if (!readsBack)
            return;
        // Elsewhere the written text must parse back to the exact microsecond.
        const auto back = Clock::LocalTime::parseIso(Clock::LocalTime{micros}.toIso());
        QVERIFY(back);
        QCOMPARE(back->micros, micros);
    }

    // Stamps in and near the written form read as the local date-time they name, as QDateTime reads
    // it in this zone, or not at all: around the changes of the zone's offset, across months and
    // years, and in forms the writer does not give.
    void creationTimeReadsAsLocal_data()
    {
        QTest::addColumn<QString>("text");
        // The QDateTime is built in the local zone; microsAfter holds the digits below the
        // millisecond, which QTime cannot carry.
        QTest::addColumn<QDateTime>("local"); // invalid: no time at all
        QTest::addColumn<int>("microsAfter");
        const auto at = [](int y, int mo, int d, int h, int mi, int s, int ms) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
        };
        QTest::newRow("milliseconds") << "2024-05-06T07:08:09.123" << at(2024, 5, 6, 7, 8, 9, 123) << 0;
        QTest::newRow("microseconds") << "2024-05-06T07:08:09.123456" << at(2024, 5, 6, 7, 8, 9, 123) << 456;
        QTest::newRow("winter") << "2024-01-15T12:00:00.000" << at(2024, 1, 15, 12, 0, 0, 0) << 0;
        QTest::newRow("new year's eve") << "2023-12-31T23:59:59.999999" << at(2023, 12, 31, 23, 59, 59, 999) << 999;
        QTest::newRow("leap day") << "2024-02-29T00:00:00.000" << at(2024, 2, 29, 0, 0, 0, 0) << 0;
        QTest::newRow("day before spring forward") << "2024-03-30T02:30:00.000" << at(2024, 3, 30, 2, 30, 0, 0) << 0;
        // 02:30 on this day does not exist locally; the expected instant is whatever QDateTime
        // gives for it, so the parser must agree with Qt there.
        QTest::newRow("skipped at spring forward") << "2024-03-31T02:30:00.000" << at(2024, 3, 31, 2, 30, 0, 0) << 0;
        QTest::newRow("just after spring forward") << "2024-03-31T03:00:00.001" << at(2024, 3, 31, 3, 0, 0, 1) << 0;
        QTest::newRow("repeated at fall back") << "2024-10-27T02:30:00.000" << at(2024, 10, 27, 2, 30, 0, 0) << 0;
        QTest::newRow("two days after fall back") << "2024-10-29T02:30:00.000" << at(2024, 10, 29, 2, 30, 0, 0) << 0;
        // These rows sit at the ends of the span the row names call read directly, and the epoch
        // and 2038 rows just outside it.
        QTest::newRow("first year read directly") << "1971-01-01T00:00:00.000" << at(1971, 1, 1, 0, 0, 0, 0) << 0;
        QTest::newRow("last year read directly") << "2037-12-31T23:59:59.000" << at(2037, 12, 31, 23, 59, 59, 0) << 0;
        QTest::newRow("the epoch") << "1970-01-01T00:00:00.000" << at(1970, 1, 1, 0, 0, 0, 0) << 0;
        QTest::newRow("beyond 2038") << "2038-01-19T04:14:08.000" << at(2038, 1, 19, 4, 14, 8, 0) << 0;
        // A space, a comma before the fraction and surrounding blanks are accepted, though the
        // writer never produces them.
        QTest::newRow("space between date and time") << "2024-05-06 07:08:09.123" << at(2024, 5, 6, 7, 8, 9, 123) << 0;
        QTest::newRow("comma before the fraction") << "2024-05-06T07:08:09,123" << at(2024, 5, 6, 7, 8, 9, 123) << 0;
        QTest::newRow("blank around") << " 2024-05-06T07:08:09.123 " << at(2024, 5, 6, 7, 8, 9, 123) << 0;
        // Impossible calendar values, hour 24, second 60, a lower-case t, non-ASCII digits and a
        // stray letter all fail to parse, which the invalid QDateTime marks.
        QTest::newRow("April 31st") << "2024-04-31T00:00:00.000" << QDateTime() << 0;
        QTest::newRow("February 29th of a common year") << "2023-02-29T00:00:00.000" << QDateTime() << 0;
        QTest::newRow("month 13") << "2024-13-01T00:00:00.000" << QDateTime() << 0;
        QTest::newRow("month 0") << "2024-00-10T00:00:00.000" << QDateTime() << 0;
        QTest::newRow("day 0") << "2024-05-00T00:00:00.000" << QDateTime() << 0;
        QTest::newRow("hour 24") << "2024-05-06T24:00:00.000" << QDateTime() << 0;
        QTest::newRow("leap second") << "2024-06-30T23:59:60.000" << QDateTime() << 0;
        QTest::newRow("lower-case t") << "2024-05-06t07:08:09.123" << QDateTime() << 0;
        QTest::newRow("other digits") << QString::fromUtf8("２０２４-05-06T07:08:09.123") << QDateTime() << 0;
        QTest::newRow("a letter for a digit") << "2024-05-06T07:08:0x.123" << QDateTime() << 0;
    }
    void creationTimeReadsAsLocal()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, local);
        QFETCH(int, microsAfter);
        const std::optional<Clock::LocalTime> read = Clock::LocalTime::parseIso(text);
        // A parse succeeds exactly when the row expects a valid time.
        QCOMPARE(read.has_value(), local.isValid());
        if (read)
            QCOMPARE(read->micros, local.toMSecsSinceEpoch() * 1000 + microsAfter);
    }

    void roundTrip()
    {
        // The id lacks the item_ prefix, so reading adds item_C_; with the id put back, every
        // other member must match.
        const PromptPiece p{"gacha_1_0", "n", "s", 0x80123456u, true, 0, "C", Clock::LocalTime{1700000000987654}};
        PromptPiece back = PromptPiece::fromJson(p.toJson());
        QCOMPARE(back.id, QStringLiteral("item_C_gacha_1_0"));
        back.id = p.id;
        QCOMPARE(back, p);
        // Reading an id that already has the prefix does not prefix it again.
        QCOMPARE(PromptPiece::fromJson(back.toJson()).id, QStringLiteral("item_C_gacha_1_0"));
    }

    void copyWithReplacesOnlyTheLock()
    {
        const PromptPiece p{"item_A_1", "n", "s", 1, false, 5, "B", Clock::LocalTime{42}};
        // copyWith(true) gives a locked copy; unlocking it must give a piece equal to the
        // original, so no other member changed.
        PromptPiece c = p.copyWith(true);
        QVERIFY(c.isLocked);
        c.isLocked = false;
        QCOMPARE(c, p);
    }
};

int main(int argc, char** argv)
{
    // A zone with summer time, so that local formatting is really exercised.
    qputenv("TZ", "Europe/Berlin");
    // TZ is set before the application and the test object exist, so everything that reads the
    // zone sees Europe/Berlin.
    QCoreApplication app(argc, argv);
    TestPromptPiece test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_prompt_piece.moc"
