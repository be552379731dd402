/*
 * Builds a modal single-line text prompt with an optional label and caller-chosen title and
 * confirm text. The confirm button accepts whatever is typed, empty or not; the caller reads
 * text() afterwards.
 */
#include "desktop/atelier/folder_name_dialog.h"

#include "desktop/dialogs/dialog_layout.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FolderNameDialog::FolderNameDialog(const QString& title, const QString& label, const QString& initialText,
                                   const QString& confirmText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("folderNameDialog"));
    setWindowTitle(title);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaled(24), scaled(20), scaled(24), scaled(16));
    layout->setSpacing(scaled(6));
    // An empty label adds no row, so the field sits directly under the margin.
    if (!label.isEmpty())
        layout->addWidget(new QLabel(label, this));
    m_field = new QLineEdit(initialText, this);
    m_field->setObjectName(QStringLiteral("folderNameField"));
    m_field->setMinimumWidth(scaled(280));
    layout->addWidget(m_field);
    layout->addSpacing(scaled(14));

    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(confirmText, this);
    ok->setObjectName(QStringLiteral("confirmButton"));
    // As the only default button, confirm is triggered by Enter in the field.
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QHBoxLayout* buttons = buttonRow({cancel, ok});
    layout->addLayout(buttons);

    // Focus starts in the field, so the user can type at once.
    m_field->setFocus();
}

QString FolderNameDialog::text() const
{
    // Returned as typed, untrimmed.
    return m_field->text();
}
