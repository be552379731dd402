/*
 * A drop target for one bench material, painted as a rounded box. It is dashed grey while empty,
 * tinted solid purple once filled, and a stronger purple while a drag hovers over it. display
 * switches between the caption and the record's label and shows the clear mark only when filled.
 * Pressing the mark calls onClear if one is set, and the mark is placed again at the top-right
 * corner after each resize and rescale.
 */
#include "desktop/studio/chimera_material_slot.h"

#include "core/controllers/atelier_records.h"
#include "desktop/studio/elided_label.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

ChimeraMaterialSlot::ChimeraMaterialSlot(const AtelierController& controller, const QString& caption, QWidget* parent)
    : MaterialDropFrame(controller, parent)
    , m_caption(caption)
{
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    m_label = new ElidedLabel(2, this);
    m_label->setObjectName(QStringLiteral("chimeraSlotLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    m_close = studio::closeButton(this);
    m_close->setObjectName(QStringLiteral("chimeraSlotClear"));
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (onClear)
            onClear();
    });
    applyScale();
    // Starts empty, showing the caption in grey.
    display(std::nullopt);
}

void ChimeraMaterialSlot::applyScale()
{
    setMinimumSize(scaled(96), scaled(64));
    layout()->setContentsMargins(scaled(10), scaled(8), scaled(10), scaled(8));
    studio::setPixelFont(m_label, 13, true);
    studio::styleCloseButton(m_close, Tone::red(), scaled(14), scaled(18));
    placeClose();
}

void ChimeraMaterialSlot::display(const std::optional<Json>& record)
{
    // paintEvent reads this flag for the box style.
    m_filled = record.has_value();
    m_label->setText(m_filled ? atelier::textOf(*record, {"l"}) : m_caption);
    // A material's label uses the palette's window text color; the caption uses grey.
    studio::setTextColor(m_label, m_filled ? palette().color(QPalette::WindowText) : Tone::grey());
    m_close->setVisible(m_filled);
    // A repaint is needed because the box style depends on m_filled.
    update();
}

void ChimeraMaterialSlot::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeClose();
}

void ChimeraMaterialSlot::paintEvent(QPaintEvent*)
{
    const QColor purple = argb(atelier::kChimeraPurple);
    const QColor grey = Tone::grey();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 so that, at a scale of 1, the 3-pixel drag pen stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const double radius = scaled(10);
    QColor fill = m_filled ? Tone::withAlpha(purple, 0.08) : Tone::withAlpha(grey, 0.06);
    QPen pen(m_filled ? Tone::withAlpha(purple, 0.6) : Tone::withAlpha(grey, 0.5), scaled(1.5));
    if (!m_filled)
        pen.setStyle(Qt::DashLine);
    // While dragging over, fill and pen are replaced whether the slot is empty or filled.
    if (isDragOver()) {
        fill = Tone::withAlpha(purple, 0.18);
        pen = QPen(purple, scaled(3));
    }
    p.setBrush(fill);
    p.setPen(pen);
    p.drawRoundedRect(box, radius, radius);
}

void ChimeraMaterialSlot::placeClose()
{
    // Keeps the mark 4 scaled pixels from the top and right edges; this depends on the current
    // width, so resizeEvent calls it too.
    m_close->move(width() - m_close->width() - scaled(4), scaled(4));
}
