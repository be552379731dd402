#include "desktop/canvas/draggable_tag.h"

#include "desktop/widgets/drag_payload.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

DraggableTag::DraggableTag(const QString& spell, const QString& label, quint32 colorValue, QWidget* parent)
    : QWidget(parent)
    , m_spell(spell)
    , m_label(label)
    , m_color(colorValue)
    , m_piece(makePiece({QStringLiteral("drag_") + Clock::microsText(), label, spell, colorValue, false, 0,
                         QStringLiteral("A"), Clock::LocalTime::now()}))
{
    setObjectName(QStringLiteral("draggableTag"));
    setCursor(Qt::OpenHandCursor);
    setToolTip(spell);
}

QColor DraggableTag::textColorFor(quint32 colorValue)
{
    const QColor c = argb(colorValue);
    const double luminance = 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
    return luminance >= 0.5 ? argb(Colors::black87) : QColor(Qt::white);
}

QFont DraggableTag::labelFont() const
{
    QFont f = font();
    f.setPixelSize(qMax(1, scaled(12)));
    f.setBold(true);
    return f;
}

QSize DraggableTag::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    return QSize(fm.horizontalAdvance(m_label) + scaled(16) + scaled(8), fm.height() + scaled(12) + scaled(4));
}

QRect DraggableTag::chipRect() const
{
    return rect().adjusted(scaled(4), scaled(2), -scaled(4), -scaled(2));
}

void DraggableTag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = argb(m_color);
    bg.setAlpha(230);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    const QRect chip = chipRect();
    p.drawRoundedRect(chip, scaled(8), scaled(8));
    p.setFont(labelFont());
    p.setPen(textColorFor(m_color));
    p.drawText(chip, Qt::AlignCenter, m_label);
}

QPixmap DraggableTag::dragImage() const
{
    const QRect chip = chipRect();
    const int lift = scaled(4);
    QPixmap pm(QSize(chip.width() + 2 * lift, chip.height() + 2 * lift) * devicePixelRatioF());
    pm.setDevicePixelRatio(devicePixelRatioF());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.8);
    const QRectF body(lift, 0, chip.width(), chip.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(body.translated(0, lift), scaled(8), scaled(8));
    p.setBrush(argb(m_color));
    p.drawRoundedRect(body, scaled(8), scaled(8));
    p.setFont(labelFont());
    p.setPen(textColorFor(m_color));
    p.drawText(body, Qt::AlignCenter, m_label);
    return pm;
}

void DraggableTag::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void DraggableTag::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(LumivoxMimeData::forPiece(m_piece));
    drag->setPixmap(dragImage());
    drag->setHotSpot(lvPointerDragAnchorStrategy());
    drag->exec(Qt::CopyAction);
    // Each drag delivers its own piece, so two drops never share one identifier.
    m_piece = makePiece({QStringLiteral("drag_") + Clock::microsText(), m_label, m_spell, m_color, false, 0,
                         QStringLiteral("A"), Clock::LocalTime::now()});
}
