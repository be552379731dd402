// The canvas screen's two lanes, weights, the piece edit dialog and the 送信 button.
#include "core/controllers/puzzle_controller.h"
#include "desktop/atelier/category_edit_dialog.h"
#include "desktop/canvas/desktop_piece.h"
#include "desktop/canvas/piece_canvas.h"
#include "desktop/canvas/piece_edit_dialog.h"
#include "desktop/canvas/prompt_view.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "desktop/widgets/drag_payload.h"
#include "support/core/http_endpoint.h"
#include "support/core/puzzle_helpers.h"
#include "support/desktop/canvas_screen.h"
#include "support/desktop/widget_helpers.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

// Tests the positive and negative lanes, piece weights, the piece edit dialog, the copy buttons,
// sending and the category dialog's switch; the fixture supplies m_controller, m_view and m_store.
class TestCanvasLanes : public QObject, public CanvasScreenFixture {
    Q_OBJECT

    PuzzleController& c() { return *m_controller; }
    // The main canvas is the positive lane; the negative lane is a separate PieceCanvas from the
    // same view.
    PieceCanvas* positive() { return m_view->canvas(); }
    PieceCanvas* negative() { return m_view->negativeCanvas(); }
    // Text shown by the PromptView child with this object name; the tests check this displayed
    // text as well as the controller's prompt strings.
    QString shown(const char* name) { return m_view->findChild<PromptView*>(QLatin1String(name))->text(); }
    // Builds a piece that is not yet on the canvas, with id "drag_" plus the spell; e.g.
    // material("x", true) gives id "drag_x", spell "x", marked negative.
    PiecePtr material(const QString& spell, bool isNegative)
    {
        PiecePtr p = piece("drag_" + spell, false, spell);
        p->isNegative = isNegative;
        return p;
    }

private slots:
    void init()
    {
        QVERIFY(openCanvas(1290, 1100));
        // Only a and b are placed here, and no focus is set, unlike the keyboard tests.
        fill(c(), {piece("a"), piece("b")});
    }
    void cleanup() { closeCanvas(); }

    // A piece dragged from one lane to the other moves there; the prompt fields follow.
    void dragBetweenLanes()
    {
        // Dropped by id without a position; b leaves the positive prompt and becomes the whole
        // negative prompt.
        QVERIFY(dropOn(negative(), LumivoxMimeData::forPieceId("b")));
        QCOMPARE(shown("generatedPrompt"), QStringLiteral("a"));
        QCOMPARE(shown("negativePrompt"), QStringLiteral("b"));
        QCOMPARE(negative()->lanePieces().size(), 1);
        // And back, onto the start zone of the canvas.
        QVERIFY(dropOn(positive(), LumivoxMimeData::forPieceId("b"), positive()->startZoneRect().center()));
        QCOMPARE(shown("generatedPrompt"), QStringLiteral("b, a"));
        QCOMPARE(shown("negativePrompt"), QString());
    }

    // Negative material lands in the negative lane wherever it is dropped; anything dropped on
    // the negative lane is negative.
    void materialFindsItsLane_data()
    {
        QTest::addColumn<bool>("onNegativeLane");
        QTest::addColumn<bool>("negativeMaterial");
        QTest::addColumn<QString>("positivePrompt");
        QTest::addColumn<QString>("negativePrompt");
        // Only positive material dropped on the positive canvas stays positive, and it is appended
        // after a, b; the other three cases all end in the negative prompt.
        QTest::newRow("positive on canvas") << false << false << "a, b, x"
                                            << "";
        QTest::newRow("negative on canvas") << false << true << "a, b"
                                            << "x";
        QTest::newRow("positive on negative lane") << true << false << "a, b"
                                                   << "x";
        QTest::newRow("negative on negative lane") << true << true << "a, b"
                                                   << "x";
    }
    void materialFindsItsLane()
    {
        QFETCH(bool, onNegativeLane);
        QFETCH(bool, negativeMaterial);
        QVERIFY(dropOn(onNegativeLane ? negative() : positive(),
                       LumivoxMimeData::forPiece(material("x", negativeMaterial))));
        QTEST(c().generatedPrompt(), "positivePrompt");
        QTEST(c().negativePrompt(), "negativePrompt");
    }

