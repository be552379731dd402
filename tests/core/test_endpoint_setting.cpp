/*
 * Checks the rules EndpointSetting applies to the user's dispatch address and how saving or
 * clearing it rewrites the stored "global_external_urls" list. check() sorts an address into ok,
 * empty, wrongScheme or malformed. save() replaces only the list's first entry, and only when the
 * address is accepted. clear() blanks that entry, or removes the key when nothing else is left.
 * Each case ends by confirming the dispatch reads the stored list as the base the setting
 * describes.
 */
#include "core/utils/endpoint_setting.h"

#include "core/controllers/atelier_controller.h"
#include "core/services/storage_service.h"

#include <QtTest>

using EndpointSetting::Check;
// Needed so the enum can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(EndpointSetting::Check)

class TestEndpointSetting : public QObject {
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<Check>("result");
        QTest::newRow("http") << "http://127.0.0.1:8188" << Check::ok;
        QTest::newRow("https with path") << "https://example.com/api/" << Check::ok;
        QTest::newRow("upper-case scheme") << "HTTP://example.com" << Check::ok;
        QTest::newRow("blanks around") << "  http://example.com  " << Check::ok;
        QTest::newRow("empty") << "" << Check::empty;
        QTest::newRow("blanks only") << "   " << Check::empty;
        QTest::newRow("ftp") << "ftp://example.com" << Check::wrongScheme;
        QTest::newRow("file") << "file:///etc/passwd" << Check::wrongScheme;
        QTest::newRow("javascript") << "javascript:alert(1)" << Check::wrongScheme;
        QTest::newRow("no scheme") << "example.com:8188" << Check::wrongScheme;
        QTest::newRow("bare address") << "127.0.0.1:8188" << Check::wrongScheme;
        QTest::newRow("no host") << "http://" << Check::malformed;
        QTest::newRow("query") << "http://example.com/?a=1" << Check::malformed;
        QTest::newRow("fragment") << "http://example.com/#top" << Check::malformed;
        QTest::newRow("space inside") << "http://exa mple.com" << Check::malformed;
    }
    void check()
    {
        QFETCH(QString, address);
        QFETCH(Check, result);
        QCOMPARE(EndpointSetting::check(address), result);
    }

    void saveAndClear_data()
    {
        QTest::addColumn<QStringList>("before"); // empty: absent
        QTest::addColumn<QString>("address");    // empty: clear
        QTest::addColumn<QStringList>("after");  // empty: absent
        QTest::newRow("absent") << QStringList() << " http://a.example/ " << QStringList{"http://a.example/"};
        QTest::newRow("later entries kept")
            << QStringList{"http://old", "x", ""} << "https://new" << QStringList{"https://new", "x", ""};
        QTest::newRow("refused leaves the list")
            << QStringList{"http://old", "x"} << "ftp://new" << QStringList{"http://old", "x"};
        // Clearing leaves an empty first entry so that later entries keep their places. When the
        // cleared entry is the only one, the key is removed.
        QTest::newRow("clear keeps later entries")
            << QStringList{"http://old", "x"} << QString() << QStringList{"", "x"};
        QTest::newRow("clear the only entry") << QStringList{"http://old"} << QString() << QStringList();
        QTest::newRow("clear when absent") << QStringList() << QString() << QStringList();
    }
    void saveAndClear()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, address);
        QFETCH(QStringList, after);
        StorageService store;
        QVERIFY(store.init(QStringLiteral(":memory:")));
        const QString key = QStringLiteral("global_external_urls");
        if (!before.isEmpty())
            store.setStringList(key, before);
        if (address.isEmpty())
            EndpointSetting::clear(store);
        else
            EndpointSetting::save(store, address);
        // Presence of the key is checked apart from its value, so a removed key and an empty
        // stored list count as different.
        QCOMPARE(store.contains(key), !after.isEmpty());
        QCOMPARE(store.getStringList(key).value_or(QStringList()), after);
        // stored() gives the first entry, or an empty string when the key is absent.
        QCOMPARE(EndpointSetting::stored(store), after.value(0));
        // What is stored is what the dispatch posts to.
        QCOMPARE(AtelierController::endpointBase(EndpointSetting::storedList(store)),
                 AtelierController::endpointBase(after));
    }

    // A plain string under the list key is not read as an address; save() replaces it with a
    // one-element list.
    void valueOfAnotherKindIsReplaced()
    {
        StorageService store;
        QVERIFY(store.init(QStringLiteral(":memory:")));
        store.setString(QStringLiteral("global_external_urls"), QStringLiteral("http://text"));
        QCOMPARE(EndpointSetting::stored(store), QString());
        QCOMPARE(EndpointSetting::save(store, QStringLiteral("http://list")), Check::ok);
        QCOMPARE(store.getStringList(QStringLiteral("global_external_urls")).value_or(QStringList()),
                 QStringList{"http://list"});
    }
};

QTEST_GUILESS_MAIN(TestEndpointSetting)
#include "test_endpoint_setting.moc"
