#pragma once

#include <QObject>
#include <QPointer>

class AtelierController;
class QDialog;
class QWidget;

// What the atelier screen's buttons and menu entries do: open a dialog, then hand its result to
// the controller. Dialogs open without blocking; a result arriving after the screen is gone is dropped.
class AtelierActions final : public QObject {
    Q_OBJECT
public:
    AtelierActions(AtelierController& controller, QWidget* screen);

    void addContainer();
    void editContainer(int index);
    void deleteContainer(int index);
    void addItem();
    void editItem(int index);
    void moveSelected();
    void confirmDeleteItem(int index);
    void confirmDeleteSelected();
    void showWorkDetail(int index);
    void sendToCanvas();
    // Copies the spell of one item, or those of the selected items joined with ", ".
    void copySpell(int index);
    void copySelectedSpells();

private:
    void confirmDelete(int index, bool selection);

    AtelierController& m_controller;
    QPointer<QWidget> m_screen;
};
