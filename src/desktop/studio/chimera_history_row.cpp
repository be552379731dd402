/*
 * Shows one history entry: a round purple badge, the record's "l" text as the name and its "memo"
 * text below, each on one elided line. display passes the record to the drag frame, so dragging
 * the row carries that record. The drag image is a purple chip built from the current name.
 * applyScale rebuilds the badge and the fonts at the current scale, and the constructor calls it
 * once.
 */
#include "desktop/studio/chimera_history_row.h"

#include "core/controllers/atelier_records.h"
#include "desktop/studio/elided_label.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ChimeraHistoryRow::ChimeraHistoryRow(QWidget* parent)
    : RecordDragFrame(parent)
{
    setObjectName(QStringLiteral("chimeraHistoryRow"));
    auto* layout = new QHBoxLayout(this);
    m_badge = new QLabel(this);
    m_badge->setAlignment(Qt::AlignCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_label = new ElidedLabel(1, this);
    m_label->setObjectName(QStringLiteral("chimeraHistoryLabel"));
    m_memo = new ElidedLabel(1, this);
    m_memo->setObjectName(QStringLiteral("chimeraHistoryMemo"));
    studio::setTextColor(m_memo, Tone::grey());
    texts->addWidget(m_label);
    texts->addWidget(m_memo);
    layout->addWidget(m_badge);
    layout->addLayout(texts, 1);
    // The lambda reads the label when it is invoked, so the chip follows the latest display call.
    setDragImage([this] { return studio::chipPixmap(m_label->text(), argb(atelier::kChimeraPurple), Qt::white); });
    applyScale();
}

void ChimeraHistoryRow::applyScale()
{
    const int side = scaled(28);
    m_badge->setFixedSize(side, side);
    // The badge pixmap is drawn at a fixed size, so it is redrawn at the new side length whenever
    // the scale changes.
    m_badge->setPixmap(badge(side));
    layout()->setContentsMargins(scaled(6), scaled(4), scaled(6), scaled(4));
    layout()->setSpacing(scaled(8));
    studio::setPixelFont(m_label, 12, true);
    studio::setPixelFont(m_memo, 10);
}

void ChimeraHistoryRow::display(const Json& record)
{
    // The record is stored on the frame first, so a drag carries the entry being shown.
    setRecord(record);
    m_label->setText(atelier::textOf(record, {"l"}));
    m_memo->setText(atelier::textOf(record, {"memo"}));
}

QPixmap ChimeraHistoryRow::badge(int side)
{
    const qreal dpr = qApp->devicePixelRatio();
    // Sized in device pixels: a side of 28 at a ratio of 2 gives 56×56, drawn in 28-unit
    // coordinates.
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(atelier::kChimeraPurple));
    p.drawEllipse(QRectF(0, 0, side, side));
    // The glyph takes six tenths of the side in integer arithmetic: 28 gives 16.
    p.setFont(Icons::font(side * 6 / 10));
    p.setPen(Qt::white);
    // Drawn with the icon font set just above, centered in the circle.
    p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QStringLiteral("history"));
    return pm;
}
