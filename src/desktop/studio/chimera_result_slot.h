#pragma once

#include "core/models/json.h"
#include "desktop/studio/record_drag_frame.h"

#include <optional>

class ElidedLabel;

// Slot C of the fusion bench: "C" while the materials are missing, a question mark once both are in,
// then the new chimera, which can be dragged away onto the canvas.
class ChimeraResultSlot final : public RecordDragFrame {
    Q_OBJECT
public:
    explicit ChimeraResultSlot(QWidget* parent = nullptr);

    void applyScale();
    // `ready`: both slots filled; `result`: the last chimera.
    void display(bool ready, const std::optional<Json>& result);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ElidedLabel* m_label = nullptr;
    bool m_ready = false;
    bool m_dragging = false;
    std::optional<Json> m_result;
};
