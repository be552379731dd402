#pragma once

#include "core/models/json.h"

#include <QDialog>

#include <vector>

// Chooses a work for one studio slot; `chosen` carries the work, or null for "❌ 解除".
// A click outside closes it like "閉じる", so it is not modal and closes when it loses activation.
class SlotPickerDialog final : public QDialog {
    Q_OBJECT
public:
    SlotPickerDialog(const std::vector<Json>& workFolders, const QString& role, QWidget* parent = nullptr);

signals:
    void chosen(const Json& record);

protected:
    bool event(QEvent* event) override;

private:
    void choose(const Json& record);

    bool m_wasActive = false;
};
