#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QBoxLayout;
class QWidget;

// Below this width of a screen its side column becomes a drawer.
constexpr int kDrawerBelowWidth = 700;

// Turns a screen's side column into a drawer while the screen is narrow: below `threshold` logical
// pixels of width the column leaves the row and floats over the content at the left, hidden until
// `toggle` opens it; a click on the dimmed rest of the screen, Escape or the toggle closes it. At
// the threshold and above, the column is back in the row and the toggle hidden.
class SideDrawer final : public QObject {
    Q_OBJECT
public:
    SideDrawer(QWidget* screen, QBoxLayout* row, QWidget* side, QWidget* divider, QAbstractButton* toggle,
               int threshold);

    bool isDrawer() const { return m_drawer; }
    bool isOpen() const;
    void setOpen(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    void place();

    QWidget* m_screen;
    QBoxLayout* m_row;
    QWidget* m_side;
    QWidget* m_divider;
    QAbstractButton* m_toggle;
    QWidget* m_scrim;
    int m_threshold;
    bool m_drawer = false;
};
