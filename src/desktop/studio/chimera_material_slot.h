#pragma once

#include "core/models/json.h"
#include "desktop/studio/material_drop_frame.h"

#include <functional>
#include <optional>

class ElidedLabel;
class QToolButton;

// Slot A or B of the fusion bench: the material's label, or the slot's caption while empty, and a
// mark that empties it.
class ChimeraMaterialSlot final : public MaterialDropFrame {
    Q_OBJECT
public:
    std::function<void()> onClear;

    ChimeraMaterialSlot(const AtelierController& controller, const QString& caption, QWidget* parent = nullptr);

    void applyScale();
    void display(const std::optional<Json>& record);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeClose();

    QString m_caption;
    bool m_filled = false;
    ElidedLabel* m_label = nullptr;
    QToolButton* m_close = nullptr;
};
