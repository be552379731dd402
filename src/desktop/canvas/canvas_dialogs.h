#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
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

// "作品として保存": the title and the destination folder of a work.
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

signals:
    // "保存" was pressed; the owner checks and saves, then closes the dialog.
    void saveRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_title = nullptr;
    QComboBox* m_folders = nullptr;
    QList<Folder> m_list;
    int m_fallbackPosition;
};
