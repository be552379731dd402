#pragma once

#include "core/models/json.h"
#include "desktop/studio/record_drag_frame.h"

#include <functional>

class ElidedLabel;
class QToolButton;

// A record of the keep list: its label and a close mark; it can be dragged onto a slot card.
class KeepCard final : public RecordDragFrame {
    Q_OBJECT
public:
    std::function<void()> onRemove;

    explicit KeepCard(QWidget* parent = nullptr);

    void applyScale();
    void display(const Json& record);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ElidedLabel* m_label = nullptr;
    QToolButton* m_remove = nullptr;
};
