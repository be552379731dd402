#pragma once

#include "core/models/json.h"
#include "desktop/studio/record_drag_frame.h"

class ElidedLabel;
class QLabel;

// A line of the chimera history: badge, name and memo; it can be dragged away with its chimera.
class ChimeraHistoryRow final : public RecordDragFrame {
    Q_OBJECT
public:
    explicit ChimeraHistoryRow(QWidget* parent = nullptr);

    void applyScale();
    void display(const Json& record);

private:
    static QPixmap badge(int side);

    QLabel* m_badge = nullptr;
    ElidedLabel* m_label = nullptr;
    ElidedLabel* m_memo = nullptr;
};
