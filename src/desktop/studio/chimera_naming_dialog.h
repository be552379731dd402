#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the name of a new chimera; `named` carries the text when "錬成完了" is pressed.
class ChimeraNamingDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ChimeraNamingDialog(const QString& fusionText, QWidget* parent = nullptr);

signals:
    void named(const QString& name);

private:
    QLineEdit* m_field = nullptr;
};
