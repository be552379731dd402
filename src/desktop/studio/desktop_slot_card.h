#pragma once

#include "core/controllers/atelier_deck.h"
#include "desktop/studio/hover_drop_frame.h"

#include <QColor>

#include <functional>

class AtelierController;
class ElidedLabel;
class QLabel;

// The card of one studio slot: shows the slot's record, takes records dropped on it, opens the
// picker on a click and empties the slot on a right click.
class DesktopSlotCard final : public HoverDropFrame {
    Q_OBJECT
public:
    DesktopSlotCard(AtelierController& controller, int slotIndex, SectorDefinition sector, const QColor& color,
                    std::function<void()> onTap, QWidget* parent = nullptr);

    int slotIndex() const { return m_slotIndex; }
    bool isFilled() const;
    // The bold title of a filled card, or the sector caption of an empty one.
    QString titleText() const;
    // Narrower icon block, mark and margins, for the small window of the mini remote.
    void setCompact(bool compact);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool accepts(const QMimeData* data) const override;
    void dropped(const QMimeData* data) override;

private:
    void refresh();
    void applyScale();
    int iconBlockWidth() const;
    int checkWidth() const;

    AtelierController& m_controller;
    int m_slotIndex;
    SectorDefinition m_sector;
    QColor m_color;
    std::function<void()> m_onTap;
    QLabel* m_caption = nullptr;
    ElidedLabel* m_title = nullptr;
    bool m_compact = false;
};
