#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

// A dimmed layer over the window while a dialog is open. Clicks on it either close the dialog
// without effect (a dismissible dialog) or bring the dialog back to the front.
class DialogBarrier : public QWidget {
    Q_OBJECT
public:
    // Shows `dialog` (with open()) over a barrier covering its parent's window.
    static void open(QDialog* dialog, bool dismissible);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DialogBarrier(QWidget* window, QDialog* dialog, bool dismissible);

    QPointer<QDialog> m_dialog;
    bool m_dismissible;
};
