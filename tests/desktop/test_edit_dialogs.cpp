/*
 * Builds the category and prompt edit dialogs on their own, with no controller, and checks titles,
 * button texts, the colour palette, the live name preview, the text colour switch, and what
 * confirm and cancel leave in resultRecord. Each dialog takes optional starting values and is
 * driven through child widgets found by object name. Confirming with a blank category name, or a
 * prompt with no spell, keeps the dialog open and accepts nothing. An accepted dialog returns
 * trimmed fields as a JSON record; a rejected or cancelled one leaves an empty object.
 */
#include "desktop/atelier/category_edit_dialog.h"
#include "desktop/atelier/prompt_edit_dialog.h"
#include "support/desktop/widget_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Looks up a descendant of type T by object name, so each test can reach a dialog's controls
// without holding pointers to them.
template <typename T> T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

} // namespace

class TestEditDialogs : public QObject {
    Q_OBJECT

private slots:
    // ---- category dialog ----

    void paletteValues_data()
    {
        // The palette has 38 entries. Indices 12 to 15 are the row names' strong, pale, muted and
        // dark forms of one hue, and the last two are white and black.
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("first, hue 0") << 0 << 0xFFE62E2Eu;
        QTest::newRow("hue 120 strong") << 12 << 0xFF2EE62Eu;
        QTest::newRow("hue 120 pale") << 13 << 0xFFC7FFC7u;
        QTest::newRow("hue 120 muted") << 14 << 0xFF549954u;
        QTest::newRow("hue 120 dark") << 15 << 0xFF004000u;
        QTest::newRow("white") << 36 << 0xFFFFFFFFu;
        QTest::newRow("black") << 37 << 0xFF000000u;
    }
    void paletteValues()
    {
        QFETCH(int, index);
        QFETCH(quint32, argb);
        // paletteColors is static, so no dialog instance is needed to read it.
        const auto& palette = CategoryEditDialogDesktop::paletteColors();
        QCOMPARE(palette.size(), size_t(38));
        QCOMPARE(palette[size_t(index)], argb);
    }

    void categoryTitles_data()
    {
        QTest::addColumn<bool>("isEdit");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("new") << false << QStringLiteral("新規カテゴリー") << QStringLiteral("作成");
        QTest::newRow("edit") << true << QStringLiteral("設定変更") << QStringLiteral("変更");
    }
    void categoryTitles()
    {
        QFETCH(bool, isEdit);
        QFETCH(QString, title);
        QFETCH(QString, confirm);
        // The title and confirm text depend only on the last argument, the edit flag.
        CategoryEditDialogDesktop dialog(std::nullopt, std::nullopt, std::nullopt, isEdit);
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(child<QPushButton>(&dialog, "confirmButton")->text(), confirm);
        QCOMPARE(child<QPushButton>(&dialog, "cancelButton")->text(), QStringLiteral("キャンセル"));
    }

