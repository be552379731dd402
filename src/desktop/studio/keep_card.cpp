/*
 * Draws one keep-list record as a rounded card with a one-line elided label and a close mark from
 * ClosableRecordFrame. display() stores the record so a drag carries it, and shows the record's
 * "l" text. While dragged, the card shows a highlight chip with the same text.
 */
#include "desktop/studio/keep_card.h"

#include "core/controllers/atelier_records.h"
#include "desktop/studio/elided_label.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

KeepCard::KeepCard(QWidget* parent)
    : ClosableRecordFrame(parent)
{
    setObjectName(QStringLiteral("keepCard"));
    auto* row = new QHBoxLayout(this);
    m_label = new ElidedLabel(1, this);
    m_label->setObjectName(QStringLiteral("keepCardLabel"));
    row->addWidget(m_label, 1);
    m_remove = addCloseMark(QStringLiteral("keepCardRemove"));
    // The chip is built when the drag starts, so it shows the label text of that moment.
    setDragImage([this] { return studio::chipPixmap(m_label->text(), Tone::highlight(), Qt::white); });
    applyScale();
}

void KeepCard::applyScale()
{
    layout()->setContentsMargins(scaled(8), scaled(4), scaled(2), scaled(4));
    studio::setPixelFont(m_label, 12, true);
    studio::styleCloseButton(m_remove, Tone::grey(), scaled(14), scaled(20));
}

void KeepCard::display(const Json& record)
{
    setRecord(record);
    m_label->setText(atelier::textOf(record, {"l"}));
}

void KeepCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(argb(currentTheme().card));
    p.setPen(QPen(Tone::divider(), 1));
    // The half-pixel inset puts the 1 px border on pixel centres, which keeps it sharp under
    // antialiasing.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), scaled(6), scaled(6));
}
