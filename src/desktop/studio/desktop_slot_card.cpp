/*
 * Binds a card to one studio slot of the controller by index and re-reads that slot on every
 * controller change, so the card never keeps its own copy of the record. refresh() chooses between
 * the filled look (the record's title in bold) and the empty look (the sector caption over
 * "Empty"). It also sets margins that clear the icon block on the left and the check mark on the
 * right, which paintEvent draws using the same widths. A left click runs the tap callback, a right
 * click empties the slot, and a dropped record or library item is written into the slot through
 * the controller.
 */
#include "desktop/studio/desktop_slot_card.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_records.h"
#include "desktop/dialogs/notice.h"
#include "desktop/studio/elided_label.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/drag_payload.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

DesktopSlotCard::DesktopSlotCard(AtelierController& controller, int slotIndex, SectorDefinition sector,
                                 const QColor& color, std::function<void()> onTap, QWidget* parent)
    : HoverDropFrame(parent)
    , m_controller(controller)
    , m_slotIndex(slotIndex)
    , m_sector(std::move(sector))
    , m_color(color)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("slotCard%1").arg(slotIndex));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* texts = new QVBoxLayout(this);
    texts->setSpacing(0);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("slotCaption"));
    m_title = new ElidedLabel(1, this);
    m_title->setObjectName(QStringLiteral("slotTitle"));
    // The stretches above and below centre the caption and title vertically in the card.
    texts->addStretch(1);
    texts->addWidget(m_caption);
    texts->addWidget(m_title);
    texts->addStretch(1);

    // Every controller change refreshes the card, including changes to other slots.
    connect(&m_controller, &AtelierController::changed, this, &DesktopSlotCard::refresh);
    connect(&UiScale::instance(), &UiScale::changed, this, &DesktopSlotCard::applyScale);
    // applyScale ends in refresh, so this call also fills in the texts for the first time.
    applyScale();
}

bool DesktopSlotCard::isFilled() const
{
    const auto& studioSlots = m_controller.studioSlots();
    // An index outside the controller's slot list counts as empty instead of being read.
    return m_slotIndex >= 0 && m_slotIndex < static_cast<int>(studioSlots.size()) &&
           studioSlots[static_cast<size_t>(m_slotIndex)].has_value();
}

QString DesktopSlotCard::titleText() const
{
    // An empty card's title reads "Empty", so the caption is the useful text there.
    return isFilled() ? m_title->text() : m_caption->text();
}

void DesktopSlotCard::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // Compact mode changes the icon block, check mark and margins, and refresh applies all of
    // them.
    refresh();
}

int DesktopSlotCard::iconBlockWidth() const
{
    return scaled(m_compact ? 20 : 26);
}

int DesktopSlotCard::checkWidth() const
{
    return scaled(m_compact ? 16 : 22);
}

void DesktopSlotCard::applyScale()
{
    studio::setPixelFont(m_caption, 10, true);
    refresh();
}

void DesktopSlotCard::refresh()
{
    const bool filled = isFilled();
    if (filled) {
        // Safe to dereference here because isFilled has just checked both the index range and the
        // optional.
        const Json& record = *m_controller.studioSlots()[static_cast<size_t>(m_slotIndex)];
        m_caption->hide();
        // A record without an "l" text shows the fallback name.
        m_title->setText(atelier::textOf(record, {"l"}, QStringLiteral("名称未設定")));
        studio::setPixelFont(m_title, 13, true);
        studio::setTextColor(m_title, palette().color(QPalette::WindowText));
    } else {
        m_caption->setText(m_sector.l);
        m_caption->show();
        // On the card's faint grey tint, with a little room to spare.
        const QColor tint = Tone::over(Tone::withAlpha(Tone::grey(), 0.05), argb(currentTheme().card));
        // The caption must reach 1.1 times the usual text contrast against the card colour under
        // the faint grey tint.
        const QColor caption = Tone::readableOn(tint, Tone::grey(), Tone::kTextRatio * 1.1);
        studio::setTextColor(m_caption, caption);
        m_title->setText(QStringLiteral("Empty"));
        studio::setPixelFont(m_title, 11);
        // Readable grey: an empty card still takes a click and a drop, it must not look disabled.
        studio::setTextColor(m_title, caption);
    }
    const int gap = scaled(m_compact ? 5 : 8);
    // E.g. at scale 1 and not compact, a filled card gets margins of left 26 + 8 = 34 and right 22
    // + 8 - 2 = 28; an empty card's right margin is 6.
    layout()->setContentsMargins(iconBlockWidth() + gap, scaled(4), (filled ? checkWidth() : 0) + gap - scaled(2),
                                 scaled(4));
    // Never lower than its texts: the 11 px floor keeps them from shrinking with a small scale.
    setMinimumHeight(std::max(scaled(44), layout()->totalMinimumSize().height()));
    update();
}

