/*
 * Asks for a chimera's name and shows the fusion text under the field as a grey preview of up to
 * three lines. Cancel rejects the dialog. Confirm accepts it and then emits named with the field's
 * text exactly as typed, empty included. Focus starts in the field, and Enter presses confirm
 * because it is the default button.
 */
#include "desktop/studio/chimera_naming_dialog.h"

#include "desktop/studio/elided_label.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ChimeraNamingDialog::ChimeraNamingDialog(const QString& fusionText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("chimeraNamingDialog"));
    setWindowTitle(QStringLiteral("🦁 キメラの命名"));
    setMinimumWidth(scaled(380));

    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("新しいキメラの名前を入力してください："), this);
    prompt->setObjectName(QStringLiteral("chimeraNamePrompt"));
    auto* fieldLabel = new QLabel(QStringLiteral("キメラ名"), this);
    fieldLabel->setObjectName(QStringLiteral("chimeraNameLabel"));
    studio::setPixelFont(fieldLabel, 12, true);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("chimeraNameField"));
    m_field->setPlaceholderText(QStringLiteral("例：サイバー・ドラゴン"));
    fieldLabel->setBuddy(m_field);
    auto* preview = new ElidedLabel(3, this);
    preview->setObjectName(QStringLiteral("chimeraNamePreview"));
    preview->setText(fusionText);
    studio::setPixelFont(preview, 12, false, true);
    studio::setTextColor(preview, Tone::grey());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("chimeraNameCancel"));
    // Not auto-default, so a focused cancel button does not take over Enter from confirm.
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(QStringLiteral("錬成完了"), this);
    confirm->setObjectName(QStringLiteral("chimeraNameConfirm"));
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);

    layout->addWidget(prompt);
    layout->addSpacing(scaled(8));
    layout->addWidget(fieldLabel);
    layout->addWidget(m_field);
    layout->addSpacing(scaled(8));
    layout->addWidget(preview);
    layout->addSpacing(scaled(8));
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, [this] {
        if (QWidget* focused = focusWidget())
            focused->clearFocus();
        // The text is read before accept(), and named is emitted only after the dialog has been
        // accepted.
        const QString name = m_field->text();
        accept();
        emit named(name);
    });
    // Typing can start at once, without a click on the field.
    m_field->setFocus();
}
