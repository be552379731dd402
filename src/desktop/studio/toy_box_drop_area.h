#pragma once

#include "desktop/studio/material_drop_frame.h"

// The toy box page's area that takes materials, with a dashed outline that turns orange while a
// material hovers.
class ToyBoxDropArea final : public MaterialDropFrame {
    Q_OBJECT
public:
    explicit ToyBoxDropArea(const AtelierController& controller, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
