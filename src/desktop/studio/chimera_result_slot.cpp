/*
 * Shows slot C of the fusion bench in one of four states and lets a finished chimera record be
 * dragged off it. display() stores the ready flag and result, derives a "state" property string
 * from them and sets draggability, cursor, record and label text to match. paintEvent reads that
 * property back to choose what to draw. The base frame's drag signals flip m_dragging and re-run
 * display with the stored values, so the slot shows "sent" while its chimera is being dragged and
 * returns to the result once the drag ends.
 */
#include "desktop/studio/chimera_result_slot.h"

#include "core/controllers/atelier_records.h"
#include "desktop/studio/elided_label.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QPainter>
#include <QVBoxLayout>

ChimeraResultSlot::ChimeraResultSlot(QWidget* parent)
    : RecordDragFrame(parent)
{
    setObjectName(QStringLiteral("chimeraResult"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    m_label = new ElidedLabel(2, this);
    m_label->setObjectName(QStringLiteral("chimeraResultLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    studio::setTextColor(m_label, Qt::white);
    layout->addWidget(m_label);
    // The drag image is built when a drag starts, from whatever the label holds at that moment: a
    // purple chip with white text.
    setDragImage([this] { return studio::chipPixmap(m_label->text(), argb(atelier::kChimeraPurple), Qt::white); });
    connect(this, &RecordDragFrame::dragStarted, this, [this] {
        m_dragging = true;
        // Re-running display with the stored values turns the state into "sent" and hides the
        // label for as long as the drag lasts.
        display(m_ready, m_result);
    });
    connect(this, &RecordDragFrame::dragFinished, this, [this] {
        m_dragging = false;
        display(m_ready, m_result);
    });
    applyScale();
    display(false, std::nullopt);
}

void ChimeraResultSlot::applyScale()
{
    setMinimumSize(scaled(96), scaled(64));
    // The wide right margin keeps the centred label clear of the sparkle mark that paintEvent
    // draws in the top-right corner in the result state.
    layout()->setContentsMargins(scaled(10), scaled(8), scaled(22), scaled(8));
    studio::setPixelFont(m_label, 13, true);
}

void ChimeraResultSlot::display(bool ready, const std::optional<Json>& result)
{
    m_ready = ready;
    m_result = result;
    // Dragging outranks result, and result outranks ready. So ready=true with a result gives
    // "result", and a slot being dragged is "sent" whatever else holds.
    const char* state = m_dragging ? "sent" : result ? "result" : ready ? "ready" : "empty";
    setProperty("state", QString::fromLatin1(state));
    // Only a present result can be dragged, and not a second time while its own drag is still
    // running.
    setDraggable(result.has_value() && !m_dragging);
    setCursor(result ? Qt::OpenHandCursor : Qt::ArrowCursor);
    // The drag record is replaced only when there is a result; without one the frame is not
    // draggable, so the old record cannot be dragged out.
    if (result)
        setRecord(*result);
    // The label shows the record's "l" text and is blank with no result.
    m_label->setText(result ? atelier::textOf(*result, {"l"}) : QString());
    m_label->setVisible(result.has_value() && !m_dragging);
    update();
}

void ChimeraResultSlot::paintEvent(QPaintEvent*)
{
    const QColor purple = argb(atelier::kChimeraPurple);
    const QColor grey = Tone::grey();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel inset keeps the 1.5-pixel outline pen from being clipped at the widget's edges.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = scaled(10);
    const QString state = property("state").toString();
    // "sent" is a faint grey box with a dashed outline and the call_made glyph drawn through the
    // icon font.
    if (state == QLatin1String("sent")) {
        p.setBrush(Tone::withAlpha(grey, 0.15));
        p.setPen(QPen(Tone::withAlpha(grey, 0.5), scaled(1.5), Qt::DashLine));
        p.drawRoundedRect(box, radius, radius);
        p.setFont(Icons::font(scaled(28)));
        p.setPen(grey);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("call_made"));
        return;
    }
    if (state == QLatin1String("empty")) {
        p.setBrush(Tone::withAlpha(grey, 0.12));
        p.setPen(QPen(Tone::withAlpha(grey, 0.4), scaled(1.5)));
        p.drawRoundedRect(box, radius, radius);
        QFont f = font();
        f.setPixelSize(textPx(28));
        f.setBold(true);
        p.setFont(f);
        p.setPen(grey);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("C"));
        return;
    }
    p.setPen(Qt::NoPen);
    // The ready fill is purple at 75% opacity; the result fill is solid purple.
    p.setBrush(state == QLatin1String("ready") ? Tone::withAlpha(purple, 0.75) : purple);
    p.drawRoundedRect(box, radius, radius);
    p.setPen(Qt::white);
    if (state == QLatin1String("ready")) {
        p.setFont(Icons::font(scaled(30)));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("question_mark"));
        return;
    }
    // Result state: the sparkle glyph sits in an 18-pixel square near the top right, inside the
    // 22-pixel margin set in applyScale, while the label holds the centre.
    p.setFont(Icons::font(scaled(16)));
    p.drawText(QRectF(box.right() - scaled(22), box.top() + scaled(4), scaled(18), scaled(18)), Qt::AlignCenter,
               QStringLiteral("auto_awesome"));
}
