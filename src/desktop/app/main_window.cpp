#include "desktop/app/main_window.h"

#include "desktop/style/ui_scale.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Lumivox"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's limits are its own (kMinWidth x kMinHeight), not what the screen shown needs at the
    // scale of the moment: shrunk in one step, a screen still laid out for the old scale would
    // otherwise hold the window a little wider than asked, and the scale then stays at that width.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
}

void MainWindow::setRoot(QWidget* root)
{
    if (m_root)
        m_root->deleteLater();
    m_root = root;
    layout()->addWidget(root);
}

QSize MainWindow::startSize()
{
    const QSize size(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return size.boundedTo(screen->availableGeometry().size());
    return size;
}

void MainWindow::showAtStart()
{
    const QSize size = startSize();
    QRect available(0, 0, kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry();
    resize(size);
    UiScale::instance().updateForWidth(size.width());
    // Centre-left: against the left edge, centred vertically.
    const QRect frame = frameGeometry();
    const int extraH = qMax(0, frame.height() - height());
    move(available.left(), available.top() + qMax(0, (available.height() - size.height() - extraH) / 2));
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kWidth, kHeight);
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    // The factor is stored before the children lay themselves out for the new size.
    UiScale::instance().updateForWidth(event->size().width());
    QWidget::resizeEvent(event);
}
