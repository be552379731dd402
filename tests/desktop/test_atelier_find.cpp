// Finding and copying in the atelier: the item area's search, "呪文をコピー" on item and work
// cards (menu and Ctrl+C) and the copy button of the work detail dialog.
#include "core/controllers/atelier_controller.h"
#include "desktop/atelier/atelier_item_area.h"
#include "desktop/atelier/atelier_models.h"
#include "desktop/atelier/work_detail_dialog.h"
#include "desktop/dialogs/notice.h"
#include "support/desktop/atelier_screen.h"
#include "support/desktop/widget_helpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// Checks the atelier's find and copy paths end to end through an AtelierScreen. Each test builds
// its own screen and adds a user container with addUserContainer. It then drives the item area's
// search field, the item menus, Ctrl+C or the work detail dialog. Results are read back from the
// item view's model, from a.c() and from the system clipboard. The expectations assume the added
// container holds three items in row order: ねこ with spell cat, いぬ with dog, and 既定 with preset,
// the last one protected. The only state the tests share is the system clipboard, so the Ctrl+C
// test writes a known value into it first.
class TestAtelierFind : public QObject {
    Q_OBJECT

    static QStringList shownLabels(const AtelierScreen& a)
    {
        // Reads the label role of each row in row order from the model the view currently shows,
        // so the list reflects the search filter rather than the whole container. A filter that
        // matches nothing gives an empty list.
        QStringList labels;
        const QAbstractItemModel* model = a.items()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            labels << model->index(row, 0).data(AtelierRole::Label).toString();
        return labels;
    }

private slots:
    void searchFiltersTheShownContainer_data()
    {
        QTest::addColumn<AtelierMode>("mode");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("labels");
        // Each row checks one kind of folding. Katakana ネコ finds the hiragana label ねこ, upper case
        // DOG finds the spell dog, and full-width ＣＡＴ finds cat. In works mode both titles and
        // spells are searched.
        QTest::newRow("label, kana folded") << AtelierMode::materials << "ネコ" << QStringList{"ねこ"};
        QTest::newRow("spell, case folded") << AtelierMode::materials << "DOG" << QStringList{"いぬ"};
        QTest::newRow("work by spell") << AtelierMode::works << "Preset" << QStringList{"既定"};
        QTest::newRow("work by title, kana folded") << AtelierMode::works << "イヌ" << QStringList{"いぬ"};
        QTest::newRow("full width") << AtelierMode::materials << "ＣＡＴ" << QStringList{"ねこ"};
        // A query that matches nothing leaves zero rows. A query of only spaces counts as blank
        // and shows all three rows in their stored order.
        QTest::newRow("nothing") << AtelierMode::materials << "zzz" << QStringList{};
        QTest::newRow("blank shows all") << AtelierMode::materials << "  " << QStringList{"ねこ", "いぬ", "既定"};
    }
    void searchFiltersTheShownContainer()
    {
        QFETCH(AtelierMode, mode);
        QFETCH(QString, query);
        AtelierScreen a;
        a.addUserContainer(mode);
        auto* search = a.itemArea()->searchField();
        // The placeholder names the kind of container being searched, so it must change with the
        // mode.
        QCOMPARE(search->placeholderText(),
                 mode == AtelierMode::materials ? QStringLiteral("素材を検索") : QStringLiteral("作品を検索"));
        search->setText(query);
        QTEST(shownLabels(a), "labels");
        // Escape must both empty the field and lift the filter, bringing back all three rows
        // whatever the query was.
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(search->text().isEmpty());
        QCOMPARE(a.items()->model()->rowCount(), 3);
    }

