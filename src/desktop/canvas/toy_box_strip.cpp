/*
 * ToyBoxStrip shows the controller's toy box as a strip of chips and accepts dropped pieces whose
 * spell is not already in the box. refresh() compares the controller's list with the last one
 * shown and, on any difference, throws away every chip and builds new ones; the scrolling chip
 * area is only created the first time the box is non-empty. Drag events set m_hover, and restyle()
 * turns that into a thicker, opaque border. A ToyChip starts a copy drag of its piece once the
 * pointer passes the drag distance, and a right click opens a remove menu through onMenu. Nothing
 * here follows the controller's changes, so refresh() has to be called after each add or remove.
 */
#include "desktop/canvas/toy_box_strip.h"

#include "core/controllers/puzzle_controller.h"
#include "desktop/widgets/drag_payload.h"
#include "desktop/widgets/flow_layout.h"
#include "desktop/style/kept_label.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

ToyBoxStrip::ToyBoxStrip(PuzzleController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("toyBoxStrip"));
    // Without this, none of the drag and drop handlers below are called.
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaled(8), scaled(4), scaled(8), scaled(4));
    layout->setSpacing(scaled(4));
    // Measured and drawn from one layout: its emoji decodes a bitmap each time the text is shaped.
    auto* heading = new KeptLabel(QStringLiteral("📦 おもちゃ箱 (一時保管)"), this);
    heading->setObjectName(QStringLiteral("toyBoxHeading"));
    setTextSize(heading, 13, true);
    layout->addWidget(heading);

    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("toyBoxFrame"));
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_empty = new QLabel(QStringLiteral("Drop Here"), m_frame);
    m_empty->setObjectName(QStringLiteral("toyBoxEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    frameLayout->addWidget(m_empty);
    layout->addWidget(m_frame, 1);
    restyle();
    // m_shown starts empty, so for an empty box this returns before touching m_empty, and the
    // "Drop Here" label stays shown.
    refresh();
}

void ToyBoxStrip::buildChipArea()
{
    auto* scroll = new QScrollArea(m_frame);
    // A resizable widget makes the area follow the viewport width, so FlowLayout wraps the chips
    // instead of growing sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no background fill on the viewport and the area, the strip's tinted background shows
    // behind the chips.
    scroll->viewport()->setAutoFillBackground(false);
    m_area = new QWidget;
    m_area->setObjectName(QStringLiteral("toyBoxArea"));
    m_area->setAutoFillBackground(false);
    m_flow = new FlowLayout(m_area, scaled(6), scaled(6));
    m_flow->setContentsMargins(scaled(8), scaled(8), scaled(8), scaled(8));
    scroll->setWidget(m_area);
    m_frame->layout()->addWidget(scroll);
    m_scroll = scroll;
}

void ToyBoxStrip::restyle()
{
    // While hovered the border is 2px with alpha 255, otherwise 1px with alpha 110. The radius is
    // scaled(8) in both cases.
    setStyleSheet(QStringLiteral("QFrame#toyBoxStrip { background: rgba(255,152,0,15); }"
                                 "QWidget#toyBoxFrame { border: %1px solid rgba(255,152,0,%2); border-radius: %3px; }")
                      .arg(m_hover ? 2 : 1)
                      .arg(m_hover ? 255 : 110)
                      .arg(scaled(8)));
}

void ToyBoxStrip::refresh()
{
    const QList<PiecePtr>& box = m_controller.toyBox();
    // The lists are compared element by element, so when the box is unchanged the chips are not
    // rebuilt.
    if (box == m_shown)
        return;
    m_shown = box;
    m_empty->setVisible(box.isEmpty());
    // The chip area is created lazily. While the box has never held a piece, only the hint label
    // exists.
    if (!m_scroll) {
        if (box.isEmpty())
            return;
        buildChipArea();
    }
    // Every old chip and its layout item is deleted, so the chips always match `box` in its order.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PiecePtr& piece : box) {
        auto* chip = new ToyChip(piece, m_area);
        // The lambda holds its own copy of `piece`, so the menu acts on this chip's piece even
        // after m_shown changes.
        chip->onMenu = [this, piece](const QPoint& globalPos) { openChipMenu(piece, globalPos); };
        m_flow->addWidget(chip);
    }
    // After the area has been built, it stays around and is hidden when the box empties again.
    m_scroll->setVisible(!box.isEmpty());
}

