#pragma once

#include "core/models/json.h"

#include <QDialog>

// Shows a work's spell and memo as selectable text.
class WorkDetailDialog final : public QDialog {
    Q_OBJECT
public:
    explicit WorkDetailDialog(const Json& work, QWidget* parent = nullptr);
};
