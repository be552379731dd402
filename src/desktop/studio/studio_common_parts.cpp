/*
 * Implements the studio's shared widgets and helpers, which pass records between widgets by
 * dragging. A `RecordDragFrame` tells a click from a drag by the drag distance and packs its
 * record into `LumivoxMimeData`. A `HoverDropFrame` tracks the hover look and hands accepted drops
 * to its subclass. `DesktopSlotCard` is such a subclass: it writes dropped records, or a
 * right-click clear, into its `AtelierController` slot and repaints on the controller's `changed`
 * signal. `ElidedLabel` wraps text with `QTextLayout` and elides its last allowed line.
 * `StudioFlowLayout` wraps its items into rows using the same `arrange` pass that measures them.
 */
#include "desktop/studio/studio_common_parts.h"

#include "core/controllers/atelier_controller.h"
#include "core/controllers/atelier_records.h"
#include "desktop/widgets/drag_payload.h"
#include "desktop/dialogs/notice.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

namespace studio {

void setPixelFont(QWidget* widget, double pixelSize, bool bold, bool italic)
{
    QFont f = widget->font();
    // Clamped to at least 1 because a small size scaled down can round to 0, and a pixel size must
    // be positive.
    f.setPixelSize(qMax(1, scaled(pixelSize)));
    f.setBold(bold);
    f.setItalic(italic);
    widget->setFont(f);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    // All three roles are set so labels, text fields and buttons all pick up the colour.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

QFrame* divider(QWidget* parent, QFrame::Shape shape)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    // A plain line frame is drawn in its palette's foreground colour, so setting the text colour
    // colours the line.
    setTextColor(line, argb(currentTheme().divider));
    return line;
}

QPixmap chipPixmap(const QString& text, const QColor& background, const QColor& foreground)
{
    QFont f = QApplication::font();
    f.setPixelSize(qMax(1, scaled(12)));
    f.setBold(true);
    const QFontMetrics fm(f);
    // Long text is cut at 240 scaled pixels so the chip never grows wider than that.
    const QString shown = fm.elidedText(text, Qt::ElideRight, scaled(240));
    // Adds 12px of padding on each side and 6px above and below. For example, text 100px wide and
    // 16px high gives a 124 by 28 chip at scale 1.
    const QSize size(fm.horizontalAdvance(shown) + 2 * scaled(12), fm.height() + 2 * scaled(6));
    const qreal dpr = qApp->devicePixelRatio();
    // The pixmap is allocated in device pixels and tagged with the ratio, so it stays sharp on
    // high-DPI screens. At ratio 2, a 124 by 28 chip becomes 248 by 56 real pixels.
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    // A radius of half the height turns the ends into full semicircles.
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), size.height() / 2.0, size.height() / 2.0);
    p.setFont(f);
    p.setPen(foreground);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, shown);
    return pm;
}

} // namespace studio

