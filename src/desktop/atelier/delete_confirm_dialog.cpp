/*
 * Builds a modal confirmation dialog: a word-wrapped message above a cancel button that rejects
 * and a run button that accepts. Callers act only when exec() returns Accepted.
 */
#include "desktop/atelier/delete_confirm_dialog.h"

#include "desktop/dialogs/dialog_layout.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DeleteConfirmDialog::DeleteConfirmDialog(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("deleteConfirmDialog"));
    setWindowTitle(title);
    setModal(true);

    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("deleteConfirmText"));
    message->setWordWrap(true);

    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* run = new QPushButton(QStringLiteral("実行"), this);
    run->setObjectName(QStringLiteral("confirmButton"));
    // The run button is marked with the theme's red colour and bold text to set it apart from
    // cancel.
    run->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: bold; }").arg(argb(Colors::red).name(QColor::HexRgb)));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(run, &QPushButton::clicked, this, &QDialog::accept);

    QHBoxLayout* buttons = buttonRow({cancel, run});

    auto* layout = new QVBoxLayout(this);
    // Fixed scaled margins and a minimum width stop a short message from producing a cramped
    // dialog.
    layout->setContentsMargins(scaled(24), scaled(20), scaled(24), scaled(16));
    layout->setSpacing(scaled(20));
    layout->addWidget(message);
    layout->addLayout(buttons);
    setMinimumWidth(scaled(320));
}
