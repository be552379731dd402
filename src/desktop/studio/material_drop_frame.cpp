/*
 * Gives HoverDropFrame the rules for material drops. A drag carrying a record, a tile's carried
 * records or an item index is accepted. The drop is then resolved to a single Json record for
 * onDrop, looked up among the controller's current items in the index case.
 */
#include "desktop/studio/material_drop_frame.h"

#include "core/controllers/atelier_controller.h"
#include "desktop/widgets/drag_payload.h"

MaterialDropFrame::MaterialDropFrame(const AtelierController& controller, QWidget* parent)
    : HoverDropFrame(parent)
    , m_controller(controller)
{
}

bool MaterialDropFrame::accepts(const QMimeData* data) const
{
    return LumivoxMimeData::itemIndexOf(data).has_value() || LumivoxMimeData::recordOf(data).has_value() ||
           LumivoxMimeData::itemRecordsOf(data).has_value();
}

void MaterialDropFrame::dropped(const QMimeData* data)
{
    if (!onDrop)
        return;
    if (const auto record = LumivoxMimeData::recordOf(data)) {
        onDrop(*record);
        return;
    }
    // A tile's own copy, taken when the drag started; built-in items come only this way.
    if (const auto carried = LumivoxMimeData::itemRecordsOf(data)) {
        onDrop(carried->grabbedRecord());
        return;
    }
    const auto itemIndex = LumivoxMimeData::itemIndexOf(data);
    const Json& items = m_controller.currentItems();
    // The index is checked at drop time against the items the controller has then. An index out of
    // range, or items that are not an array, means onDrop is not called.
    if (itemIndex && items.is_array() && *itemIndex >= 0 && *itemIndex < static_cast<int>(items.size()))
        onDrop(items[static_cast<size_t>(*itemIndex)]);
}