// ---- ElidedLabel ----

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent)
    : QLabel(parent)
    , m_maxLines(qMax(1, maxLines))
{
    // Ignoring the width hint lets the label be narrower than its text; the text is then elided
    // instead of forcing the layout wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (m_maxLines > 1) {
        QSizePolicy policy = sizePolicy();
        // Height-for-width is turned on only when the label can wrap; a one-line label has a fixed
        // height.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

QStringList ElidedLabel::visibleLines(int width) const
{
    QString source = text();
    // Hard newlines become line separators, so `QTextLayout` breaks there inside one paragraph.
    source.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics fm(font());
    QStringList lines;
    if (source.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(source, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // When the last allowed line is reached, everything from its start onward is flattened to
        // one line and elided to the width. With `maxLines` 2, the first line wraps normally and
        // the second ends in an ellipsis.
        if (int(lines.size()) == m_maxLines - 1) {
            QString rest = source.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        QString part = source.mid(line.textStart(), line.textLength());
        // The separator character and trailing blanks at a wrap point are removed so they are not
        // drawn.
        part.remove(QChar::LineSeparator);
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // The hint is the whole text on one line plus margins, and only one line high. Multi-line
    // height comes from `heightForWidth`.
    const int width = fm.horizontalAdvance(text()) + m.left() + m.right() + 1;
    return QSize(width, fm.height() + m.top() + m.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // The label may shrink to about two characters wide.
    return QSize(fm.averageCharWidth() * 2 + m.left() + m.right(), fm.height() + m.top() + m.bottom());
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // At least one line is counted, so an empty label keeps one line of height. Three lines with a
    // line spacing of 18 and no margins give 54.
    const int lines = qMax(1, int(visibleLines(width - m.left() - m.right()).size()));
    return lines * fm.lineSpacing() + m.top() + m.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QFontMetrics fm(font());
    const QStringList lines = visibleLines(area.width());
    // The height of the whole block of lines is used for vertical alignment; the top is the
    // default.
    const int total = int(lines.size()) * fm.lineSpacing();
    int y = area.top();
    if (alignment() & Qt::AlignVCenter)
        y += (area.height() - total) / 2;
    else if (alignment() & Qt::AlignBottom)
        y += area.height() - total;
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString& line : lines) {
        // Each line gets its own row one line spacing high, aligned horizontally as the label
        // asks.
        p.drawText(QRect(area.left(), y, area.width(), fm.lineSpacing()), int(horizontal | Qt::AlignVCenter), line);
        y += fm.lineSpacing();
    }
}

// ---- StudioFlowLayout ----

StudioFlowLayout::StudioFlowLayout(QWidget* parent, int spacing)
    : QLayout(parent)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

StudioFlowLayout::~StudioFlowLayout()
{
    // The layout owns its items and deletes them itself.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void StudioFlowLayout::setSpacingBoth(int spacing)
{
    m_gap = spacing;
    // Invalidating makes the next layout pass rerun `arrange` with the new gap.
    invalidate();
}

void StudioFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* StudioFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* StudioFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int StudioFlowLayout::heightForWidth(int width) const
{
    // Runs the same pass as `setGeometry` without moving any item, so the measured height matches
    // the real placement.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize StudioFlowLayout::minimumSize() const
{
    // The minimum is the largest item's minimum plus margins, because any item may end up alone on
    // a row.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize StudioFlowLayout::sizeHint() const
{
    // The size hint is the same as the minimum; the real height comes from `heightForWidth`.
    return minimumSize();
}

void StudioFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int StudioFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is capped to the area's width, at least 1, so it fills a row
        // instead of overflowing.
        const QSize hint = item->sizeHint().boundedTo(QSize(qMax(1, area.width()), QWIDGETSIZE_MAX));
        // A row wraps when the item would pass the right edge, but only after the row holds
        // something, so the first item of a row is always placed. `right() + 1` is used because
        // `QRect::right` is inclusive: with x 60 and a hint 50 wide in a 100-wide area, 110 > 100
        // and the item wraps.
        if (x + hint.width() > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y += lineHeight + m_gap;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_gap;
        lineHeight = qMax(lineHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // Returns the height used, counted from the rect's top and including the bottom margin. An
    // empty layout gives just the two vertical margins.
    return y + lineHeight - rect.y() + m.bottom();
}

// ---- RecordDragFrame ----

RecordDragFrame::RecordDragFrame(QWidget* parent)
    : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void RecordDragFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        // The press point is kept to measure the drag distance against it.
        m_pressPos = event->position().toPoint();
    }
    QFrame::mousePressEvent(event);
}

void RecordDragFrame::mouseMoveEvent(QMouseEvent* event)
{
    // A drag starts only while the left button is held and the pointer has moved at least the
    // platform drag distance. Clearing `m_pressed` keeps the later release from counting as a
    // click.
    if (m_pressed && m_draggable && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressed = false;
        startDrag();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void RecordDragFrame::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press that began here and a release inside the frame.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
    else
        QFrame::mouseReleaseEvent(event);
}

void RecordDragFrame::startDrag()
{
    // `exec` blocks in a nested event loop, and the frame can be destroyed before it returns. The
    // guard tells whether `dragFinished` can still be emitted.
    QPointer<RecordDragFrame> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(LumivoxMimeData::forRecord(m_record));
    if (m_dragImage) {
        drag->setPixmap(m_dragImage());
        drag->setHotSpot(lvPointerDragAnchorStrategy());
    }
    emit dragStarted();
    // Copy is the default action. `IgnoreAction` comes back when no target took the drop.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (self)
        emit dragFinished(action != Qt::IgnoreAction);
}

// ---- DesktopSlotCard ----

namespace {

const QColor kGrey = argb(Colors::grey);

} // namespace

void HoverDropFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Ignoring the enter event means this frame receives no move or drop events for that drag.
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dragOver = true;
    update();
}

void HoverDropFrame::dragMoveEvent(QDragMoveEvent* event)
{
    // Reached only after the enter event was accepted, so no new check is needed here.
    event->acceptProposedAction();
}

void HoverDropFrame::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dragOver = false;
    update();
}

void HoverDropFrame::dropEvent(QDropEvent* event)
{
    // The hover look is reset before the second check, so it clears even when a drop is refused.
    m_dragOver = false;
    update();
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dropped(event->mimeData());
}

DesktopSlotCard::DesktopSlotCard(AtelierController& controller, int slotIndex, SectorDefinition sector,
                                 const QColor& color, std::function<void()> onTap, QWidget* parent)
    : HoverDropFrame(parent)
    , m_controller(controller)
    , m_slotIndex(slotIndex)
    , m_sector(std::move(sector))
    , m_color(color)
    , m_onTap(std::move(onTap))
{
    // Each card gets its own name, for example "slotCard3" for slot 3.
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
    texts->addStretch(1);
    texts->addWidget(m_caption);
    texts->addWidget(m_title);
    texts->addStretch(1);

    // Any controller change refreshes the card, including the writes it makes itself on a drop or
    // right click.
    connect(&m_controller, &AtelierController::changed, this, &DesktopSlotCard::refresh);
    connect(&UiScale::instance(), &UiScale::changed, this, &DesktopSlotCard::applyScale);
    // `applyScale` also calls `refresh`, which fills in the labels the first time.
    applyScale();
}

bool DesktopSlotCard::isFilled() const
{
    const auto& studioSlots = m_controller.studioSlots();
    // An index outside the slot list counts as empty rather than being used to index.
    return m_slotIndex >= 0 && m_slotIndex < int(studioSlots.size()) && studioSlots[m_slotIndex].has_value();
}

QString DesktopSlotCard::titleText() const
{
    return isFilled() ? m_title->text() : m_caption->text();
}

int DesktopSlotCard::iconBlockWidth() const
{
    return scaled(26);
}

int DesktopSlotCard::checkWidth() const
{
    return scaled(22);
}

void DesktopSlotCard::applyScale()
{
    setMinimumHeight(scaled(44));
    studio::setPixelFont(m_caption, 10, true);
    refresh();
}

void DesktopSlotCard::refresh()
{
    const bool filled = isFilled();
    if (filled) {
        const Json& record = *m_controller.studioSlots()[m_slotIndex];
        m_caption->hide();
        // A filled card hides the caption and shows the record's "l" text, or "名称未設定" when there
        // is none.
        m_title->setText(atelier::textOf(record, {"l"}, QStringLiteral("名称未設定")));
        studio::setPixelFont(m_title, 13, true);
        studio::setTextColor(m_title, palette().color(QPalette::WindowText));
    } else {
        m_caption->setText(m_sector.l);
        m_caption->show();
        studio::setTextColor(m_caption, kGrey);
        m_title->setText(QStringLiteral("Empty"));
        studio::setPixelFont(m_title, 11);
        studio::setTextColor(m_title, QColor(0xFFBDBDBD));
    }
    // The left margin keeps text clear of the icon block. The right margin reserves room for the
    // check mark only when the card is filled. At scale 1, a filled card has margins of 34 on the
    // left and 28 on the right; an empty one has 6 on the right.
    layout()->setContentsMargins(iconBlockWidth() + scaled(8), scaled(4), (filled ? checkWidth() : 0) + scaled(6),
                                 scaled(4));
    update();
}

void DesktopSlotCard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // Restyled after the theme has been applied everywhere: changing style sheets while the
    // application re-polishes its widgets is not safe.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
}

void DesktopSlotCard::paintEvent(QPaintEvent*)
{
    const bool filled = isFilled();
    const double border = scaled(1.5);
    // The border doubles in width while a drag hovers.
    const double width = isDragOver() ? 2 * border : border;
    QColor background = filled ? Tone::withAlpha(m_color, 0.15) : Tone::withAlpha(kGrey, 0.05);
    QColor stroke = filled ? m_color : Tone::withAlpha(kGrey, 0.30);
    if (isDragOver()) {
        // While a drag hovers, even an empty card takes its sector colour, at 5% for the
        // background.
        background = Tone::withAlpha(m_color, filled ? 0.15 : 0.05);
        stroke = m_color;
    }
    const QColor block = filled ? m_color : Tone::withAlpha(kGrey, 0.20);
    const double radius = scaled(8);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is inset by half the pen width so the outline stroke is not clipped at the widget's
    // edge.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    p.fillPath(outline, background);

    // The icon block follows the card's rounded left edge.
    QPainterPath blockPath;
    blockPath.addRect(QRectF(box.left(), box.top(), iconBlockWidth(), box.height()));
    p.fillPath(outline.intersected(blockPath), block);
    p.setFont(Icons::font(scaled(16)));
    p.setPen(Qt::white);
    // The sector icon is a ligature, drawn as text in the icon font.
    p.drawText(QRectF(box.left(), box.top(), iconBlockWidth(), box.height()), Qt::AlignCenter, m_sector.icon);

    if (filled) {
        p.setFont(Icons::font(scaled(16)));
        p.setPen(m_color);
        p.drawText(QRectF(box.right() - checkWidth() - scaled(2), box.top(), checkWidth(), box.height()),
                   Qt::AlignCenter, QStringLiteral("check_circle"));
    }

    p.setPen(QPen(stroke, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

void DesktopSlotCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the card does nothing.
    if (!rect().contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton) {
        if (m_onTap)
            m_onTap();
    } else if (event->button() == Qt::RightButton) {
        // The cleared slot is shown once the controller's `changed` signal calls `refresh`.
        m_controller.updateStudioSlot(m_slotIndex, std::nullopt);
    }
}

bool DesktopSlotCard::accepts(const QMimeData* data) const
{
    return LumivoxMimeData::recordOf(data).has_value();
}

void DesktopSlotCard::dropped(const QMimeData* data)
{
    // `dropEvent` calls this only after `accepts` returned true, so the record is present.
    const auto record = LumivoxMimeData::recordOf(data);
    m_controller.updateStudioSlot(m_slotIndex, *record);
    Notice::show(this, QStringLiteral("セットしました"), 500);
}

// ---- StudioCopyButton ----

StudioCopyButton::StudioCopyButton(const QColor& color, std::function<void()> onPressed, bool large,
                                   const QString& caption, const QString& icon, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
    , m_large(large)
    , m_caption(large && !caption.isEmpty() ? caption : QStringLiteral("COPY"))
    , m_icon(large && !icon.isEmpty() ? icon : QStringLiteral("content_copy"))
{
    setCursor(Qt::PointingHandCursor);
    // Only the large form carries text; the small form paints just its icon.
    setText(m_large ? m_caption : QString());
    if (m_large) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Only the large form casts a shadow; its blur and offset are set in `applyScale`.
        m_shadow = new QGraphicsDropShadowEffect(this);
        m_shadow->setColor(Tone::withAlpha(m_color, 0.4));
        setGraphicsEffect(m_shadow);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setToolTip(QStringLiteral("クリップボードにコピー"));
    }
    if (onPressed)
        connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
    connect(&UiScale::instance(), &UiScale::changed, this, &StudioCopyButton::applyScale);
    applyScale();
}

void StudioCopyButton::applyScale()
{
    if (m_shadow) {
        m_shadow->setBlurRadius(scaled(10));
        m_shadow->setOffset(0, scaled(3));
    }
    // `updateGeometry` makes layouts ask for the new scaled size hint.
    updateGeometry();
    update();
}

QSize StudioCopyButton::sizeHint() const
{
    return m_large ? QSize(scaled(56), scaled(72)) : QSize(scaled(32), scaled(32));
}

void StudioCopyButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = scaled(m_large ? 12 : 8);
    QColor fill = m_large ? m_color : Tone::withAlpha(m_color, 0.10);
    // While pressed, the fill is darkened with `darker(115)`.
    if (isDown())
        fill = fill.darker(115);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), radius, radius);

    if (!m_large) {
        p.setFont(Icons::font(scaled(18)));
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignCenter, m_icon);
        return;
    }
    QFont captionFont = font();
    captionFont.setPixelSize(qMax(1, scaled(10)));
    captionFont.setBold(true);
    const QFontMetrics fm(captionFont);
    const int iconSize = scaled(24);
    const int gap = scaled(4);
    // Centres the icon, the gap and the caption as one block. For a height of 72, an icon of 24, a
    // gap of 4 and a font height of 13, the top is 15.
    const int top = (height() - iconSize - gap - fm.height()) / 2;
    p.setPen(Qt::white);
    p.setFont(Icons::font(iconSize));
    p.drawText(QRect(0, top, width(), iconSize), Qt::AlignCenter, m_icon);
    p.setFont(captionFont);
    p.drawText(QRect(0, top + iconSize + gap, width(), fm.height()), Qt::AlignCenter,
               fm.elidedText(m_caption, Qt::ElideRight, width() - scaled(4)));
}
