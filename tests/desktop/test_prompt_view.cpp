/*
 * Tests PromptView as a real shown widget: init builds a fresh 600x150 view for each test and
 * waits until it is exposed, and cleanup destroys it. The line tests scroll to the bottom again
 * and again until the view says every line is broken. They then compare its line count with
 * referenceLineCount, which lays out the whole text at once with QTextLayout. The other tests send
 * mouse and key events to the viewport to check drag selection, copying, word selection by double
 * click and that new text drops the selection.
 */
#include "desktop/canvas/prompt_view.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTextLayout>
#include <QtTest>

namespace {

// Joins count copies of pattern with ", ", putting the index in for %1; spells(2, "s%1") gives
// "s0, s1", and a count of 0 gives an empty string.
QString spells(int count, const QString& pattern)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << pattern.arg(i);
    return list.join(QStringLiteral(", "));
}

// How many lines the whole text wraps into when laid out in one piece.
int referenceLineCount(const QString& text, const QFont& font, double width)
{
    QString shaped = text;
    // QTextLayout forces a break at the Unicode line separator, so each hard newline is turned
    // into one to count as a line of its own.
    shaped.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shaped, font);
    QTextOption option;
    // Lets a word wider than the line be split inside itself, as the 7000-character row needs,
    // instead of running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Each createLine takes as much text as fits the width it is given; once the text runs out the
    // next line is invalid and the loop stops.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace

// Keeps one PromptView per test, so scroll position and selection never carry over from one test
// to the next.
class TestPromptView : public QObject {
    Q_OBJECT

    std::unique_ptr<PromptView> m_view;

private slots:
    void init()
    {
        m_view = std::make_unique<PromptView>();
        m_view->resize(600, 150);
        m_view->show();
        // The view has its real size only once it is exposed, and every check of layout or click
        // positions depends on that size.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void cleanup() { m_view.reset(); }

    // Lines are broken piece by piece as the view scrolls, and end up exactly as one layout of the
    // whole text would break them.
    void linesMatchOneLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("cat, dog");
        QTest::newRow("a thousand spells") << spells(1000, QStringLiteral("never seen spell %1, with words"));
        QTest::newRow("Japanese without spaces") << spells(800, QStringLiteral("猫の絵%1枚目"));
        QTest::newRow("one word longer than a piece") << QString(7000, QLatin1Char('x'));
        QTest::newRow("emoji on every boundary") << QString::fromUtf8("🍣").repeated(3000);
        QTest::newRow("hard breaks") << spells(300, QStringLiteral("line %1\nnext"));
        QTest::newRow("empty") << QString();
    }
    void linesMatchOneLayout()
    {
        QFETCH(QString, text);
        m_view->setText(text);
        QCOMPARE(m_view->text(), text);
        // Only long texts are checked here, because a short one may be fully broken by the first
        // paint.
        if (text.size() > 5000)
            QVERIFY(!m_view->allLinesBroken()); // only what is in view
        QScrollBar* bar = m_view->verticalScrollBar();
        // The scroll maximum grows as more lines are broken, so one jump to the bottom is not
        // enough; the guard bounds the loop so that a view that never finishes fails at the next
        // check instead of hanging.
        for (int guard = 0; guard < 10000 && (!m_view->allLinesBroken() || bar->value() < bar->maximum()); ++guard) {
            bar->setValue(bar->maximum());
            m_view->viewport()->repaint();
        }
        QVERIFY(m_view->allLinesBroken());
        // The wrap width is taken as the viewport width less 8, which matches the 4-pixel inset
        // the mouse tests click at.
        const double width = m_view->viewport()->width() - 8;
        // Empty text is expected to give no lines at all, so its count is set to 0 here and not
        // taken from the reference layout.
        QCOMPARE(m_view->linesBroken(), text.isEmpty() ? 0 : referenceLineCount(text, m_view->font(), width));
    }

    void dragSelectsAndCopies()
    {
        m_view->setText(QStringLiteral("alpha beta, gamma delta"));
        QWidget* viewport = m_view->viewport();
        // The middle of the first line, below the 4-pixel top inset.
        const int y = 4 + m_view->fontMetrics().height() / 2;
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(4, y));
        // The move event is built by hand so that it carries the held left button, which a drag
        // selection has to see.
        QMouseEvent move(QEvent::MouseMove, QPointF(viewport->width() - 2, y), viewport->mapToGlobal(QPointF(0, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 2, y));
        QCOMPARE(m_view->selectedText(), QStringLiteral("alpha beta, gamma delta"));
        QTest::keySequence(m_view.get(), QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha beta, gamma delta"));
    }

    void doubleClickSelectsAWord()
    {
        m_view->setText(QStringLiteral("alpha beta"));
        // Puts x inside "beta", just after "be", so the double click lands on the second word.
        const int x = 4 + m_view->fontMetrics().horizontalAdvance(QStringLiteral("alpha be"));
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(x, 4 + m_view->fontMetrics().height() / 2));
        QCOMPARE(m_view->selectedText(), QStringLiteral("beta"));
    }

    void selectAllThenNewTextClearsSelection()
    {
        m_view->setText(QStringLiteral("one, two"));
        QTest::keySequence(m_view.get(), QKeySequence::SelectAll);
        QCOMPARE(m_view->selectedText(), QStringLiteral("one, two"));
        m_view->setText(QStringLiteral("three"));
        QCOMPARE(m_view->selectedText(), QString());
    }

    void narrowerViewBreaksAgain()
    {
        const QString text = spells(200, QStringLiteral("spell %1"));
        m_view->setText(text);
        // Narrowing the view after the text is set forces the lines to be broken again at the new
        // width, and the comparison uses that width.
        m_view->resize(300, 150);
        QScrollBar* bar = m_view->verticalScrollBar();
        for (int guard = 0; guard < 10000 && (!m_view->allLinesBroken() || bar->value() < bar->maximum()); ++guard) {
            bar->setValue(bar->maximum());
            m_view->viewport()->repaint();
        }
        QCOMPARE(m_view->linesBroken(), referenceLineCount(text, m_view->font(), m_view->viewport()->width() - 8));
    }
};

QTEST_MAIN(TestPromptView)
#include "test_prompt_view.moc"
