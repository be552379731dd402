/*
 * Drives widgets from tests as the user or the window system would: whole drag-and-drop event
 * sequences, real mouse clicks, direct button clicks, and lookups of the visible notice. Helpers
 * that find nothing to act on fail the current test through QTest::qFail and return false.
 */
#include "support/desktop/widget_helpers.h"

#include "desktop/dialogs/notice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <memory>

bool dropOn(QWidget* target, QMimeData* data, std::optional<QPointF> pos, Qt::DropActions actions)
{
    // Ownership is taken at once, so the data is freed on every return, including a missing
    // target; the events only borrow it.
    const std::unique_ptr<QMimeData> owned(data);
    if (!target) {
        QTest::qFail("no widget to drop on", __FILE__, __LINE__);
        return false;
    }
    // A drag the target refuses ends without a drop, and the target is told that it left.
    const auto cancel = [target] {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return false;
    };
    // Event positions are in the target's own coordinates.
    const QPointF at = pos.value_or(QPointF(target->rect().center()));
    QDragEnterEvent enter(at.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return cancel();
    // Like the window system, the move starts out accepted with the action the enter settled on.
    QDragMoveEvent move(at.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
    move.setDropAction(enter.dropAction());
    move.accept();
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return cancel();
    QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // A target that refuses only the drop gets no leave; the result is simply false.
    return drop.isAccepted();
}

Notice* shownNotice(QWidget* widget)
{
    Notice* notice = Notice::current(widget);
    // A notice that exists but is hidden counts as none.
    return notice && notice->isVisible() ? notice : nullptr;
}

QString shownNoticeText(QWidget* widget)
{
    const Notice* notice = shownNotice(widget);
    return notice ? notice->message() : QString();
}

bool clickWidget(QWidget* widget)
{
    if (!widget) {
        QTest::qFail("no widget to click", __FILE__, __LINE__);
        return false;
    }
    // Hidden widgets are refused because a mouse click on them would not reach them the way it
    // reaches the user.
    if (!widget->isVisible()) {
        QTest::qFail(qPrintable(QStringLiteral("%1 is hidden").arg(widget->objectName())), __FILE__, __LINE__);
        return false;
    }
    QTest::mouseClick(widget, Qt::LeftButton);
    return true;
}

bool clickButton(QWidget* parent, const QString& name)
{
    // A null parent is treated like a missing button.
    auto* button = parent ? parent->findChild<QAbstractButton*>(name) : nullptr;
    if (!button) {
        QTest::qFail(qPrintable(QStringLiteral("no button named %1").arg(name)), __FILE__, __LINE__);
        return false;
    }
    // click() emits the button's signals without any mouse event or visibility check.
    button->click();
    return true;
}
