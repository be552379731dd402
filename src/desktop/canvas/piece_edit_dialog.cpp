/*
 * Dialog that edits a piece's display name, spell text and weight, splitting the stored spell with
 * PromptWeight::parse and joining it again with PromptWeight::format. OK runs tryAccept, which
 * refuses an empty spell with an inline error and otherwise accepts and emits editAccepted with
 * the label and the recombined spell. The dialog is modal and deletes itself when closed.
 */
#include "desktop/canvas/piece_edit_dialog.h"

#include "core/utils/prompt_weight.h"
#include "desktop/dialogs/dialog_layout.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PieceEditDialog::PieceEditDialog(const PromptPiece& piece, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pieceEditDialog"));
    setWindowTitle(QStringLiteral("ピースを編集"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(scaled(380));

    // Splitting the weight off lets the user edit the bare text while the weight lives in the spin
    // box.
    const PromptWeight::Weighted weighted = PromptWeight::parse(piece.spell);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("表示名"), this));
    m_label = new QLineEdit(piece.name, this);
    m_label->setObjectName(QStringLiteral("pieceLabel"));
    layout->addWidget(m_label);
    layout->addWidget(new QLabel(QStringLiteral("呪文"), this));
    m_spell = new QLineEdit(weighted.text, this);
    m_spell->setObjectName(QStringLiteral("pieceSpell"));
    layout->addWidget(m_spell);
    layout->addWidget(new QLabel(QStringLiteral("重み（1.0 で括弧なし）"), this));
    m_weight = new QDoubleSpinBox(this);
    m_weight->setObjectName(QStringLiteral("pieceWeight"));
    m_weight->setRange(PromptWeight::kMin, PromptWeight::kMax);
    m_weight->setSingleStep(PromptWeight::kStep);
    m_weight->setDecimals(2);
    m_weight->setValue(weighted.weight);
    layout->addWidget(m_weight);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("pieceEditError"));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(argb(Colors::red).name()));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);

    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Not auto-default, so Enter triggers OK and not Cancel.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    layout->addLayout(buttonRow({cancel, ok}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &PieceEditDialog::tryAccept);
    // The spell field opens focused and fully selected so typing replaces it.
    m_spell->setFocus();
    m_spell->selectAll();
}

QString PieceEditDialog::label() const
{
    return m_label->text().trimmed();
}

QString PieceEditDialog::spell() const
{
    // The trimmed text is recombined with the spin-box weight.
    return PromptWeight::format(m_spell->text().trimmed(), m_weight->value());
}

QString PieceEditDialog::errorText() const
{
    // Empty while no error is shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

void PieceEditDialog::tryAccept()
{
    if (m_spell->text().trimmed().isEmpty()) {
        m_error->setText(QStringLiteral("呪文を入力してください（空のピースは作れません）"));
        m_error->show();
        m_spell->setFocus();
        return;
    }
    // An empty display name falls back to the trimmed spell text, without its weight.
    const QString label = this->label().isEmpty() ? m_spell->text().trimmed() : this->label();
    // Both values are read before accept closes the dialog.
    const QString spell = this->spell();
    accept();
    emit editAccepted(label, spell);
}