    // + and − on the selected piece, and Ctrl+wheel over it, step its weight; the badge shows it.
    void weightKeysAndWheel()
    {
        // The click selects a and does not only focus it; the weight keys below act on the
        // selection.
        QTest::mouseClick(positive(), Qt::LeftButton, {}, positive()->pieceRect(0).center().toPoint());
        QVERIFY(c().selectedIds().contains("a"));
        // Three presses from the default take a to 1.3, so each press is a step of 0.1, and the
        // spell is rewritten in "(a:1.3)" form.
        QTest::keyClick(positive(), Qt::Key_Plus);
        QTest::keyClick(positive(), Qt::Key_Plus);
        QTest::keyClick(positive(), Qt::Key_Plus);
        QCOMPARE(c().pieces().first()->spell, QStringLiteral("(a:1.3)"));
        QCOMPARE(shown("generatedPrompt"), QStringLiteral("(a:1.3), b"));
        // The layout at a 90 by 80 size gives a weighted piece a non-empty badge; the plain piece
        // at the end of this test gets none.
        QVERIFY(!DesktopPiece::layout(*c().pieces().first(), false, QSizeF(90, 80)).weightBadge.isEmpty());
        QTest::keyClick(positive(), Qt::Key_Minus);
        QCOMPARE(c().pieces().first()->spell, QStringLiteral("(a:1.2)"));

        // The wheel over the unselected piece b moves b alone.
        const QPointF over = positive()->pieceRect(1).center();
        // An angle delta of 240 is two standard 120-unit notches; with Ctrl, b goes from 1.0 to
        // 1.2, so each notch is one 0.1 step, applied to the piece under the pointer even though
        // it is not selected.
        QWheelEvent up(over, positive()->mapToGlobal(over), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                       Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(positive(), &up);
        QCOMPARE(c().generatedPrompt(), QStringLiteral("(a:1.2), (b:1.2)"));
        // Without Ctrl the wheel scrolls and weighs nothing.
        QWheelEvent plain(over, positive()->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(positive(), &plain);
        QCOMPARE(c().generatedPrompt(), QStringLiteral("(a:1.2), (b:1.2)"));
        QVERIFY(DesktopPiece::layout(*piece("plain"), false, QSizeF(90, 80)).weightBadge.isEmpty());
    }

    // Double-click opens the dialog; an empty spell is refused inside it; Cancel changes nothing;
    // OK saves label, spell and weight.
    void editDialog()
    {
        QTest::mouseDClick(positive(), Qt::LeftButton, {}, positive()->pieceRect(0).center().toPoint());
        // Double-clicking piece a opens the edit dialog; the test waits for it to become visible.
        auto* dialog = waitForDialog<PieceEditDialog>(m_view.get());
        QVERIFY(dialog);
        auto* spell = dialog->findChild<QLineEdit*>("pieceSpell");
        // A spell of only spaces counts as empty, so OK keeps the dialog open and sets an error.
        spell->setText("   ");
        QVERIFY(clickWidget(dialog->findChild<QPushButton*>("okButton")));
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->errorText().isEmpty());
        QVERIFY(clickWidget(dialog->findChild<QPushButton*>("cancelButton")));
        QTRY_VERIFY(!visibleChild<PieceEditDialog>(m_view.get()));
        QCOMPARE(c().generatedPrompt(), QStringLiteral("a, b"));

        // F2 opens the same dialog for the focused piece b.
        positive()->setFocusedId("b");
        QTest::keyClick(positive(), Qt::Key_F2);
        dialog = waitForDialog<PieceEditDialog>(m_view.get());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>("pieceLabel")->setText("銀髪");
        dialog->findChild<QLineEdit*>("pieceSpell")->setText("silver hair");
        // The label is stored as the piece's name, while the prompt uses the spell with the
        // weight, giving "(silver hair:1.3)".
        dialog->findChild<QDoubleSpinBox*>("pieceWeight")->setValue(1.3);
        QVERIFY(clickWidget(dialog->findChild<QPushButton*>("okButton")));
        QTRY_VERIFY(!visibleChild<PieceEditDialog>(m_view.get()));
        QCOMPARE(c().pieces()[1]->name, QStringLiteral("銀髪"));
        QCOMPARE(shown("generatedPrompt"), QStringLiteral("a, (silver hair:1.3)"));
    }

    void copyButtons()
    {
        // With the negative prompt empty, the button only shows a notice.
        QVERIFY(clickWidget(m_view->findChild<QPushButton*>("copyNegativeButton")));
        QCOMPARE(shownNoticeText(m_view.get()), QStringLiteral("ネガティブプロンプトが空です"));
        c().moveToLane("b", true, PuzzleController::LanePlace::end);
        QVERIFY(clickWidget(m_view->findChild<QPushButton*>("copyNegativeButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b"));
        QVERIFY(clickWidget(m_view->findChild<QPushButton*>("copyButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a"));
    }

    // 送信 posts both prompts, weight in place, in the stored template to a real endpoint.
    void sendButton()
    {
        // A local HTTP server; its base URL is stored as the external URL so the send goes to it.
        HttpEndpoint endpoint;
        QVERIFY(endpoint.listen());
        m_store->setStringList("global_external_urls", {endpoint.base()});
        // {"path": "/generate", "body": "{\"p\": {{positive}}, \"n\": \"{{negative}}\", \"m\": {{mode}}}"}
        m_store->setString("request_format", "{\"path\":\"/generate\",\"body\":\"{\\\"p\\\": {{positive}}, "
                                             "\\\"n\\\": \\\"{{negative}}\\\", \\\"m\\\": {{mode}}}\"}");
        c().setWeight("a", 1.3);
        c().moveToLane("b", true, PuzzleController::LanePlace::end);
        auto* send = m_view->findChild<QPushButton*>("sendButton");
        QVERIFY(clickWidget(send));
        // The button stays disabled while the request is in flight and is enabled again once the
        // result notice appears, within the 15000 ms limit.
        QVERIFY(!send->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(shownNoticeText(m_view.get()), QStringLiteral("🚀 AIへ指令を送信しました！"), 15000);
        QVERIFY(send->isEnabled());
        QCOMPARE(endpoint.path(), QByteArray("/generate"));
        QCOMPARE(endpoint.body(), QByteArray("{\"p\": \"(a:1.3)\", \"n\": \"b\", \"m\": \"canvas\"}"));
    }

    void sendWithErrorStatus()
    {
        HttpEndpoint endpoint;
        QVERIFY(endpoint.listen());
        // The server answers 503, and the failure notice reports that status.
        endpoint.setStatus(503);
        m_store->setStringList("global_external_urls", {endpoint.base()});
        QVERIFY(clickWidget(m_view->findChild<QPushButton*>("sendButton")));
        QTRY_COMPARE_WITH_TIMEOUT(shownNoticeText(m_view.get()), QStringLiteral("❌ 送信失敗 (Status: 503)"), 15000);
        // The built-in body went to /prompt.
        QCOMPARE(endpoint.path(), QByteArray("/prompt"));
    }

    // The category dialog's switch, following a new name's 🚫 until the user sets it.
    void categorySwitch()
    {
        // With a name starting with 🚫 the switch turns on by itself; after the user clicks it, a
        // later 🚫 name no longer changes it.
        CategoryEditDialogDesktop dialog(std::nullopt, std::nullopt, std::nullopt, false);
        auto* name = dialog.findChild<QLineEdit*>("nameCtrl");
        auto* flag = dialog.findChild<QAbstractButton*>("negativeSwitch");
        QVERIFY(flag);
        name->setText("🚫避けたい");
        QVERIFY(dialog.isNegative());
        flag->click();
        name->setText("🚫避けたいもの");
        QVERIFY(!dialog.isNegative());
        dialog.findChild<QPushButton*>("confirmButton")->click();
        // The fallback of true means a false here proves the record holds isNegative set to false.
        QCOMPARE(dialog.resultRecord().value("isNegative", true), false);
    }
};

QTEST_MAIN(TestCanvasLanes)
#include "test_canvas_lanes.moc"
