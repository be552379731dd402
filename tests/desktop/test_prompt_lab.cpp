#include "desktop/lab/prompt_lab_screen.h"

#include "core/services/storage_service.h"
#include "desktop/widgets/menu_button.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestPromptLab : public QObject {
    Q_OBJECT

    std::unique_ptr<PromptLabScreen> m_screen;

    template <typename W = QWidget> W* find(const char* name) { return m_screen->findChild<W*>(QLatin1String(name)); }

private slots:
    void init()
    {
        m_screen = std::make_unique<PromptLabScreen>();
        m_screen->resize(1000, 800);
        m_screen->show();
    }
    void cleanup() { m_screen.reset(); }

    void texts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("title") << "labTitle"
                               << "PROMPT LAB";
        QTest::newRow("header") << "labHeader"
                                << "🔬 AI素材・一括インポート";
        QTest::newRow("subtitle") << "labSubtitle"
                                  << "AIが生成したテキストやJSONを貼り付けて、一気に素材登録するぜっ！";
        QTest::newRow("preview title") << "labPreviewTitle"
                                       << "📋 抽出された素材（プレビュー）";
        QTest::newRow("preview placeholder") << "labPreviewPlaceholder"
                                             << "ここに自動解析されたピースが並ぶんだぉ！";
    }
    void texts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        auto* label = m_screen->findChild<QLabel*>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(find<QPlainTextEdit>("labInput")->placeholderText(),
                 QStringLiteral("ここにAIの回答を貼り付けてね...\n例：[{'l': '赤色', 'v': 'red'}, ...]"));
        QCOMPARE(find<QPushButton>("labRegisterButton")->text(), QStringLiteral("アトリエに一括登録するぜっ！"));
        QCOMPARE(find<QPushButton>("labClearButton")->text(), QStringLiteral("クリア"));
        QCOMPARE(find<MenuButton>("labBackButton")->text(), QStringLiteral("戻る"));
    }

    void clear_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty stays empty") << QString();
        QTest::newRow("typed") << "[{'l': 'red', 'v': 'red'}]";
        QTest::newRow("pasted lines") << "[{'l': '赤色', 'v': 'red'}]\n2行目";
    }
    void clear()
    {
        QFETCH(QString, typed);
        auto* input = find<QPlainTextEdit>("labInput");
        input->setFocus();
        // Japanese text and line breaks arrive by pasting; plain ASCII is typed.
        if (typed.contains('\n'))
            input->insertPlainText(typed);
        else
            QTest::keyClicks(input, typed);
        QCOMPARE(input->toPlainText(), typed);
        QTest::mouseClick(find("labClearButton"), Qt::LeftButton);
        QCOMPARE(input->toPlainText(), QString());
        QVERIFY(find("labClearButton")->isEnabled());
        QVERIFY(find("labRegisterButton")->isEnabled());
    }

    void textSurvivesLeavingTheScreen()
    {
        QSignalSpy back(m_screen.get(), &PromptLabScreen::backRequested);
        auto* input = find<QPlainTextEdit>("labInput");
        input->setPlainText(QStringLiteral("貼り付けた回答"));
        QTest::mouseClick(find("labBackButton"), Qt::LeftButton);
        QCOMPARE(back.count(), 1);
        m_screen->hide();
        m_screen->show();
        QCOMPARE(input->toPlainText(), QStringLiteral("貼り付けた回答"));
    }

    void registerChangesNoData()
    {
        StorageService store;
        QVERIFY(store.init(QStringLiteral(":memory:")));
        store.setString(QStringLiteral("A_material_data"), QStringLiteral("[]"));
        const QStringList keys = store.keys();
        find<QPlainTextEdit>("labInput")->setPlainText(QStringLiteral("[{'l': '赤色', 'v': 'red'}]"));
        QTest::mouseClick(find("labRegisterButton"), Qt::LeftButton);
        QCOMPARE(store.keys(), keys);
        QCOMPARE(store.getString(QStringLiteral("A_material_data")).value_or(QString()), QStringLiteral("[]"));
        QCOMPARE(find<QPlainTextEdit>("labInput")->toPlainText(), QStringLiteral("[{'l': '赤色', 'v': 'red'}]"));
    }
};

QTEST_MAIN(TestPromptLab)
#include "test_prompt_lab.moc"
