#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

// What lies between an open dialog and the rest of the window.
enum class Barrier {
    None,        // the dialog is modal on its own
    Blocking,    // a dimmed layer; a click on it brings the dialog back to the front
    Dismissible, // a dimmed layer; a click on it closes the dialog without effect
};

// The one way the screens open a dialog: without waiting for it, deleted when it closes.
void presentDialog(QDialog* dialog, Barrier barrier = Barrier::None);

// A dimmed layer over the window while a dialog is open. Clicks on it either close the dialog
// without effect (a dismissible dialog) or bring the dialog back to the front.
class DialogBarrier final : public QWidget {
    Q_OBJECT
    friend void presentDialog(QDialog* dialog, Barrier barrier);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DialogBarrier(QWidget* window, QDialog* dialog, bool dismissible);

    QPointer<QDialog> m_dialog;
    bool m_dismissible;
};
