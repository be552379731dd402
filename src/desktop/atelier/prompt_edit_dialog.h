#pragma once

#include "core/models/json.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Edits an item's label, spell and memo. Closes accepted with resultRecord() filled, or rejected.
class CommonPromptEditDialog final : public QDialog {
    Q_OBJECT
public:
    // No initial item means a new one.
    explicit CommonPromptEditDialog(const std::optional<Json>& initialItem, QWidget* parent = nullptr);

    // {"l", "v", "memo"}, trimmed; set once "決定" closed the dialog.
    const Json& resultRecord() const { return m_result; }

private:
    void confirm();

    QLineEdit* m_nameCtrl = nullptr;
    QPlainTextEdit* m_spellCtrl = nullptr;
    QLineEdit* m_memoCtrl = nullptr;
    Json m_result = Json::object();
};
