#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "全消去の確認": clearing the canvas, with the box to stop asking.
class ClearConfirmDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ClearConfirmDialog(QWidget* parent = nullptr);
    bool skipNextTime() const;

signals:
    // "全消去" was pressed; the dialog has closed.
    void clearConfirmed(bool skipNextTime);

private:
    QCheckBox* m_skip = nullptr;
};

// "世界移動": confirms changing the cartridge.
class CartridgeSwitchDialog final : public QDialog {
    Q_OBJECT
public:
    CartridgeSwitchDialog(const QString& chosenName, const QString& currentName, QWidget* parent = nullptr);

signals:
    void switchConfirmed();
};

// "作品として保存": the title and the destination folder of a work. A user folder can be made in
// place ("＋ 新しいフォルダ…"); refusals are shown inside the dialog, next to what caused them.
class SaveWorkDialog final : public QDialog {
    Q_OBJECT
public:
    struct Folder {
        int position; // in the controller's folder list
        QString name;
    };
    SaveWorkDialog(const QList<Folder>& folders, int preselected, QWidget* parent = nullptr);

    QString title() const;
    int position() const;
    QString folderName() const;
    // The name in the new-folder field while that field is open; empty otherwise.
    QString newFolderName() const;

    // Replaces the folder list and selects the folder named `selected`; closes the new-folder field.
    void setFolders(const QList<Folder>& folders, const QString& selected);
    // Shows why the last request was refused; an empty text hides the message.
    void showError(const QString& text);
    QString errorText() const;

signals:
    // "保存" or Enter in the title field; the owner checks and saves, then closes the dialog.
    void saveRequested();
    // "作成" or Enter in the new-folder field.
    void folderRequested(const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openNewFolder(bool open);

    QLineEdit* m_title = nullptr;
    QComboBox* m_folders = nullptr;
    QPushButton* m_newFolderButton = nullptr;
    QWidget* m_newFolderRow = nullptr;
    QLineEdit* m_newFolderName = nullptr;
    QLabel* m_error = nullptr;
    QList<Folder> m_list;
    int m_fallbackPosition;
};
