#pragma once

#include <QDialog>

// Asks before items go to the toy box. "実行" accepts, "キャンセル" rejects.
class DeleteConfirmDialog final : public QDialog {
    Q_OBJECT
public:
    DeleteConfirmDialog(const QString& title, const QString& text, QWidget* parent = nullptr);
};
