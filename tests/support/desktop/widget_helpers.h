#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QTest>
#include <QWidget>

#include <optional>

class Notice;
class QMimeData;

// Delivers a whole drag over `target` as the window system does: the enter, a move, then the drop
// at `pos` (the centre of the target when none is given). A target that refuses the enter or the
// move gets a leave instead of the drop. Takes `data` over. Returns whether the drop was accepted.
bool dropOn(QWidget* target, QMimeData* data, std::optional<QPointF> pos = std::nullopt,
            Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction);

// The visible child of type T of `root` (with that object name, when one is given), or nullptr.
template <typename T> T* visibleChild(const QObject* root, const QString& name = QString())
{
    for (T* child : root->findChildren<T*>(name)) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

// Waits until `root` shows a dialog of type T. Fails the current test and returns nullptr when
// none opens; the caller returns then (QVERIFY on the result).
template <typename T> T* waitForDialog(const QObject* root, const QString& name = QString(), int timeoutMs = 5000)
{
    T* dialog = nullptr;
    if (QTest::qWaitFor([&] { return (dialog = visibleChild<T>(root, name)) != nullptr; }, timeoutMs))
        return dialog;
    QTest::qFail(
        qPrintable(QStringLiteral("no dialog of type %1 opened").arg(QLatin1String(T::staticMetaObject.className()))),
        __FILE__, __LINE__);
    return nullptr;
}

// The notice shown over the window of `widget`, or nullptr when none is visible.
Notice* shownNotice(QWidget* widget);
// Its text, "" when none is visible.
QString shownNoticeText(QWidget* widget);

// Clicks the widget with the left mouse button, as the user would. Fails the current test and
// returns false when the widget is missing or hidden.
[[nodiscard]] bool clickWidget(QWidget* widget);
// Clicks the button of that object name among the children of `parent` (without a mouse event, so
// that it works in dialogs that are not shown). Fails the current test and returns false when
// there is none.
[[nodiscard]] bool clickButton(QWidget* parent, const QString& name);
