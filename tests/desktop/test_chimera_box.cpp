/*
 * Drives the chimera box widget with drops, slider moves and clicks, then checks what reaches the
 * atelier controller and its store. Each test builds its own fixture and a ChimeraBoxDesktop on
 * that controller, finds widgets by object name, and hands mime payloads to dropOn. A fusion
 * follows a fixed order: fill slots A and B, set the weight slider, press fuse, then confirm or
 * cancel the naming dialog. Only a confirmed, non-empty name records a chimera and resets the
 * bench. The toy box tests cover which drops are taken, moving an entry into a chosen category,
 * and filling the bench from the toy box shown beside it.
 */
#include "core/controllers/atelier_controller.h"
#include "core/services/storage_service.h"
#include "desktop/atelier/atelier_item_area.h"
#include "desktop/studio/chimera_box_desktop.h"
#include "desktop/studio/chimera_naming_dialog.h"
#include "desktop/widgets/drag_payload.h"
#include "desktop/dialogs/notice.h"
#include "support/core/atelier_fixtures.h"
#include "support/core/json_records.h"
#include "support/desktop/atelier_screen.h"
#include "support/desktop/widget_helpers.h"

#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

namespace {

// Uses the JSON value-with-default lookup, so a record without a "v" key yields an empty string
// instead of failing the comparison that follows.
QString spellOf(const Json& item)
{
    return QString::fromStdString(item.value("v", std::string()));
}

} // namespace