void DesktopSlotCard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // After a theme change, refresh recomputes the caption colour from the new card colour.
    studio::restyleAfterThemeChange(this, event, [this] { refresh(); });
}

void DesktopSlotCard::paintEvent(QPaintEvent*)
{
    const QColor grey = Tone::grey();
    const bool filled = isFilled();
    const double border = scaled(1.5);
    // A drag hovering over the card doubles the outline width.
    const double width = isDragOver() ? 2 * border : border;
    QColor background = filled ? Tone::withAlpha(m_color, 0.15) : Tone::withAlpha(grey, 0.05);
    QColor stroke = filled ? m_color : Tone::withAlpha(grey, 0.7);
    if (isDragOver()) {
        // During a drag hover an empty card takes its slot colour, at 5% opacity, instead of grey.
        background = Tone::withAlpha(m_color, filled ? 0.15 : 0.05);
        stroke = m_color;
    }
    const QColor block = filled ? m_color : Tone::withAlpha(grey, 0.20);
    const double radius = scaled(8);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is inset by half the pen width so the whole stroke stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    p.fillPath(outline, background);

    // The icon block follows the card's rounded left edge.
    QPainterPath blockPath;
    blockPath.addRect(QRectF(box.left(), box.top(), iconBlockWidth(), box.height()));
    // Intersecting the block with the rounded outline keeps the card's left corners rounded under
    // the coloured block.
    p.fillPath(outline.intersected(blockPath), block);
    p.setFont(Icons::font(scaled(m_compact ? 14 : 16)));
    // On a filled card the glyph colour is chosen to contrast with the block fill at the
    // large-text ratio; on an empty card it stays grey.
    p.setPen(filled ? Tone::onFill(block, Tone::kLargeRatio) : grey);
    p.drawText(QRectF(box.left(), box.top(), iconBlockWidth(), box.height()), Qt::AlignCenter, m_sector.icon);

    if (filled) {
        p.setFont(Icons::font(scaled(m_compact ? 14 : 16)));
        // The check mark colour is tested against the tinted background composited over the card
        // colour, at 1.2 times the large-text ratio.
        p.setPen(Tone::readableOn(Tone::over(background, argb(currentTheme().card)), m_color, Tone::kLargeRatio * 1.2));
        p.drawText(
            QRectF(box.right() - checkWidth() - scaled(m_compact ? 1 : 2), box.top(), checkWidth(), box.height()),
            Qt::AlignCenter, QStringLiteral("check_circle"));
    }

    // The outline is stroked last so it lies on top of both fills.
    p.setPen(QPen(stroke, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

void DesktopSlotCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the card, after the pointer was dragged away, does nothing.
    if (!rect().contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton) {
        if (m_onTap)
            m_onTap();
    } else if (event->button() == Qt::RightButton) {
        // A right click empties the slot by writing no record.
        m_controller.updateStudioSlot(m_slotIndex, std::nullopt);
    }
}

bool DesktopSlotCard::accepts(const QMimeData* data) const
{
    // The card accepts either a single record or library item records.
    return LumivoxMimeData::recordOf(data).has_value() || LumivoxMimeData::itemRecordsOf(data).has_value();
}

void DesktopSlotCard::dropped(const QMimeData* data)
{
    // A record, or the copy a library tile carries (the grabbed one, when a selection is dragged).
    std::optional<Json> record = LumivoxMimeData::recordOf(data);
    // Without a single record, the grabbed record from the dragged item records fills the slot.
    if (!record)
        record = LumivoxMimeData::itemRecordsOf(data)->grabbedRecord();
    m_controller.updateStudioSlot(m_slotIndex, *record);
    // A short 500 ms notice confirms the drop.
    Notice::show(this, QStringLiteral("セットしました"), 500);
}
