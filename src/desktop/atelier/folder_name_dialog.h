#pragma once

#include <QDialog>

class QLineEdit;

// One text field for a folder name. The confirm button accepts with the text exactly as typed.
class FolderNameDialog final : public QDialog {
    Q_OBJECT
public:
    // `label` may be empty for a field without a label.
    FolderNameDialog(const QString& title, const QString& label, const QString& initialText, const QString& confirmText,
                     QWidget* parent = nullptr);

    QString text() const;

private:
    QLineEdit* m_field = nullptr;
};
