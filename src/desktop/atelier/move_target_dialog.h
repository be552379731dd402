#pragma once

#include <QDialog>
#include <QStringList>

// Lists the containers to move the selected items into; choosing one closes the dialog.
class MoveTargetDialog final : public QDialog {
    Q_OBJECT
public:
    explicit MoveTargetDialog(const QStringList& names, QWidget* parent = nullptr);

signals:
    // Emitted once, after the dialog closed, with the chosen container's index.
    void chosen(int index);
};
