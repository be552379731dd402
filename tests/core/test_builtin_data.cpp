/*
 * Checks the built-in prompt library and the initial works data against fixed expectations: the
 * fourteen categories in order with their names, item counts and colours, the exact keys of every
 * category and item, label uniqueness and the only spells that repeat, a few items by position,
 * and the three initial works folders in their order.
 */
#include "core/data/prompt_data.h"
#include "core/data/prompt_library.h"

#include <QSet>
#include <QtTest>

class TestBuiltinData : public QObject {
    Q_OBJECT

private slots:
    void libraryCategoriesInOrder()
    {
        const Json& lib = libraryData();
        QCOMPARE(lib.size(), size_t(14));
        const QStringList names = {"画風",   "キャラクター",  "容姿",        "髪型",       "服装",
                                   "雰囲気", "表情",          "ポーズ",      "背景",       "クオリティー",
                                   "色",     "🚫キャラクター", "🚫容姿・表情", "🚫品質・署名"};
        const QList<int> counts = {20, 12, 9, 10, 13, 15, 12, 15, 24, 12, 23, 14, 9, 10};
        int total = 0;
        // Each category's item count is compared with the list, and the running total must reach
        // 198, the sum of that list.
        for (int i = 0; i < 14; ++i) {
            QCOMPARE(json::qs(lib[i]["name"].get<std::string>()), names[i]);
            QCOMPARE(int(lib[i]["items"].size()), counts[i]);
            total += int(lib[i]["items"].size());
        }
        QCOMPARE(total, 198);
        QCOMPARE(lib[0]["color"].get<qint64>(), 4283256064LL);
        // Categories 7 and 9 share one colour, so checking it once for 7 covers 9.
        QCOMPARE(lib[7]["color"], lib[9]["color"]);
        QCOMPARE(lib[7]["color"].get<qint64>(), qint64(0xFF7CBFBF));
    }

    void itemsAreLabelAndSpellOnly()
    {
        QSet<QString> labels;
        QMap<QString, int> spells;
        for (const Json& c : libraryData()) {
            QStringList keys;
            for (auto it = c.begin(); it != c.end(); ++it)
                keys << json::qs(it.key());
            // The keys are compared in order, so this holds only because Json keeps insertion
            // order; sorted keys would come out as color, items, name.
            QCOMPARE(keys, QStringList({"name", "color", "items"}));
            for (const Json& item : c["items"]) {
                // Exactly two members with l first; v is then read as a non-empty string, so the
                // second member is v.
                QCOMPARE(item.size(), size_t(2));
                QCOMPARE(item.begin().key(), std::string("l"));
                const QString l = json::qs(item["l"].get<std::string>());
                const QString v = json::qs(item["v"].get<std::string>());
                QVERIFY(!l.isEmpty() && !v.isEmpty());
                // Labels must be unique across all categories, not just within one; the failure
                // message names the repeated label.
                QVERIFY2(!labels.contains(l), qPrintable(l));
                labels.insert(l);
                spells[v]++;
            }
        }
        QStringList repeated;
        for (auto it = spells.begin(); it != spells.end(); ++it)
            if (it.value() > 1)
                repeated << it.key();
        // QMap iterates its keys sorted, so the repeated spells come out in that order.
        QCOMPARE(repeated, QStringList({"blurry background", "dark background"}));
        QCOMPARE(spells.value("photorealistic, raw photo, 8k resolution"), 1);
        QCOMPARE(spells.value("&"), 1);
    }

    void firstAndLastItems()
    {
        const Json& lib = libraryData();
        QCOMPARE(lib[0]["items"][0], (Json{{"l", "暗い背景"}, {"v", "dark background"}}));
        QCOMPARE(lib[13]["items"][9], (Json{{"l", "アーティスト名"}, {"v", "artist name"}}));
        QCOMPARE(lib[9]["items"][6], (Json{{"l", "＆（アンド）"}, {"v", "&"}}));
    }

    void initialWorks()
    {
        const Json& d = desktopInitialData();
        QStringList folders;
        for (auto it = d.begin(); it != d.end(); ++it)
            folders << json::qs(it.key());
        // Kept in insertion order rather than sorted, which would put LoRA first.
        QCOMPARE(folders, QStringList({"Positive (Style/Quality)", "Negative (Protect)", "LoRA"}));
        QCOMPARE(d["Positive (Style/Quality)"][0]["content"].get<std::string>(),
                 std::string("masterpiece, best quality, ultra-detailed"));
        QCOMPARE(d["Negative (Protect)"][0]["memo"].get<std::string>(), std::string("強力ネガティブ"));
        QVERIFY(d["LoRA"].empty());
    }
};

QTEST_GUILESS_MAIN(TestBuiltinData)
#include "test_builtin_data.moc"
