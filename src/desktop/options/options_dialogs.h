#pragma once

#include "core/utils/cartridge_share.h"

#include <QDialog>

// Dialogs of the options screen. Each is opened with open() and reports through its signal.

// "📝 カートリッジ名の変更確認": asks before renaming the current cartridge.
class NameChangeDialog final : public QDialog {
    Q_OBJECT
public:
    explicit NameChangeDialog(const QString& name, QWidget* parent = nullptr);
    QString name() const { return m_name; }

signals:
    // "変更を確定" was pressed; the dialog closes right after.
    void changeConfirmed(const QString& name);

private:
    QString m_name;
};

// Asks before erasing the current cartridge.
class ResetConfirmDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ResetConfirmDialog(const QString& cartridgeName, QWidget* parent = nullptr);

signals:
    // "初期化を実行" was pressed; the dialog has closed.
    void resetConfirmed();
};

// Asks before the built-in default data is hidden.
class DefaultDataOffDialog final : public QDialog {
    Q_OBJECT
public:
    explicit DefaultDataOffDialog(QWidget* parent = nullptr);

signals:
    // "OFFにする" was pressed; the dialog has closed.
    void offConfirmed();
};

// The overwrite warning shown before a pack replaces the current cartridge's data.
class OverwriteWarningDialog final : public QDialog {
    Q_OBJECT
public:
    explicit OverwriteWarningDialog(const CartridgeShare::OverwriteWarning& warning, QWidget* parent = nullptr);
    const CartridgeShare::OverwriteWarning& warning() const { return m_warning; }

signals:
    // "承諾して上書き" was pressed; the dialog has closed.
    void overwriteAccepted();

private:
    CartridgeShare::OverwriteWarning m_warning;
};
