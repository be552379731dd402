#include "core/controllers/atelier_controller.h"
#include "core/controllers/puzzle_controller.h"
#include "desktop/canvas/canvas_dialogs.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/style/ui_scale.h"
#include "support/core/json_records.h"
#include "support/core/puzzle_helpers.h"
#include "support/core/store_helpers.h"
#include "support/desktop/widget_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// Saving the canvas as a work through the real dialog, from a fresh store: the first save needs
// no more than a title, a folder is made in place, and refusals are shown in the dialog.
class TestSaveWorkDialog : public QObject {
    Q_OBJECT

    StoreFiles m_files;
    std::unique_ptr<StorageService> m_store;
    std::unique_ptr<PuzzleController> m_canvas;
    std::unique_ptr<AtelierController> m_atelier;
    std::unique_ptr<PuzzleViewDesktop> m_view;

    SaveWorkDialog* openDialog()
    {
        QTest::mouseClick(m_view->findChild<QPushButton*>("saveAsWorkButton"), Qt::LeftButton);
        return waitForDialog<SaveWorkDialog>(m_view.get());
    }
    template <typename W> static W* part(SaveWorkDialog* dialog, const char* name)
    {
        return dialog->findChild<W*>(QLatin1String(name));
    }
    // The stored works folder of that name, or null.
    Json storedFolder(const QString& name) const
    {
        const auto folders = json::parse(m_store->getString("A_atelier_works_data").value_or(QString()));
        if (!folders)
            return nullptr;
        for (const Json& f : *folders)
            if (json::toText(f["name"]) == name)
                return f;
        return nullptr;
    }

private slots:
    void init()
    {
        UiScale::instance().updateForWidth(1290);
        m_store = std::make_unique<StorageService>();
        QVERIFY(m_store->init(m_files.fresh()));
        m_canvas = std::make_unique<PuzzleController>(*m_store);
        m_atelier = std::make_unique<AtelierController>(*m_store);
        m_canvas->initApp();
        m_atelier->init();
        m_view = std::make_unique<PuzzleViewDesktop>(*m_canvas);
        m_view->resize(1290, 1400);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_canvas->addTag(piece("x"));
        m_canvas->addTag(piece("y"));
    }
    void cleanup()
    {
        m_view.reset();
        m_canvas.reset();
        m_atelier.reset();
        m_store.reset();
    }

    // Every folder is built in: the dialog offers a first folder already named, and a title and
    // Enter save into it.
    void firstSaveOnAFreshStore()
    {
        SaveWorkDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(part<QComboBox>(dialog, "workFolder")->count(), 0);
        auto* name = part<QLineEdit>(dialog, "newFolderName");
        QVERIFY(name->isVisible());
        QCOMPARE(name->text(), QStringLiteral("マイ作品"));
        auto* title = part<QLineEdit>(dialog, "workTitle");
        QTRY_VERIFY(title->hasFocus());
        title->setText(QStringLiteral("最初の作品"));
        QTest::keyClick(title, Qt::Key_Return);
        QTRY_VERIFY(!m_view->findChild<SaveWorkDialog*>());
        QCOMPARE(shownNoticeText(m_view.get()), QStringLiteral("「マイ作品」に保存しました！"));

        const Json folder = storedFolder(QStringLiteral("マイ作品"));
        QVERIFY(folder.is_object());
        QCOMPARE(folder["isDefault"], Json(false));
        QCOMPARE(valuesOf(folder["items"], "l"), QStringList({"最初の作品"}));
        QCOMPARE(valuesOf(folder["items"], "v"), QStringList({"x, y"}));
        // The built-in folders are stored as built-ins, and the atelier shows the new one at once.
        QVERIFY(storedFolder(QStringLiteral("LoRA"))["isDefault"].get<bool>());
        QVERIFY(namesOf(m_atelier->workFolders()).contains(QStringLiteral("マイ作品")));

        // The next time the folder is offered and chosen.
        dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(part<QComboBox>(dialog, "workFolder")->currentText(), QStringLiteral("マイ作品"));
        QVERIFY(!part<QLineEdit>(dialog, "newFolderName")->isVisible());
        dialog->reject();
    }

    void newFolderIsMadeInPlaceAndSelected()
    {
        m_canvas->createWorkFolder(QStringLiteral("既存"));
        SaveWorkDialog* dialog = openDialog();
        QVERIFY(dialog);
        auto* combo = part<QComboBox>(dialog, "workFolder");
        QCOMPARE(combo->currentText(), QStringLiteral("既存"));
        auto* name = part<QLineEdit>(dialog, "newFolderName");
        QVERIFY(!name->isVisible());
        QVERIFY(clickWidget(part<QPushButton>(dialog, "newFolderButton")));
        QVERIFY(name->isVisible());
        QTRY_VERIFY(name->hasFocus());

        // A blank name is refused in the dialog.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(dialog->errorText(), QStringLiteral("フォルダ名を入力してください"));
        QVERIFY(part<QLabel>(dialog, "saveError")->isVisible());

        name->setText(QStringLiteral("旅行"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), QStringLiteral("旅行"));
        QVERIFY(!name->isVisible());
        QVERIFY(dialog->errorText().isEmpty());
        QVERIFY(storedFolder(QStringLiteral("旅行")).is_object());
        QVERIFY(dialog->isVisible());

        part<QLineEdit>(dialog, "workTitle")->setText(QStringLiteral("海"));
        QVERIFY(clickWidget(part<QPushButton>(dialog, "saveButton")));
        QTRY_VERIFY(!m_view->findChild<SaveWorkDialog*>());
        QCOMPARE(valuesOf(storedFolder(QStringLiteral("旅行"))["items"], "l"), QStringList({"海"}));
        QVERIFY(storedFolder(QStringLiteral("既存"))["items"].empty());
    }

    // Refusals stay in the dialog, next to the fields; nothing is saved.
    void refusalsAreShownInTheDialog()
    {
        SaveWorkDialog* dialog = openDialog();
        QVERIFY(dialog);
        const QString before = m_store->getString("A_atelier_works_data").value_or(QString());
        QVERIFY(clickWidget(part<QPushButton>(dialog, "saveButton")));
        QCOMPARE(dialog->errorText(), QStringLiteral("作品名を入力してください"));
        QVERIFY(shownNoticeText(m_view.get()).isEmpty());

        // Typing clears the message; with the offered folder name emptied, no folder is left.
        auto* title = part<QLineEdit>(dialog, "workTitle");
        QTest::keyClicks(title, "t");
        QVERIFY(dialog->errorText().isEmpty());
        part<QLineEdit>(dialog, "newFolderName")->clear();
        QTest::keyClick(title, Qt::Key_Enter);
        QCOMPARE(dialog->errorText(), QStringLiteral("保存先フォルダを選ぶか、新しいフォルダを作成してください"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(m_store->getString("A_atelier_works_data").value_or(QString()), before);
        QVERIFY(shownNoticeText(m_view.get()).isEmpty());
        dialog->reject();
    }
};

QTEST_MAIN(TestSaveWorkDialog)
#include "test_save_work_dialog.moc"
