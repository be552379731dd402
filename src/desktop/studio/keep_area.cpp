/*
 * Shows the keep list as a pooled column of KeepCard widgets in a scroll area, or a centred hint
 * when there is nothing to show. It takes drops of one record or of a tile's carried records.
 * Dropped records go out through onDrop, and a card's close mark reports through onRemove. The
 * area keeps no list of its own: display() shows whatever records it is given. Painting switches
 * between a faint grey frame and a highlight frame while a drag hovers.
 */
#include "desktop/studio/keep_area.h"

#include "desktop/studio/keep_card.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/drag_payload.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

KeepArea::KeepArea(QWidget* parent)
    : HoverDropFrame(parent)
    , m_cards([this](int index) {
        auto* card = new KeepCard(m_scroll->widget());
        card->onRemove = [this, index] {
            if (onRemove)
                onRemove(index);
        };
        m_cardsLayout->insertWidget(index, card);
        return card;
    })
{
    setObjectName(QStringLiteral("keepArea"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    m_empty = new QLabel(QStringLiteral("作品をここに\nドラッグしてキープ"), this);
    m_empty->setObjectName(QStringLiteral("keepEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    // Tiles are copied when dropped: editing a work later leaves what was kept as it was.
    setToolTip(QStringLiteral("作品をドラッグしてキープします（選択中の作品はまとめて）。\n"
                              "キープするのは作品の写しなので、あとで作品を編集しても変わりません。"));
    studio::setTextColor(m_empty, Tone::grey());
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    m_cardsLayout = new QVBoxLayout(content);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch after the cards keeps them packed at the top. Cards are inserted before it by
    // index.
    m_cardsLayout->addStretch(1);
    m_scroll->setWidget(content);
    // Both widgets get stretch 1, but display() makes only one of them visible at a time.
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_scroll, 1);
    applyScale();
}

void KeepArea::applyScale()
{
    layout()->setContentsMargins(scaled(4), scaled(4), scaled(4), scaled(4));
    m_cardsLayout->setSpacing(scaled(4));
    studio::setPixelFont(m_empty, 11);
    for (KeepCard* card : m_cards)
        card->applyScale();
}

void KeepArea::display(const std::vector<Json>& records)
{
    const int count = static_cast<int>(records.size());
    // Fills cards in record order: three records fill cards 0, 1 and 2.
    m_cards.showFirst(count, [&](KeepCard* card, int i) { card->display(records[static_cast<size_t>(i)]); });
    m_empty->setVisible(count == 0);
    m_scroll->setVisible(count > 0);
}

void KeepArea::paintEvent(QPaintEvent*)
{
    const QColor tint = Tone::highlight();
    const QColor grey = Tone::grey();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(isDragOver() ? Tone::withAlpha(tint, 0.18) : Tone::withAlpha(grey, 0.05));
    // The border is 2 scaled px in the highlight colour while a drag hovers, otherwise 1 px of
    // grey at 35% alpha.
    p.setPen(QPen(isDragOver() ? tint : Tone::withAlpha(grey, 0.35), isDragOver() ? scaled(2) : 1));
    // The 1 px inset keeps the stroke from being clipped at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), scaled(8), scaled(8));
}

bool KeepArea::accepts(const QMimeData* data) const
{
    // Either form is enough to accept. A drag with neither is refused in dragEnterEvent and
    // dropEvent.
    return LumivoxMimeData::recordOf(data).has_value() || LumivoxMimeData::itemRecordsOf(data).has_value();
}

void KeepArea::dropped(const QMimeData* data)
{
    if (!onDrop)
        return;
    // A single record takes precedence when both forms are present, and it is passed as a
    // one-element list.
    if (const auto record = LumivoxMimeData::recordOf(data))
        onDrop({*record});
    else if (const auto carried = LumivoxMimeData::itemRecordsOf(data))
        onDrop(carried->records);
}
