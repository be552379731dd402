/*
 * Shows one toy box entry as a pill-shaped chip with its label and a close mark, in the entry's
 * colour. `display` stores the record, reads the colour and label, and restyles the close mark in
 * that colour. The drag image and `paintEvent` both read the current label and colour, so they
 * follow the latest entry shown.
 */
#include "desktop/studio/toy_box_chip.h"

#include "core/controllers/atelier_records.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

// The entry's "color", else orange.
QColor entryColor(const Json& entry)
{
    // A missing colour or one that is not an integer falls back to orange.
    const Json* color = json::present(entry, "color");
    if (color && json::isInteger(*color))
        return argb(static_cast<quint32>(json::toInteger(*color)));
    return Tone::orange();
}

} // namespace

ToyBoxChip::ToyBoxChip(QWidget* parent, const QString& name)
    : ClosableRecordFrame(parent)
    , m_color(Tone::orange())
{
    setObjectName(name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(name + QStringLiteral("Label"));
    layout->addWidget(m_label);
    m_close = addCloseMark(name + QStringLiteral("Remove"));
    // The lambda reads label and colour when a drag starts, not now.
    setDragImage([this] { return studio::chipPixmap(m_label->text(), m_color, Qt::white); });
    applyScale();
}

void ToyBoxChip::applyScale()
{
    layout()->setContentsMargins(scaled(10), scaled(3), scaled(4), scaled(3));
    layout()->setSpacing(scaled(2));
    studio::setPixelFont(m_label, 12, true);
    // The close mark is styled with the chip's current colour at the new scale.
    studio::styleCloseButton(m_close, m_color, scaled(14), scaled(20));
}

void ToyBoxChip::display(const Json& entry)
{
    setRecord(entry);
    m_color = entryColor(entry);
    // An entry without a usable "l" text shows the default title.
    m_label->setText(atelier::textOf(entry, {"l"}, QStringLiteral("無題")));
    studio::styleCloseButton(m_close, m_color, scaled(14), scaled(20));
    // The chip has a fixed size policy, so it must be resized by hand when the label changes.
    adjustSize();
    update();
}

QString ToyBoxChip::text() const
{
    return m_label->text();
}

void ToyBoxChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is inset by one pixel so the 1.5-wide outline, drawn centred on the edge, is not
    // clipped.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setBrush(Tone::withAlpha(m_color, 0.10));
    p.setPen(QPen(m_color, scaled(1.5)));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}