void ToyBoxStrip::openChipMenu(const PiecePtr& piece, const QPoint& globalPos)
{
    // The menu belongs to the strip: removing the piece rebuilds the chips under it.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("toyChipMenu"));
    // popup() does not block. The menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(QStringLiteral("削除"));
    remove->setObjectName(QStringLiteral("toyChipRemove"));
    connect(remove, &QAction::triggered, this, [this, piece] { m_controller.removeFromToyBox(piece); });
    menu->popup(globalPos);
}

bool ToyBoxStrip::accepts(const QMimeData* data) const
{
    // Only payloads that carry a piece are accepted.
    const PiecePtr piece = LumivoxMimeData::pieceOf(data);
    if (!piece)
        return false;
    const QList<PiecePtr>& box = m_controller.toyBox();
    // Duplicates are found by spell. For example, dropping a chip back onto its own box is
    // refused, because its spell is already in it.
    return std::none_of(box.begin(), box.end(), [&](const PiecePtr& p) { return p->spell == piece->spell; });
}

void ToyBoxStrip::dragEnterEvent(QDragEnterEvent* event)
{
    // On refusal m_hover stays false, so the border does not light up.
    if (!accepts(event->mimeData()))
        return event->ignore();
    event->acceptProposedAction();
    m_hover = true;
    restyle();
}

void ToyBoxStrip::dragMoveEvent(QDragMoveEvent* event)
{
    if (accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ToyBoxStrip::dragLeaveEvent(QDragLeaveEvent*)
{
    m_hover = false;
    restyle();
}

void ToyBoxStrip::dropEvent(QDropEvent* event)
{
    // The hover style is cleared before the check, so the border resets even when the drop is
    // refused.
    m_hover = false;
    restyle();
    if (!accepts(event->mimeData()))
        return event->ignore();
    event->acceptProposedAction();
    m_controller.dropIntoToyBox(LumivoxMimeData::pieceOf(event->mimeData()));
}

ToyChip::ToyChip(const PiecePtr& piece, QWidget* parent)
    : QWidget(parent)
    , m_piece(piece)
{
    setObjectName(QStringLiteral("toyChip"));
    setCursor(Qt::OpenHandCursor);
    // The tooltip shows the spell, while the chip shows the name.
    setToolTip(piece->spell);
}

QSize ToyChip::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(textPx(12));
    const QFontMetrics fm(f);
    // Uses the same textPx(12) font as paintChip, plus scaled(20) of horizontal padding and
    // scaled(10) of vertical padding, so the name fits inside the pill.
    return QSize(fm.horizontalAdvance(m_piece->name) + scaled(20), fm.height() + scaled(10));
}

void ToyChip::paintChip(QPainter& p, const QRectF& r, bool dragging) const
{
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(textPx(12));
    p.setFont(f);
    // Radii of half the height give round ends. The idle outline is inset by half a pixel so its
    // 1px stroke lands on whole pixels.
    if (dragging) {
        p.setPen(Qt::NoPen);
        p.setBrush(argb(Colors::orange));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(Qt::white);
    } else {
        p.setPen(QPen(QColor(255, 152, 0, 160), 1));
        p.setBrush(argb(currentTheme().card));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2, r.height() / 2);
        p.setPen(argb(currentTheme().onBackground));
    }
    p.drawText(r, Qt::AlignCenter, m_piece->name);
}

void ToyChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintChip(p, rect(), false);
}

void ToyChip::contextMenuEvent(QContextMenuEvent* event)
{
    // Disarming here keeps a press that led to the menu from starting a drag afterward.
    m_pressed = false;
    if (onMenu)
        onMenu(event->globalPos());
    event->accept();
}

void ToyChip::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms a drag. The position is kept for the distance test and for the
    // hotspot.
    m_pressed = event->button() == Qt::LeftButton;
    m_pressPos = event->position().toPoint();
}

void ToyChip::mouseMoveEvent(QMouseEvent* event)
{
    // Manhattan distance is used. For example, with a drag distance of 10, a move of 6 right and 3
    // down sums to 9, so no drag starts yet.
    if (!m_pressed || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Disarmed before exec() so that one press gives at most one drag.
    m_pressed = false;
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels and tagged with the ratio, so the drag image is sharp
    // on high-DPI screens.
    QPixmap image(size() * dpr);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        paintChip(p, QRectF(QPointF(0, 0), QSizeF(size())), true);
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(LumivoxMimeData::forPiece(m_piece));
    drag->setPixmap(image);
    // Held where it was grabbed.
    drag->setHotSpot(m_pressPos);
    // exec() blocks until the drop. Because this is a copy, the chip stays in the box; removing it
    // goes through the menu.
    drag->exec(Qt::CopyAction);
}