    void previewFollowsKeystrokes()
    {
        CategoryEditDialogDesktop dialog(std::nullopt, std::nullopt, std::nullopt, false);
        dialog.show();
        auto* name = child<QLineEdit>(&dialog, "nameCtrl");
        auto* preview = child<QLabel>(&dialog, "categoryPreview");
        // An empty name shows the placeholder text in the preview.
        QCOMPARE(preview->text(), QStringLiteral("カテゴリー名"));
        const QString typed = QStringLiteral("a b");
        // The name is typed one character at a time, so each step is checked. After "a" the
        // preview reads "a", and after "a " it reads "a ".
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClicks(name, typed.mid(i, 1));
            QCOMPARE(preview->text(), typed.left(i + 1));
        }
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(preview->text(), QStringLiteral("カテゴリー名"));
        // Spaces are shown as they are, not replaced by the placeholder.
        QTest::keyClicks(name, QStringLiteral("  "));
        QCOMPARE(preview->text(), QStringLiteral("  "));
    }

    void textColorSwitch()
    {
        // White text is the default when no value is given. Toggling the switch relabels the text
        // colour, and the accepted record stores false.
        CategoryEditDialogDesktop dialog(QStringLiteral("猫"), std::nullopt, std::nullopt, false);
        dialog.open();
        auto* label = child<QLabel>(&dialog, "textColorLabel");
        QCOMPARE(label->text(), QStringLiteral("文字色: 白 (White)"));
        QVERIFY(dialog.isWhiteText());
        child<QAbstractButton>(&dialog, "whiteTextSwitch")->click();
        QCOMPARE(label->text(), QStringLiteral("文字色: 黒 (Black)"));
        QVERIFY(clickButton(&dialog, QStringLiteral("confirmButton")));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.resultRecord()["isWhiteText"], Json(false));
    }

    void colorSelection_data()
    {
        QTest::addColumn<std::optional<quint32>>("initial");
        QTest::addColumn<int>("tapped"); // -1: the palette is left alone
        QTest::addColumn<int>("marked"); // -1: no swatch marked
        QTest::addColumn<quint32>("result");
        // A new category starts on palette index 0. Colours not on the palette are kept with no
        // swatch marked, including grey. A palette colour marks its own index, and tapping a
        // swatch replaces any starting colour.
        QTest::newRow("new category gets the first colour") << std::optional<quint32>() << -1 << 0 << 0xFFE62E2Eu;
        QTest::newRow("colour off the palette is kept")
            << std::optional<quint32>(0xFF123456u) << -1 << -1 << 0xFF123456u;
        QTest::newRow("grey of an unedited category is kept")
            << std::optional<quint32>(0xFF9E9E9Eu) << -1 << -1 << 0xFF9E9E9Eu;
        QTest::newRow("palette colour is marked") << std::optional<quint32>(0xFF549954u) << -1 << 14 << 0xFF549954u;
        QTest::newRow("tapped swatch") << std::optional<quint32>(0xFF123456u) << 12 << 12 << 0xFF2EE62Eu;
    }
    void colorSelection()
    {
        QFETCH(std::optional<quint32>, initial);
        QFETCH(int, tapped);
        QFETCH(int, marked);
        QFETCH(quint32, result);
        // The edit flag follows whether a colour was given, so only the first row is a new
        // category.
        CategoryEditDialogDesktop dialog(QStringLiteral("背景"), initial, true, initial.has_value());
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* grid = child<CategoryPaletteGrid>(&dialog, "paletteGrid");
        // The click lands at the centre of the swatch's rectangle, as the grid reports it for that
        // index.
        if (tapped >= 0)
            QTest::mouseClick(grid, Qt::LeftButton, {}, grid->swatchRect(tapped).center());
        QCOMPARE(grid->markedIndex().value_or(-1), marked);
        QCOMPARE(dialog.selectedColor(), result);
        QVERIFY(clickButton(&dialog, QStringLiteral("confirmButton")));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.resultRecord()["color"], Json(result));
    }

    void categoryConfirm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        // The name is trimmed before it is checked, so a name of only spaces is rejected like an
        // empty one.
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("spaces") << QStringLiteral("   ") << false << QString();
        QTest::newRow("trimmed") << QStringLiteral("  猫 ") << true << QStringLiteral("猫");
    }
    void categoryConfirm()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        CategoryEditDialogDesktop dialog(std::nullopt, std::nullopt, std::nullopt, false);
        QSignalSpy spy(&dialog, &QDialog::accepted);
        dialog.open();
        child<QLineEdit>(&dialog, "nameCtrl")->setText(name);
        QVERIFY(clickButton(&dialog, QStringLiteral("confirmButton")));
        QCOMPARE(spy.count(), accepted ? 1 : 0);
        // A rejected confirm keeps the dialog open instead of closing it.
        QCOMPARE(dialog.isVisible(), !accepted);
        if (accepted) {
            // An accepted new category stores the trimmed name, the first palette colour, white
            // text and a negative flag of false.
            const Json expected = {
                {"name", stored.toStdString()}, {"color", 0xFFE62E2Eu}, {"isWhiteText", true}, {"isNegative", false}};
            QCOMPARE(dialog.resultRecord(), expected);
        }
    }

    void categoryCancel()
    {
        CategoryEditDialogDesktop dialog(QStringLiteral("猫"), std::nullopt, std::nullopt, false);
        QSignalSpy spy(&dialog, &QDialog::accepted);
        dialog.open();
        QVERIFY(clickButton(&dialog, QStringLiteral("cancelButton")));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(spy.count(), 0);
        // Cancelling leaves resultRecord as an empty object, even though a name was given at
        // construction.
        QCOMPARE(dialog.resultRecord(), Json::object());
    }

    // ---- item dialog ----

    void promptFields_data()
    {
        QTest::addColumn<std::optional<Json>>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("fields");
        // Fields are filled from "l", "v" and "memo", or from "name" and "spell" when those are
        // used instead; any missing field stays empty.
        QTest::newRow("new") << std::optional<Json>() << QStringLiteral("素材の新規作成")
                             << QStringList{QString(), QString(), QString()};
        QTest::newRow("item") << std::optional<Json>(Json{{"l", "猫"}, {"v", "cat"}, {"memo", "m"}})
                              << QStringLiteral("素材の編集") << QStringList{"猫", "cat", "m"};
        QTest::newRow("name and spell") << std::optional<Json>(Json{{"name", "犬"}, {"spell", "dog"}})
                                        << QStringLiteral("素材の編集") << QStringList{"犬", "dog", QString()};
    }
    void promptFields()
    {
        QFETCH(std::optional<Json>, item);
        QFETCH(QString, title);
        QFETCH(QStringList, fields);
        CommonPromptEditDialog dialog(item);
        QCOMPARE(dialog.windowTitle(), title);
        auto* name = child<QLineEdit>(&dialog, "nameCtrl");
        auto* spell = child<QPlainTextEdit>(&dialog, "spellCtrl");
        QCOMPARE(name->text(), fields[0]);
        QCOMPARE(spell->toPlainText(), fields[1]);
        QCOMPARE(child<QLineEdit>(&dialog, "memoCtrl")->text(), fields[2]);
        QCOMPARE(name->placeholderText(), QStringLiteral("例: 猫"));
        QCOMPARE(spell->placeholderText(), QStringLiteral("例: cat, cute, fluffy"));
        QCOMPARE(spell->font().family(), QStringLiteral("Monospace"));
        // Focus starts on the name field only for a new item.
        QCOMPARE(dialog.focusWidget() == name, !item.has_value());
        QStringList labels;
        for (auto* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        for (const char* text : {"表示名（日本語）", "呪文（プロンプト）", "メモ（任意）"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    }

    void promptConfirm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spell");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<Json>("result");
        // A spell is enough on its own, and the name may then be empty. A name of spaces with no
        // spell is rejected. All three fields are trimmed, including newlines around the spell.
        QTest::newRow("name of spaces, no spell") << "   "
                                                  << ""
                                                  << "memo" << false << Json::object();
        QTest::newRow("spell only") << ""
                                    << "cat"
                                    << "" << true << Json{{"l", ""}, {"v", "cat"}, {"memo", ""}};
        QTest::newRow("all trimmed") << " 猫 "
                                     << "\n cat, cute \n"
                                     << "  m  " << true << Json{{"l", "猫"}, {"v", "cat, cute"}, {"memo", "m"}};
    }
    void promptConfirm()
    {
        QFETCH(QString, name);
        QFETCH(QString, spell);
        QFETCH(QString, memo);
        QFETCH(bool, accepted);
        QFETCH(Json, result);
        CommonPromptEditDialog dialog(std::nullopt);
        QSignalSpy spy(&dialog, &QDialog::accepted);
        dialog.open();
        child<QLineEdit>(&dialog, "nameCtrl")->setText(name);
        child<QPlainTextEdit>(&dialog, "spellCtrl")->setPlainText(spell);
        child<QLineEdit>(&dialog, "memoCtrl")->setText(memo);
        QVERIFY(clickButton(&dialog, QStringLiteral("confirmButton")));
        QCOMPARE(spy.count(), accepted ? 1 : 0);
        QCOMPARE(dialog.isVisible(), !accepted);
        // A rejected confirm leaves resultRecord as an empty object, matching the first row.
        QCOMPARE(dialog.resultRecord(), result);
    }
};

QTEST_MAIN(TestEditDialogs)
#include "test_edit_dialogs.moc"
