#include "desktop/widgets/side_drawer.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {

// The dimmed rest of the screen behind an open drawer; a click on it closes the drawer.
class Scrim final : public QWidget {
public:
    Scrim(QWidget* parent, SideDrawer* drawer)
        : QWidget(parent)
        , m_drawer(drawer)
    {
        setObjectName(QStringLiteral("drawerScrim"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 90)); }
    void mousePressEvent(QMouseEvent*) override { m_drawer->setOpen(false); }

private:
    SideDrawer* m_drawer;
};

} // namespace

SideDrawer::SideDrawer(QWidget* screen, QBoxLayout* row, QWidget* side, QWidget* divider, QAbstractButton* toggle,
                       int threshold)
    : QObject(screen)
    , m_screen(screen)
    , m_row(row)
    , m_side(side)
    , m_divider(divider)
    , m_toggle(toggle)
    , m_scrim(new Scrim(screen, this))
    , m_threshold(threshold)
{
    m_toggle->hide();
    m_toggle->setCheckable(true);
    connect(m_toggle, &QAbstractButton::clicked, this, [this](bool checked) { setOpen(checked); });
    screen->installEventFilter(this);
    side->installEventFilter(this);
    update();
}

bool SideDrawer::isOpen() const
{
    return m_drawer && m_side->isVisible();
}

void SideDrawer::setOpen(bool open)
{
    if (!m_drawer)
        return;
    m_toggle->setChecked(open);
    m_scrim->setVisible(open);
    m_side->setVisible(open);
    if (open) {
        place();
        m_scrim->raise();
        m_side->raise();
        m_side->setFocus();
    }
}

bool SideDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_screen && event->type() == QEvent::Resize)
        update();
    if (watched == m_side && event->type() == QEvent::KeyPress && isOpen() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        setOpen(false);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SideDrawer::update()
{
    const bool drawer = m_screen->width() < m_threshold;
    if (drawer != m_drawer) {
        m_drawer = drawer;
        if (drawer) {
            m_row->removeWidget(m_side);
            m_row->removeWidget(m_divider);
            m_divider->hide();
            m_side->hide();
            // Painted over the content, the column needs a background of its own.
            m_side->setAutoFillBackground(true);
            m_toggle->show();
        } else {
            m_scrim->hide();
            m_toggle->setChecked(false);
            m_toggle->hide();
            m_side->setAutoFillBackground(false);
            m_row->insertWidget(0, m_side);
            m_row->insertWidget(1, m_divider);
            m_side->show();
            m_divider->show();
        }
        // Laid out now rather than on the next pass of the event loop, so that the column's entries
        // take clicks at their places as soon as the screen shows.
        m_row->activate();
    }
    if (isOpen())
        place();
}

void SideDrawer::place()
{
    // Below the title bar, over the left of the content; the rest of the screen is dimmed.
    const QRect area = m_row->geometry().isValid() ? m_row->geometry() : m_screen->rect();
    const int width = std::min(m_side->width(), std::max(0, m_screen->width() - area.left()));
    m_side->setGeometry(area.left(), area.top(), width, area.height());
    m_scrim->setGeometry(area);
}
