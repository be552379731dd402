#pragma once

#include "core/models/json.h"
#include "desktop/studio/closable_record_frame.h"

class ElidedLabel;
class QToolButton;

// A record of the keep list: its label and a close mark; it can be dragged onto a slot card.
class KeepCard final : public ClosableRecordFrame {
    Q_OBJECT
public:
    explicit KeepCard(QWidget* parent = nullptr);

    void applyScale();
    void display(const Json& record);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ElidedLabel* m_label = nullptr;
    QToolButton* m_remove = nullptr;
};
