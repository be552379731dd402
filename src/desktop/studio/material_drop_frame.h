#pragma once

#include "core/models/json.h"
#include "desktop/studio/hover_drop_frame.h"

#include <functional>

class AtelierController;

// A frame that takes material drops (an item index or a record) and shows while one hovers.
class MaterialDropFrame : public HoverDropFrame {
    Q_OBJECT
public:
    // Runs with the dropped material: the record the drag carried, else the grabbed tile's copy, else
    // the item at its index among the controller's current items. A drop that is none of these is
    // taken and changes nothing.
    std::function<void(const Json&)> onDrop;

    explicit MaterialDropFrame(const AtelierController& controller, QWidget* parent = nullptr);

protected:
    bool accepts(const QMimeData* data) const override;
    void dropped(const QMimeData* data) override;

private:
    const AtelierController& m_controller;
};
