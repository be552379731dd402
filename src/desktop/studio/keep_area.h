#pragma once

#include "core/models/json.h"
#include "desktop/studio/hover_drop_frame.h"
#include "desktop/widgets/widget_pool.h"

#include <functional>
#include <vector>

class KeepCard;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The external sender's keep area: takes dragged records and work tiles, and lists the keep list as cards.
class KeepArea final : public HoverDropFrame {
    Q_OBJECT
public:
    // Runs with the dropped records: the one a card or chip carried, or the copies a library tile
    // carried (the whole selection when a selected tile was dragged).
    std::function<void(const std::vector<Json>&)> onDrop;
    // Runs with the position of the card whose close mark was pressed.
    std::function<void(int)> onRemove;

    explicit KeepArea(QWidget* parent = nullptr);

    void applyScale();
    void display(const std::vector<Json>& records);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool accepts(const QMimeData* data) const override;
    void dropped(const QMimeData* data) override;

private:
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    WidgetPool<KeepCard> m_cards;
};