class TestChimeraBox : public QObject {
    Q_OBJECT

private slots:
    // "fused" is the expected outcome of each row. A name padded with blanks is stored exactly as
    // typed. An empty name and a cancel both leave the bench untouched.
    void fusionThroughNamingDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("fused");
        QTest::newRow("named") << QStringLiteral("サイバー・ドラゴン") << true << true;
        QTest::newRow("blanks kept as typed") << QStringLiteral("  竜  ") << true << true;
        QTest::newRow("empty name") << QString() << true << false;
        QTest::newRow("cancel") << QStringLiteral("竜") << false << false;
    }
    void fusionThroughNamingDialog()
    {
        QFETCH(QString, name);
        QFETCH(bool, confirm);
        QFETCH(bool, fused);
        AtelierFixture atelier;
        AtelierController& controller = *atelier.controller;
        ChimeraBoxDesktop box(controller);
        box.show();

        auto* fuseButton = box.findChild<QPushButton*>(QStringLiteral("chimeraFuseButton"));
        QVERIFY(!fuseButton->isEnabled());
        // The first current item is copied before it is dropped by index, so materialA can later
        // be compared with the same record.
        const Json itemA = controller.currentItems().at(0);
        // Slot A takes an index into the controller's current items and slot B a standalone
        // record; the bench must accept both payload kinds.
        QVERIFY(dropOn(box.findChild<QWidget*>(QStringLiteral("chimeraSlotA")), LumivoxMimeData::forItemIndex(0)));
        QVERIFY(dropOn(box.findChild<QWidget*>(QStringLiteral("chimeraSlotB")),
                       LumivoxMimeData::forRecord(record(R"({"l":"青","v":"blue"})"))));
        QCOMPARE(box.materialA(), std::optional<Json>(itemA));
        // The fuse button only turns on once both slots hold a material, as the check before the
        // drops shows.
        QVERIFY(fuseButton->isEnabled());
        QCOMPARE(box.findChild<QWidget*>(QStringLiteral("chimeraResult"))->property("state").toString(),
                 QStringLiteral("ready"));
        // On this slider's scale, 1000 gives B the whole weight, so 300 makes weight B 0.3 and
        // weight A 0.7, the figures the preview text below expects.
        box.findChild<QSlider*>(QStringLiteral("chimeraWeightSlider"))->setValue(300);

        // The fusion text lists each spell with its weight, A first. For a first item with spell
        // "x" it reads "(x : 0.7), (blue : 0.3)".
        const QString fusionText = QStringLiteral("(%1 : 0.7), (blue : 0.3)").arg(spellOf(itemA));
        fuseButton->click();
        ChimeraNamingDialog* dialog = nullptr;
        // QTRY keeps running the event loop until the dialog exists and is visible, so the check
        // does not depend on it appearing within the click itself.
        QTRY_VERIFY((dialog = box.findChild<ChimeraNamingDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("🦁 キメラの命名"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("chimeraNamePreview"))->text(), fusionText);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("chimeraNameField"));
        QCOMPARE(field->placeholderText(), QStringLiteral("例：サイバー・ドラゴン"));
        field->setText(name);
        dialog
            ->findChild<QPushButton*>(confirm ? QStringLiteral("chimeraNameConfirm")
                                              : QStringLiteral("chimeraNameCancel"))
            ->click();

        // Without a fusion nothing is recorded, both materials and the 0.3 weight stay on the
        // bench for another attempt, and no result is shown.
        if (!fused) {
            QVERIFY(controller.chimeraHistory().empty());
            QVERIFY(box.materialA() && box.materialB());
            QCOMPARE(box.weightB(), 0.3);
            QVERIFY(!box.result());
            return;
        }
        // Exactly one chimera is added. Its "l" is the name as typed, its "v" is the fusion text,
        // and its memo gives both weights to one decimal place.
        QCOMPARE(int(controller.chimeraHistory().size()), 1);
        const Json& chimera = controller.chimeraHistory().back();
        QCOMPARE(QString::fromStdString(chimera.at("l").get<std::string>()), name);
        QCOMPARE(QString::fromStdString(chimera.at("v").get<std::string>()), fusionText);
        QCOMPARE(chimera.at("memo").get<std::string>(), std::string("Weight: A=0.7 / B=0.3"));
        QCOMPARE(chimera.at("color").get<qint64>(), qint64(4288423856));
        // Only the prefix of the id is fixed, so the check holds whatever suffix the controller
        // appends.
        QVERIFY(chimera.at("id").get<std::string>().starts_with("chimera_"));
        QCOMPARE(box.result(), std::optional<Json>(chimera));
        // A finished fusion empties both slots and puts the weight back to 0.5, which is slider
        // position 500 on the same scale.
        QVERIFY(!box.materialA() && !box.materialB());
        QCOMPARE(box.weightB(), 0.5);
        QCOMPARE(box.findChild<QSlider*>(QStringLiteral("chimeraWeightSlider"))->value(), 500);
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("chimeraResultLabel"))->text(), name);
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("chimeraHistoryLabel"))->text(), name);
        // The fusion text is only searched for in the stored history, so the exact serialised form
        // is left open.
        QVERIFY(atelier.store.getString(QStringLiteral("A_chimera_history_data"))->contains(fusionText));
    }

    // Weight B is the slider position divided by 1000. The percent labels and the fusion text
    // round differently: at position 15, B is 0.015 and A is 0.985, which give the labels "99%"
    // and "2%" but the weights "0.98" and "0.01". A whole value keeps a single decimal, as in
    // "1.0" and "0.0".
    void percentagesUseTheSliderValue_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("percentA");
        QTest::addColumn<QString>("percentB");
        QTest::addColumn<QString>("fusionText");
        QTest::newRow("0.015") << 15 << QStringLiteral("A: 99%") << QStringLiteral("B: 2%")
                               << QStringLiteral("(a : 0.98), (b : 0.01)");
        QTest::newRow("0.5") << 500 << QStringLiteral("A: 50%") << QStringLiteral("B: 50%")
                             << QStringLiteral("(a : 0.5), (b : 0.5)");
        QTest::newRow("1.0") << 1000 << QStringLiteral("A: 0%") << QStringLiteral("B: 100%")
                             << QStringLiteral("(a : 0.0), (b : 1.0)");
    }
    void percentagesUseTheSliderValue()
    {
        QFETCH(int, position);
        QFETCH(QString, percentA);
        QFETCH(QString, percentB);
        QFETCH(QString, fusionText);
        AtelierFixture atelier;
        ChimeraBoxDesktop box(*atelier.controller);
        dropOn(box.findChild<QWidget*>(QStringLiteral("chimeraSlotA")),
               LumivoxMimeData::forRecord(record(R"({"l":"A","v":"a"})")));
        // Slot B's record carries "spell" rather than "v", yet its text shows up as "b", so the
        // fusion reads either key.
        dropOn(box.findChild<QWidget*>(QStringLiteral("chimeraSlotB")),
               LumivoxMimeData::forRecord(record(R"({"l":"B","spell":"b"})")));
        box.findChild<QSlider*>(QStringLiteral("chimeraWeightSlider"))->setValue(position);
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("chimeraPercentA"))->text(), percentA);
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("chimeraPercentB"))->text(), percentB);

        box.findChild<QPushButton*>(QStringLiteral("chimeraFuseButton"))->click();
        ChimeraNamingDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = box.findChild<ChimeraNamingDialog*>()));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("chimeraNamePreview"))->text(), fusionText);
        // The test cancels at the end, so no chimera is recorded for any row.
        dialog->findChild<QPushButton*>(QStringLiteral("chimeraNameCancel"))->click();
    }

    // A drop is either refused, or accepted with or without a new entry. An index past the end of
    // the current items is accepted but adds nothing; a piece id is refused outright.
    void toyBoxDrops_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("entries");
        QTest::newRow("item index") << QStringLiteral("index 1") << true << 1;
        QTest::newRow("record keeps its id") << QStringLiteral("record") << true << 1;
        QTest::newRow("index out of range") << QStringLiteral("index past the end") << true << 0;
        QTest::newRow("piece id refused") << QStringLiteral("piece id") << false << 0;
    }
    void toyBoxDrops()
    {
        QFETCH(QString, payload);
        QFETCH(bool, accepted);
        QFETCH(int, entries);
        AtelierFixture atelier;
        AtelierController& controller = *atelier.controller;
        ChimeraBoxDesktop box(controller);
        box.show();
        // The toy box tab is opened by clicking its button, so both the click and the switch of
        // tab() are checked. The empty-state label starts out visible.
        box.findChild<QAbstractButton*>(QStringLiteral("chimeraTabToyBox"))->click();
        QCOMPARE(box.tab(), ChimeraBoxDesktop::Tab::toyBox);
        QVERIFY(box.findChild<QLabel*>(QStringLiteral("toyBoxEmpty"))->isVisible());

        const int itemCount = int(controller.currentItems().size());
        QMimeData* data = nullptr;
        QString label;
        if (payload == QLatin1String("index 1")) {
            data = LumivoxMimeData::forItemIndex(1);
            label = QString::fromStdString(controller.currentItems().at(1).at("l").get<std::string>());
        } else if (payload == QLatin1String("record")) {
            // The record uses "name", "spell", "colorValue" and a numeric "id". The assertions
            // further down show the entry is rewritten into "l", "v" and "color" form.
            data =
                LumivoxMimeData::forRecord(record(R"({"id":42,"name":"星","spell":" star ","colorValue":4278190335})"));
            label = QStringLiteral("星");
        } else if (payload == QLatin1String("index past the end")) {
            // itemCount is one past the last valid index, giving the out-of-range row.
            data = LumivoxMimeData::forItemIndex(itemCount);
        } else {
            data = LumivoxMimeData::forPieceId(QStringLiteral("p1"));
        }
        // dropOn returns whether the target accepted the drop, which is compared with the row's
        // expectation.
        QCOMPARE(dropOn(box.findChild<QWidget*>(QStringLiteral("toyBoxDropArea")), data), accepted);
        QCOMPARE(int(controller.toyBox().size()), entries);
        // The empty-state label is visible exactly when the toy box has no entries.
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("toyBoxEmpty"))->isVisible(), entries == 0);
        if (entries == 0)
            return;
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("toyBoxChipLabel"))->text(), label);
        if (payload == QLatin1String("record")) {
            const Json& entry = controller.toyBox().front();
            // The numeric id 42 is stored as the string "42", the spell loses its surrounding
            // blanks, and the colour comes over from "colorValue" unchanged.
            QCOMPARE(entry.at("id").get<std::string>(), std::string("42"));
            QCOMPARE(entry.at("v").get<std::string>(), std::string("star"));
            QCOMPARE(entry.at("color").get<qint64>(), qint64(4278190335));
        }
    }

    void toyBoxChipClickTransfers()
    {
        AtelierFixture atelier;
        AtelierController& controller = *atelier.controller;
        ChimeraBoxDesktop box(controller);
        box.show();
        box.setTab(ChimeraBoxDesktop::Tab::toyBox);
        // The entry is added after the box is shown, so the box has to follow changes made on the
        // controller.
        controller.addToToyBox(record(R"({"l":"星","v":"star"})"));
        // The item count of category 2 is taken first, so the transfer can be shown to add exactly
        // one item.
        const size_t before = controller.categories().at(2).at("items").size();

        auto chips = box.findChildren<QPushButton*>(QStringLiteral("toyBoxDestinationChip"));
        // There is one destination chip for each category, in category order, so chip 2 stands for
        // category 2.
        QCOMPARE(int(chips.size()), int(controller.categories().size()));
        chips.at(2)->click();
        QCOMPARE(box.destination(), 2);
        // Choosing a destination checks only that chip; the previously selected first chip is
        // cleared.
        QVERIFY(chips.at(2)->isChecked() && !chips.at(0)->isChecked());

        QWidget* chip = box.findChild<QWidget*>(QStringLiteral("toyBoxChip"));
        QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, QPoint(4, chip->height() / 2));
        // Clicking an entry chip moves it: it leaves the toy box and is appended to the chosen
        // category, and a notice lasting 1000 ms appears.
        QVERIFY(controller.toyBox().empty());
        QCOMPARE(controller.categories().at(2).at("items").size(), before + 1);
        Notice* notice = Notice::current(&box);
        QVERIFY(notice);
        QCOMPARE(notice->message(), QStringLiteral("素材を移送しました"));
        QCOMPARE(notice->durationMs(), 1000);
    }

    // The default library's materials are protected, yet they reach the bench as copies and stay
    // as they were: a user with no materials of their own can fuse.
    void builtInMaterialsOntoTheBench()
    {
        AtelierScreen a;
        ChimeraBoxDesktop box(a.c());
        box.show();
        // tileMimeData gives the payload a drag from that tile would carry, so the drops below go
        // through the same path as a user's drag.
        auto* view = qobject_cast<AtelierItemView*>(a.items());
        QVERIFY(view);
        const Json first = a.c().currentItems().at(0);
        const Json second = a.c().currentItems().at(1);
        // This is a precondition: both tiles must come from the default library for the test to
        // mean anything.
        QVERIFY(first.value("isDefault", false) && second.value("isDefault", false));
        // The whole category tree is serialised once, so a later comparison proves neither the
        // drops nor the refused move changed anything.
        const std::string before = json::dump(Json(a.c().categories()));

        QVERIFY(dropOn(box.findChild<QWidget*>(QStringLiteral("chimeraSlotA")), view->tileMimeData(0)));
        QVERIFY(dropOn(box.findChild<QWidget*>(QStringLiteral("chimeraSlotB")), view->tileMimeData(1)));
        QVERIFY(box.materialA() == std::optional<Json>(first));
        QVERIFY(box.materialB() == std::optional<Json>(second));
        QVERIFY(box.findChild<QPushButton*>(QStringLiteral("chimeraFuseButton"))->isEnabled());
        // Not movable: the category list refuses the drag.
        QVERIFY(!dropOn(a.containers()->viewport(), view->tileMimeData(0)));
        // The categories are unchanged, byte for byte.
        QCOMPARE(json::dump(Json(a.c().categories())), before);
    }

    // The toy box sits beside the bench: a click puts an entry into the first empty slot.
    void toyBoxBesideTheBench()
    {
        AtelierFixture atelier;
        AtelierController& controller = *atelier.controller;
        ChimeraBoxDesktop box(controller);
        box.show();
        // The box opens on the fusion tab, and the toy box list next to the bench is still shown
        // there.
        QCOMPARE(box.tab(), ChimeraBoxDesktop::Tab::fusion);
        QTRY_VERIFY(box.findChild<QLabel*>(QStringLiteral("benchToyBoxEmpty"))->isVisible());
        controller.addToToyBox(record(R"({"l":"星","v":"star"})"));
        controller.addToToyBox(record(R"({"l":"月","v":"moon"})"));
        controller.addToToyBox(record(R"({"l":"空","v":"sky"})"));
        // There is one chip per entry, in insertion order, so chip 1 is "moon" and chip 0 is
        // "star".
        auto chips = box.findChildren<QWidget*>(QStringLiteral("benchToyBoxChip"));
        QCOMPARE(chips.size(), 3);
        QVERIFY(chips.at(0)->isVisible());

        // A click fills the first empty slot. "moon" goes to A and "star" to B; the third click
        // finds both taken, leaves them as they were, and shows a notice.
        QTest::mouseClick(chips.at(1), Qt::LeftButton, Qt::NoModifier, QPoint(4, chips.at(1)->height() / 2));
        QCOMPARE(spellOf(*box.materialA()), QStringLiteral("moon"));
        QVERIFY(!box.materialB());
        QTest::mouseClick(chips.at(0), Qt::LeftButton, Qt::NoModifier, QPoint(4, chips.at(0)->height() / 2));
        QCOMPARE(spellOf(*box.materialB()), QStringLiteral("star"));
        QTest::mouseClick(chips.at(2), Qt::LeftButton, Qt::NoModifier, QPoint(4, chips.at(2)->height() / 2));
        QCOMPARE(spellOf(*box.materialA()), QStringLiteral("moon"));
        QCOMPARE(spellOf(*box.materialB()), QStringLiteral("star"));
        QCOMPARE(shownNoticeText(&box), QStringLiteral("素材A・Bは埋まっています"));
        // Taking an entry onto the bench leaves it in the toy box.
        QCOMPARE(controller.toyBox().size(), size_t(3));

        // A drop beside the bench keeps a material there, as the toy box tab does.
        QVERIFY(dropOn(box.findChild<QWidget*>(QStringLiteral("benchToyBoxDropArea")),
                       LumivoxMimeData::forRecord(record(R"({"l":"雲","v":"cloud"})"))));
        QCOMPARE(controller.toyBox().size(), size_t(4));
        // The chip list is rebuilt after the drop rather than during it, so the count is polled
        // with QTRY.
        QTRY_COMPARE(box.findChildren<QWidget*>(QStringLiteral("benchToyBoxChip")).size(), 4);
    }
};

QTEST_MAIN(TestChimeraBox)
#include "test_chimera_box.moc"
