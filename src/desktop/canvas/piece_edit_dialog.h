#pragma once

#include "core/models/prompt_piece.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;

// "ピースを編集": the label, the spell without its weight, and the weight of one canvas piece.
class PieceEditDialog final : public QDialog {
    Q_OBJECT
public:
    explicit PieceEditDialog(const PromptPiece& piece, QWidget* parent = nullptr);

    QString label() const;
    // The spell with its weight written in, as the canvas keeps it.
    QString spell() const;
    QString errorText() const;

signals:
    // "OK" with a spell; the dialog has closed.
    void editAccepted(const QString& label, const QString& spell);

private:
    void tryAccept();

    QLineEdit* m_label = nullptr;
    QLineEdit* m_spell = nullptr;
    QDoubleSpinBox* m_weight = nullptr;
    QLabel* m_error = nullptr;
};