    void filteredRowsActOnTheirItems()
    {
        AtelierScreen a;
        a.addUserContainer(AtelierMode::materials);
        // Filtering on dog leaves one row. View row 0 then stands for container item 1, so any
        // code that uses the view row as the item index would reach the wrong item and fail the
        // checks below.
        a.itemArea()->searchField()->setText(QStringLiteral("dog"));
        QCOMPARE(a.items()->model()->rowCount(), 1);
        // The only row shown is item 1: selecting, menus and copying reach item 1.
        QTest::mouseClick(a.items()->viewport(), Qt::LeftButton, {}, center(a.items(), 0));
        // Selection is kept by item index, so the set holds 1 even though the click hit view row
        // 0.
        QCOMPARE(a.c().selectedMaterialIndices(), std::set<int>{1});
        QVERIFY(a.items()->model()->index(0, 0).data(AtelierRole::Selected).toBool());
        QMenu* menu = openMenu(a.items(), 0, a.view.get(), "categoryItemMenu");
        QVERIFY(trigger(menu, QStringLiteral("呪文をコピー")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("dog"));
        // An item added while filtered shows when it matches.
        a.c().addItemData(Json{{"l", "子犬"}, {"v", "puppy dog"}});
        QCOMPARE(shownLabels(a), (QStringList{"いぬ", "子犬"}));
    }

    void copySpellFromMenus_data()
    {
        QTest::addColumn<AtelierMode>("mode");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("spell");
        // Rows index the unfiltered container. Row 2 is the protected preset item, which can still
        // be copied, and in works mode row 1 holds dog.
        QTest::newRow("material") << AtelierMode::materials << "categoryItemMenu" << 0 << "cat";
        QTest::newRow("protected material") << AtelierMode::materials << "categoryItemMenu" << 2 << "preset";
        QTest::newRow("work") << AtelierMode::works << "workMenu" << 1 << "dog";
    }
    void copySpellFromMenus()
    {
        QFETCH(AtelierMode, mode);
        QFETCH(QString, menu);
        QFETCH(int, row);
        AtelierScreen a;
        a.addUserContainer(mode);
        QMenu* opened = openMenu(a.items(), row, a.view.get(), menu.toLatin1().constData());
        QVERIFY(trigger(opened, QStringLiteral("呪文をコピー")));
        QTEST(QGuiApplication::clipboard()->text(), "spell");
        // Every copy path in this file shows the same notice, and it lasts 1000 ms.
        QCOMPARE(shownNoticeText(a.view.get()), QStringLiteral("📋 コピーしました"));
        QCOMPARE(shownNotice(a.view.get())->durationMs(), 1000);
        opened->close();
    }

    void ctrlCCopiesTheSelectedSpells()
    {
        AtelierScreen a;
        a.addUserContainer(AtelierMode::materials);
        // Ctrl+C arrives as a key event, so the window must be active before the item view can
        // hold focus and receive it.
        a.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a.view.get()));
        // A known value makes a no-op visible: with nothing selected, Ctrl+C must leave the
        // clipboard as it was.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        a.items()->setFocus();
        QTest::keyClick(a.items(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before")); // nothing selected
        // Clicks row 2 and then row 0, and both stay selected. The copied text follows item order
        // rather than click order, joined by a comma and a space: cat, preset.
        for (int row : {2, 0})
            QTest::mouseClick(a.items()->viewport(), Qt::LeftButton, {}, center(a.items(), row));
        QVERIFY(a.items()->hasFocus());
        QTest::keyClick(a.items(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cat, preset"));
        QCOMPARE(shownNoticeText(a.view.get()), QStringLiteral("📋 コピーしました"));
    }

    void detailDialogCopiesTheSpell()
    {
        AtelierScreen a;
        a.addUserContainer(AtelierMode::works);
        // Row 0 of the works container has spell cat, so the detail dialog opened from its 詳細表示
        // entry must copy cat.
        QMenu* menu = openMenu(a.items(), 0, a.view.get(), "workMenu");
        QVERIFY(trigger(menu, QStringLiteral("詳細表示")));
        auto* detail = waitForDialog<WorkDetailDialog>(a.view.get());
        QVERIFY(detail);
        QVERIFY(clickButton(detail, QStringLiteral("copySpellButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cat"));
        QCOMPARE(shownNoticeText(a.view.get()), QStringLiteral("📋 コピーしました"));
        detail->reject();
    }
};

QTEST_MAIN(TestAtelierFind)
#include "test_atelier_find.moc"
