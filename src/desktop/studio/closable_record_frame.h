#pragma once

#include "desktop/studio/record_drag_frame.h"

#include <functional>

class QToolButton;

// A record frame that ends its row with a close mark, as the keep cards and toy box chips do.
class ClosableRecordFrame : public RecordDragFrame {
    Q_OBJECT
public:
    // Runs when the close mark is pressed.
    std::function<void()> onRemove;

protected:
    using RecordDragFrame::RecordDragFrame;

    // Adds the close mark, named `name`, after what the frame's layout already holds.
    QToolButton* addCloseMark(const QString& name);
};
