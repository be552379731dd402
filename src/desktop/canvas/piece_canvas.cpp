/*
 * Lays out one lane of prompt pieces as wrapping rows framed by a start zone and an end zone,
 * paints them, and turns mouse, drag-and-drop, wheel and keyboard input into PuzzleController
 * calls. refresh copies the lane from the controller and layoutFor turns it into m_cells,
 * m_startZone and m_endZone, which paintEvent, hitTest and the input handlers all read, so these
 * rects match the lane only after refresh, a resize or an animation tick. While something is
 * dragged over the canvas, updateHover opens an animated gap after the hovered piece and widens
 * the end zone, and a 16 ms timer drives tick, which lays out again until every Animated value has
 * settled. The keyboard focus is kept by piece id, with m_focusIndex remembering its place so the
 * ring can pass to the piece that takes that place when the focused one leaves.
 */
#include "desktop/canvas/piece_canvas.h"

#include "core/controllers/puzzle_controller.h"
#include "desktop/canvas/desktop_piece.h"
#include "desktop/dialogs/copy_notice.h"
#include "desktop/dialogs/notice.h"
#include "desktop/widgets/drag_payload.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Duration of every Animated transition; value() and running() both measure against it.
constexpr int kAnimationMs = 250;
// Extra width, before uiScale, that opens beside the cell of the piece being hovered during a
// drag.
constexpr double kGap = 100;

// Maps elapsed fraction t in [0,1] to progress; at t = 0.5, u = 0.5 and the result is 1 - 0.125 =
// 0.875, so seven eighths of the move is done at half the time.
double easeOut(double t)
{
    // Decelerating cubic: fast start, gentle landing.
    const double u = 1 - t;
    return 1 - u * u * u;
}

} // namespace

// A clock that was never started yields the target at once, so a field assigned directly (as the
// constructor does for m_endWidth) takes effect without animating.
double PieceCanvas::Animated::value() const
{
    if (!clock.isValid())
        return to;
    // Clamping t to 1 holds the value at `to` once 250 ms have passed; for 60 to 120 at 125 ms, t
    // = 0.5 and the value is 60 + 60 * 0.875 = 112.5.
    const double t = qMin(1.0, clock.elapsed() / double(kAnimationMs));
    return from + (to - from) * easeOut(t);
}

// tick stops the timer once this is false for the end zone and every gap.
bool PieceCanvas::Animated::running() const
{
    return clock.isValid() && clock.elapsed() < kAnimationMs;
}

void PieceCanvas::Animated::animateTo(double target)
{
    // Repeated drag moves with the same target must not restart the clock, or the value would
    // never arrive.
    if (target == to)
        return;
    // Starting from the current value lets a retarget mid-animation turn around smoothly instead
    // of jumping back.
    from = value();
    to = target;
    clock.start();
}

PieceCanvas::PieceCanvas(PuzzleController& controller, bool negative, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_negative(negative)
    , m_lane(controller.lane(negative))
{
    setObjectName(negative ? QStringLiteral("negativeCanvas") : QStringLiteral("pieceCanvas"));
    setAcceptDrops(true);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);

    // Resting end-zone width before uiScale; updateHover moves it between 60 and 120.
    m_endWidth.to = 60;
    m_animation.setInterval(16);
    connect(&m_animation, &QTimer::timeout, this, &PieceCanvas::tick);
    // A scale change reruns refresh so the layout uses the new uiScale.
    connect(&UiScale::instance(), &UiScale::changed, this, &PieceCanvas::refresh);
}

void PieceCanvas::refresh()
{
    m_lane = m_controller.lane(m_negative);
    // Pieces that left the canvas take their gaps with them.
    if (m_gaps.size() > 0) {
        // Drops gaps of pieces that are neither the current gap target nor still closing, so a
        // closing gap stays until its animation ends.
        for (auto it = m_gaps.begin(); it != m_gaps.end();) {
            if (it.key() != m_gapTarget && !it->running())
                it = m_gaps.erase(it);
            else
                ++it;
        }
    }
    // The focus ring stays on its piece, or on the one now at its place when it left.
    const QList<PiecePtr>& pieces = m_lane;
    // When the focused piece has left the lane, the focus passes to the piece now at its old
    // index, clamped to the last one; with five pieces, focus at index 4 and that piece removed,
    // it lands on the new index 3. An empty lane clears the focus.
    if (!m_focusId.isEmpty() && focusIndex() < 0)
        m_focusId = pieces.isEmpty() ? QString() : pieces[qMin(m_focusIndex, int(pieces.size()) - 1)]->id;
    m_focusIndex = focusIndex();
    layoutFor(width(), true);
    update();
}

double PieceCanvas::gapOf(const QString& id) const
{
    auto it = m_gaps.constFind(id);
    return it == m_gaps.constEnd() ? 0 : it->value();
}

// Flow layout of start zone, cells and end zone for the given width; returns the content height,
// and only when `apply` is set does it store the rects and minimum height.
int PieceCanvas::layoutFor(int width, bool apply)
{
    const double s = uiScale();
    const double pad = 12 * s, spacing = 12 * s, runSpacing = 16 * s;
    const double pieceW = PieceTheme::getWidth(), pieceH = PieceTheme::getHeight();
    // Keeps the right edge at least one pixel past the left padding, so a tiny or zero width still
    // lays out one item per row.
    const double right = qMax<double>(width, pad * 2 + 1) - pad;

    double x = pad, y = pad, rowHeight = 0;
    auto place = [&](double w, double h) {
        // A row wraps only when it already holds something, so an item wider than the row is
        // placed alone rather than leaving an empty row; the 0.01 absorbs rounding.
        if (x > pad && x + w > right + 0.01) {
            x = pad;
            y += rowHeight + runSpacing;
            rowHeight = 0;
        }
        const QRectF r(x, y, w, h);
        x += w + spacing;
        rowHeight = qMax(rowHeight, h);
        return r;
    };

    const QRectF start = place(20 * s, 60 * s);
    QList<QRectF> cells;
    const QList<PiecePtr>& pieces = m_lane;
    if (apply)
        cells.reserve(pieces.size());
    for (const PiecePtr& p : pieces) {
        // A cell is the piece width plus its animated gap, so the gap opens to the right of the
        // piece and pushes the following cells along.
        const QRectF r = place(pieceW + gapOf(p->id) * s, pieceH);
        if (apply)
            cells.append(r);
    }
    const QRectF end = place(m_endWidth.value() * s, 60 * s);
    // Rounds the bottom of the last row plus padding to the nearest pixel.
    const int height = int(y + rowHeight + pad + 0.5);
    if (apply) {
        m_startZone = start;
        m_cells = std::move(cells);
        m_endZone = end;
        // Geometry is touched only when the height really changes, since tick calls this every
        // frame.
        if (height != m_contentHeight) {
            m_contentHeight = height;
            setMinimumHeight(height);
            updateGeometry();
        }
    }
    return height;
}

int PieceCanvas::heightForWidth(int width) const
{
    // With `apply` false layoutFor writes no member, so this only measures.
    return const_cast<PieceCanvas*>(this)->layoutFor(width, false);
}

QSize PieceCanvas::sizeHint() const
{
    return QSize(scaled(400), qMax(m_contentHeight, scaled(100)));
}

QRectF PieceCanvas::pieceRect(int index) const
{
    // An out-of-range index gives an empty rect, which contains no point, so callers' contains
    // checks fail for it.
    if (index < 0 || index >= m_cells.size())
        return {};
    const QRectF& cell = m_cells[index];
    // The piece sits at the cell's top-left; the rest of the cell is its gap.
    return QRectF(cell.topLeft(), QSizeF(PieceTheme::getWidth(), PieceTheme::getHeight()));
}

void PieceCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutFor(width(), true);
}

void PieceCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Faint blue wash while a drag is over the canvas.
    if (m_dragOver)
        p.fillRect(rect(), QColor(33, 150, 243, 13));

    const QList<PiecePtr>& pieces = m_lane;
    const QSet<QString>& selected = m_controller.selectedIds();
    const QSet<QString>& dragging = m_controller.draggingIds();
    const QRectF exposed = event->rect();
    // The lane can be longer or shorter than m_cells until the next layoutFor, so only indexes
    // present in both are drawn.
    const int count = int(qMin<qsizetype>(pieces.size(), m_cells.size()));
    for (int i = 0; i < count; ++i) {
        const QRectF box = pieceRect(i);
        // Skips pieces whose box, grown by 8 px, misses the repaint region.
        if (!box.intersects(exposed.adjusted(-8, -8, 8, 8)))
            continue;
        const PromptPiece& piece = *pieces[i];
        // The piece this canvas is dragging stays as a faint ghost at 0.1 opacity, while other
        // pieces the controller marks as dragging are not drawn at all.
        if (piece.id == m_draggedId)
            DesktopPiece::paint(p, box, piece, false, 0.1);
        else if (!dragging.contains(piece.id))
            DesktopPiece::paint(p, box, piece, selected.contains(piece.id), 1.0);
    }

    // The ring is drawn only while the canvas has keyboard focus.
    const int focused = hasFocus() ? focusIndex() : -1;
    if (focused >= 0 && focused < m_cells.size()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(argb(currentTheme().highlight()), 2 * uiScale(), Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(pieceRect(focused).adjusted(-4, -4, 4, 4), 6 * uiScale(), 6 * uiScale());
        p.restore();
    }
    if (m_insertBefore >= 0 && m_insertBefore < m_cells.size()) {
        // Where a new piece will land: a bar just before the piece under the pointer.
        const QRectF box = pieceRect(m_insertBefore);
        const double bar = 4 * uiScale();
        // The bar is centred 6 scaled pixels left of the piece, halfway across the 12-pixel
        // spacing.
        p.fillRect(QRectF(box.left() - 6 * uiScale() - bar / 2, box.top(), bar, box.height()),
                   argb(currentTheme().highlight()));
    }

    // An empty negative lane shows a grey hint text in place of pieces.
    if (m_negative && pieces.isEmpty()) {
        p.setPen(Tone::grey());
        QFont f = font();
        f.setPixelSize(textPx(12));
        p.setFont(f);
        p.drawText(rect().adjusted(scaled(40), 0, -scaled(80), 0), Qt::AlignCenter | Qt::TextWordWrap,
                   QStringLiteral("ここへドラッグしたピースはネガティブプロンプトになります"));
    }

    const double w = m_endWidth.value();
    // Drawn only once the end zone has widened past its resting 60.
    if (w > 60.5 && m_endZone.intersects(exposed)) {
        // The widened end zone shows where the piece will land.
        QColor tint = argb(currentTheme().highlight());
        p.setRenderHint(QPainter::Antialiasing);
        // t runs from 0 at width 60 to 1 at 120; at 90 it is 0.5, giving fill alpha 0.075 and
        // border alpha 0.3.
        const double t = (w - 60) / 60;
        tint.setAlphaF(0.15 * t);
        QColor border = argb(currentTheme().highlight());
        border.setAlphaF(0.6 * t);
        p.setPen(QPen(border, 2 * uiScale()));
        p.setBrush(tint);
        const QRectF frame = m_endZone.adjusted(2, 2, -2, -2);
        p.drawRoundedRect(frame, 12 * uiScale(), 12 * uiScale());
        p.setFont(Icons::font(scaled(28)));
        p.setPen(border);
        p.drawText(frame, Qt::AlignCenter, QStringLiteral("add"));
    }
}

PieceCanvas::Hit PieceCanvas::hitTest(const QPointF& pos) const
{
    // More cells than pieces means the layout is behind a lane that shrank, so no hit is reported
    // rather than an index past the lane.
    if (m_cells.size() > m_lane.size())
        return {};
    // The start and end zones are tested before the cells.
    if (m_startZone.contains(pos))
        return {Zone::start, -1};
    if (m_endZone.contains(pos))
        return {Zone::end, -1};
    // Cells share one height and sit in reading order, so their bottoms never decrease.
    auto it = std::lower_bound(m_cells.begin(), m_cells.end(), pos,
                               [](const QRectF& r, const QPointF& p) { return r.bottom() < p.y(); });
    // Walks forward from the first cell reaching down to the pointer while cells start at or above
    // it, which covers the pointer's row. The hit counts a cell's gap too; callers that need the
    // piece itself check pieceRect.
    for (; it != m_cells.end() && it->top() <= pos.y(); ++it)
        if (it->contains(pos))
            return {Zone::cell, int(it - m_cells.begin())};
    return {};
}

void PieceCanvas::mousePressEvent(QMouseEvent* event)
{
    const Hit hit = hitTest(event->position());
    // A press on a gap, or outside any cell, arms nothing.
    m_pressIndex = hit.zone == Zone::cell && pieceRect(hit.index).contains(event->position()) ? hit.index : -1;
    m_pressPos = event->position().toPoint();
    if (m_pressIndex >= 0) {
        // Clicking a piece moves the focus to it and drops any shift-selection anchor.
        m_focusId = m_lane[m_pressIndex]->id;
        m_focusIndex = m_pressIndex;
        m_anchorId.clear();
        update();
    }
    QWidget::mousePressEvent(event);
}

void PieceCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Only a left-button drag that began on a piece can start a drag.
    if (m_pressIndex < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    // Below the platform drag distance the gesture is still a click.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int index = m_pressIndex;
    // Cleared before dragging so the release that ends the drag is not also taken as a click.
    m_pressIndex = -1;
    // Locked pieces do not drag; the bound check covers a lane that shrank since the press.
    if (index < m_lane.size() && !m_lane[index]->isLocked)
        startDrag(index);
}

void PieceCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = m_pressIndex;
    m_pressIndex = -1;
    // The release must land on the same piece that was pressed, or the click is dropped.
    if (index < 0 || index >= m_lane.size() || !pieceRect(index).contains(event->position()))
        return;
    const PiecePtr piece = m_lane[index];
    // Right click toggles the lock; left click deletes when it hits the delete mark of a selected
    // piece and otherwise toggles selection.
    if (event->button() == Qt::RightButton) {
        m_controller.toggleLock(piece);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool selected = m_controller.selectedIds().contains(piece->id);
    const QRectF box = pieceRect(index);
    // The delete mark comes from DesktopPiece::layout in piece-local coordinates and is moved to
    // the box's position on the canvas.
    const QRectF mark = DesktopPiece::layout(*piece, selected, box.size()).deleteMark.translated(box.topLeft());
    // Two pixels of slack make the small mark easier to hit. deleteTag takes the index in the
    // controller's full piece list, not in this lane.
    if (selected && mark.adjusted(-2, -2, 2, 2).contains(event->position()))
        m_controller.deleteTag(int(m_controller.pieces().indexOf(piece)));
    else
        m_controller.toggleSelection(piece->id);
}

void PieceCanvas::startDrag(int index)
{
    const PiecePtr piece = m_lane[index];
    const QString id = piece->id;
    // Watches for the canvas being destroyed while the drag runs its own event loop.
    const QPointer<PieceCanvas> self(this);

    // Under the pointer: the selected look at 0.8, enlarged by 5 %.
    const double grow = 1.05;
    const QSizeF size(PieceTheme::getWidth() * grow, PieceTheme::getHeight() * grow);
    const int margin = scaled(6);
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels and tagged with the ratio, so the painter below works
    // in logical units and the image stays sharp.
    QPixmap image((size.toSize() + QSize(2 * margin, 2 * margin)) * dpr);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.translate(margin, margin);
        p.scale(grow, grow);
        DesktopPiece::paint(p, QRectF(QPointF(0, 0), QSizeF(PieceTheme::getWidth(), PieceTheme::getHeight())), *piece,
                            true, 0.8);
    }

    // Marking the piece as dragged makes paintEvent ghost it here and lets the controller report
    // it in draggingIds.
    m_draggedId = id;
    m_controller.setDragging(id, true);
    auto* drag = new QDrag(this);
    drag->setMimeData(LumivoxMimeData::forPieceId(id));
    drag->setPixmap(image);
    // The margin added around the image is added to the hot spot so the pointer keeps its place on
    // the piece.
    drag->setHotSpot(lvPointerDragAnchorStrategy() + QPoint(margin, margin));
    // exec blocks until the drop or cancel, and the drop may already have changed the lanes.
    drag->exec(Qt::MoveAction);
    // If the canvas was deleted meanwhile, no member may be touched.
    if (!self)
        return;
    m_draggedId.clear();
    m_controller.setDragging(id, false);
}

void PieceCanvas::updateHover(const QString& draggedId, bool newPiece, const QPointF& pos)
{
    const Hit hit = hitTest(pos);
    QString target;
    if (hit.zone == Zone::cell && !draggedId.isEmpty()) {
        // hitTest only reports cells that have a piece, and hovering a piece over its own cell
        // opens no gap.
        const QString id = m_lane.value(hit.index)->id;
        if (id != draggedId)
            target = id;
    }
    // Only a new piece gets an insertion bar: before the hovered piece, at 0 on the start zone, or
    // -1 meaning the end.
    const int insertBefore = !newPiece ? -1 : hit.zone == Zone::cell ? hit.index : hit.zone == Zone::start ? 0 : -1;
    if (insertBefore != m_insertBefore) {
        m_insertBefore = insertBefore;
        update();
    }
    // The end zone widens for either an existing piece or a new one.
    const bool endHover = hit.zone == Zone::end && (!draggedId.isEmpty() || newPiece);
    if (target != m_gapTarget) {
        // The old target's gap closes and the new one opens; both entries stay in m_gaps until
        // refresh prunes them.
        if (!m_gapTarget.isEmpty())
            m_gaps[m_gapTarget].animateTo(0);
        if (!target.isEmpty())
            m_gaps[target].animateTo(kGap);
        m_gapTarget = target;
    }
    if (endHover != m_endHover) {
        m_endHover = endHover;
        m_endWidth.animateTo(endHover ? 120 : 60);
    }
    // Every hover change starts the timer; tick stops it once all animations have settled.
    if (!m_animation.isActive())
        m_animation.start();
}

void PieceCanvas::clearHover()
{
    // (-1, -1) lies outside every zone, since layout starts at a positive padding, so this clears
    // the target, the bar and the end hover.
    updateHover(QString(), false, QPointF(-1, -1));
    m_dragOver = false;
    update();
}

void PieceCanvas::tick()
{
    // Computed before laying out so the frame after the last animation ends still draws the final
    // values.
    bool running = m_endWidth.running();
    for (const Animated& a : std::as_const(m_gaps))
        running = running || a.running();
    layoutFor(width(), true);
    update();
    if (!running)
        m_animation.stop();
}

void PieceCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    m_dragOver = true;
    // Every drag is accepted; a piece identifier means an existing piece, the Mime::piece format a
    // new one.
    event->acceptProposedAction();
    const QMimeData* data = event->mimeData();
    updateHover(LumivoxMimeData::pieceIdOf(data).value_or(QString()), data->hasFormat(Mime::piece), event->position());
    update();
}

void PieceCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
    const QMimeData* data = event->mimeData();
    updateHover(LumivoxMimeData::pieceIdOf(data).value_or(QString()), data->hasFormat(Mime::piece), event->position());
}

void PieceCanvas::dragLeaveEvent(QDragLeaveEvent* event)
{
    clearHover();
    QWidget::dragLeaveEvent(event);
}

void PieceCanvas::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const Hit hit = hitTest(event->position());
    const std::optional<QString> id = LumivoxMimeData::pieceIdOf(data);
    // The target id is read before clearHover resets the hover state.
    const QString target = hit.zone == Zone::cell ? m_lane.value(hit.index)->id : QString();
    clearHover();
    event->acceptProposedAction();
    if (id) {
        // Whether the dragged piece, with the selection it carries, already lives in this lane
        // decides between a lane change and a reorder.
        if (!carriedWithinLane(*id)) {
            // From the other lane: the pieces change lanes, landing where they were dropped.
            using Place = PuzzleController::LanePlace;
            if (hit.zone == Zone::start)
                m_controller.moveToLane(*id, m_negative, Place::start);
            else if (hit.zone == Zone::cell && target != *id)
                m_controller.moveToLane(*id, m_negative, Place::after, target);
            else
                m_controller.moveToLane(*id, m_negative, Place::end);
            return;
        }
        // Within the lane, the start zone moves the group to the front, the end zone to the end,
        // and a cell places it after that cell's piece.
        if (hit.zone == Zone::start)
            m_controller.handleMultiReorderAtZero(*id);
        else if (hit.zone == Zone::end)
            m_controller.moveToEnd(*id);
        else if (hit.zone == Zone::cell && target != *id)
            m_controller.handleMultiReorder(target, *id);
        // An identifier dropped between cells changes nothing.
        return;
    }
    // A new piece lands where it was dropped: before the piece under the pointer, in front on the
    // start zone, at the end on the end zone or on empty space. Negative material always goes to
    // the negative lane, and whatever is dropped there is negative.
    if (PiecePtr piece = LumivoxMimeData::pieceOf(data)) {
        // A negative piece dropped on the positive lane goes to the end of the negative lane; on
        // the negative lane any new piece is added as negative.
        const bool negative = m_negative || piece->isNegative;
        if (negative != m_negative)
            m_controller.addTag(piece, std::nullopt, negative);
        else if (hit.zone == Zone::start)
            m_controller.addTag(piece, 0, negative);
        else if (hit.zone == Zone::cell)
            m_controller.addTag(piece, hit.index, negative);
        else
            m_controller.addTag(piece, std::nullopt, negative);
    }
}

bool PieceCanvas::event(QEvent* event)
{
    // Handled here so that hovering empty canvas hides any tooltip instead of the base class
    // handling the event.
    if (event->type() == QEvent::ToolTip) {
        // A piece tells its name and spell; the canvas around the pieces says nothing.
        auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = hitTest(help->pos());
        if (hit.zone == Zone::cell && pieceRect(hit.index).contains(help->pos())) {
            const PromptPiece& piece = *m_lane[hit.index];
            QToolTip::showText(help->globalPos(), piece.name + QLatin1Char('\n') + piece.spell, this,
                               pieceRect(hit.index).toAlignedRect());
        } else {
            QToolTip::hideText();
        }
        // ToolTip events are always consumed.
        return true;
    }
    return QWidget::event(event);
}

bool PieceCanvas::carriedWithinLane(const QString& id) const
{
    const QSet<QString>& selected = m_controller.selectedIds();
    // Returns false if the dragged piece, or, when it is selected, any selected piece, is in the
    // other lane; with A selected in this lane and B selected in the other, dragging A is a lane
    // change.
    for (const PiecePtr& p : m_controller.pieces())
        if ((p->id == id || (selected.contains(id) && selected.contains(p->id))) && p->isNegative != m_negative)
            return false;
    return true;
}

void PieceCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    const Hit hit = hitTest(event->position());
    // Clearing the press keeps the release after the double-click from toggling the selection
    // again.
    m_pressIndex = -1;
    if (event->button() == Qt::LeftButton && hit.zone == Zone::cell && pieceRect(hit.index).contains(event->position()))
        emit editRequested(m_lane[hit.index]->id);
}

QSet<QString> PieceCanvas::weightTargets() const
{
    QSet<QString> ids;
    const QSet<QString>& selected = m_controller.selectedIds();
    // Only selected pieces of this lane count; selected pieces in the other lane are left alone.
    for (const PiecePtr& p : m_lane)
        if (selected.contains(p->id))
            ids.insert(p->id);
    // The focus is a fallback only when it still points at a piece in this lane.
    if (ids.isEmpty() && !m_focusId.isEmpty() && focusIndex() >= 0)
        ids.insert(m_focusId);
    return ids;
}

void PieceCanvas::wheelEvent(QWheelEvent* event)
{
    // Without Ctrl the wheel passes on, so the surrounding scroll area scrolls.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    event->accept();
    // A standard notch is 120; 240 gives two notches and a weight step of 0.2, while partial
    // deltas under 120 give zero and are ignored.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0)
        return;
    // The piece under the pointer, with the rest of the selection when it is selected.
    const Hit hit = hitTest(event->position());
    QSet<QString> ids;
    if (hit.zone == Zone::cell && pieceRect(hit.index).contains(event->position())) {
        const QString id = m_lane[hit.index]->id;
        // A selected piece under the pointer carries the whole selection; an unselected one
        // changes alone.
        ids = m_controller.selectedIds().contains(id) ? weightTargets() : QSet<QString>{id};
    } else {
        ids = weightTargets();
    }
    m_controller.stepWeight(ids, notches * kWeightStep);
}

// ---- keyboard ----

int PieceCanvas::focusIndex() const
{
    // Focus is kept by id, so its index is found again by a linear search after every lane change.
    if (m_focusId.isEmpty())
        return -1;
    const QList<PiecePtr>& pieces = m_lane;
    for (int i = 0; i < pieces.size(); ++i)
        if (pieces[i]->id == m_focusId)
            return i;
    return -1;
}

void PieceCanvas::setFocusedId(const QString& id)
{
    m_focusId = id;
    m_focusIndex = focusIndex();
    update();
}

void PieceCanvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Entering the canvas with no valid focus puts the ring on the first piece.
    if (focusIndex() < 0 && !m_lane.isEmpty())
        setFocusedId(m_lane.first()->id);
    update();
}

void PieceCanvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PieceCanvas::moveFocus(int index, bool extend)
{
    const QList<PiecePtr>& pieces = m_lane;
    if (pieces.isEmpty())
        return;
    // Clamped, so Left on the first piece or Right on the last stays put.
    index = std::clamp(index, 0, int(pieces.size()) - 1);
    const int from = focusIndex();
    if (extend) {
        // The anchor is fixed at the first shift move, at the current focus or at the target when
        // nothing was focused.
        if (m_anchorId.isEmpty())
            m_anchorId = from >= 0 ? m_focusId : pieces[index]->id;
        int anchor = -1;
        for (int i = 0; i < pieces.size(); ++i)
            if (pieces[i]->id == m_anchorId)
                anchor = i;
        // If the anchor piece has left the lane, the range starts at the target.
        if (anchor < 0)
            anchor = index;
        QSet<QString> range;
        // The range is inclusive in lane order; anchor 2 and target 5 select pieces 2 to 5 and
        // replace the previous selection.
        for (int i = qMin(anchor, index); i <= qMax(anchor, index); ++i)
            range.insert(pieces[i]->id);
        m_focusId = pieces[index]->id;
        m_focusIndex = index;
        m_controller.setSelection(range);
    } else {
        m_anchorId.clear();
        m_focusId = pieces[index]->id;
        m_focusIndex = index;
    }
    // Keep the ring in sight inside the scrolling canvas.
    if (auto* scroll = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr)) {
        const QRect box = pieceRect(index).toAlignedRect();
        scroll->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + 8, box.height() / 2 + 8);
    }
    update();
}

void PieceCanvas::moveSelection(int step, bool toEnd)
{
    const QList<PiecePtr>& pieces = m_lane;
    // A copy, since reordering drops the controller's selection and it is restored below.
    const QSet<QString> selected = m_controller.selectedIds();
    QList<PiecePtr> group;
    for (const PiecePtr& p : pieces)
        if (selected.isEmpty() ? p->id == m_focusId : selected.contains(p->id))
            group.append(p);
    // As with the mouse, the group is carried by one of its unlocked pieces.
    const auto carrier = std::find_if(group.begin(), group.end(), [](const PiecePtr& p) { return !p->isLocked; });
    // A group of only locked pieces does not move.
    if (carrier == group.end())
        return;
    const QString id = (*carrier)->id;
    auto inGroup = [&](int i) { return group.contains(pieces[i]); };
    if (toEnd) {
        if (step < 0)
            m_controller.handleMultiReorderAtZero(id);
        else
            m_controller.moveToEnd(id);
    } else if (step < 0) {
        // Before the nearest other piece in front of the group: after the one before that.
        int before = int(pieces.indexOf(group.first())) - 1;
        while (before >= 0 && inGroup(before))
            --before;
        if (before < 0)
            return;
        int target = before - 1;
        while (target >= 0 && inGroup(target))
            --target;
        if (target < 0)
            m_controller.handleMultiReorderAtZero(id);
        else
            m_controller.handleMultiReorder(pieces[target]->id, id);
    } else {
        // For A B C D with group {B}: the first piece after the group is C, so B lands after it
        // giving A C B D; a group already at the end does not move.
        int after = int(pieces.indexOf(group.last())) + 1;
        while (after < pieces.size() && inGroup(after))
            ++after;
        if (after >= pieces.size())
            return;
        m_controller.handleMultiReorder(pieces[after]->id, id);
    }
    // Reordering drops the selection; the keyboard keeps it so that the move can repeat.
    m_controller.setSelection(selected);
    // The focused piece keeps its id, so only its index is looked up again.
    m_focusIndex = focusIndex();
    update();
}

void PieceCanvas::copySelection()
{
    const QList<PiecePtr>& pieces = m_lane;
    // An empty lane only shows a notice.
    if (pieces.isEmpty()) {
        Notice::show(this, QStringLiteral("キャンバスが空です"));
        return;
    }
    const QSet<QString>& selected = m_controller.selectedIds();
    if (selected.isEmpty()) {
        // With no selection the whole prompt of this lane is copied.
        copyWithNotice(this, m_negative ? m_controller.negativePrompt() : m_controller.generatedPrompt());
        return;
    }
    QStringList spells;
    // Spells of selected pieces in this lane are joined in canvas order with a comma and space.
    for (const PiecePtr& p : pieces)
        if (selected.contains(p->id))
            spells.append(p->spell);
    copyWithNotice(this, spells.join(QStringLiteral(", ")));
}

void PieceCanvas::deleteSelection()
{
    if (!m_controller.selectedIds().isEmpty()) {
        // The controller's batch delete returns the notice to show.
        Notice::show(this, m_controller._handleBatchDelete());
        return;
    }
    // Nothing selected: the focused piece, unless it is locked.
    const int at = focusIndex();
    if (at < 0)
        return;
    if (m_lane[at]->isLocked) {
        Notice::show(this, QStringLiteral("ロックされたピースは消去できません"));
        return;
    }
    // deleteTag takes the index in the controller's full piece list, not in this lane.
    m_controller.deleteTag(int(m_controller.pieces().indexOf(m_lane[at])));
}

void PieceCanvas::toggleLockByKey()
{
    if (!m_controller.selectedIds().isEmpty()) {
        const QString notice = m_controller._handleBatchLock();
        // The batch lock notice is shown only when it is non-empty.
        if (!notice.isEmpty())
            Notice::show(this, notice);
        return;
    }
    const int at = focusIndex();
    if (at >= 0)
        m_controller.toggleLock(m_lane[at]);
}

void PieceCanvas::keyPressEvent(QKeyEvent* event)
{
    // Copy and select-all are checked before the modifier handling below.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_controller.selectAll();
        return;
    }
    // The keypad flag is removed so keypad arrows and plus or minus act like the main keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int at = focusIndex();
    const int last = int(m_lane.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        if (ctrl)
            moveSelection(step, false);
        else
            moveFocus(at < 0 ? (step > 0 ? 0 : last) : at + step, shift);
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        if (ctrl)
            moveSelection(home ? -1 : 1, true);
        else
            moveFocus(home ? 0 : last, shift);
        return;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (at >= 0)
            m_controller.toggleSelection(m_focusId);
        return;
    case Qt::Key_Escape:
        m_anchorId.clear();
        // With nothing selected, Escape is ignored so it reaches the parent widget.
        if (m_controller.selectedIds().isEmpty()) {
            event->ignore();
            return;
        }
        m_controller.clearSelection();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteSelection();
        return;
    case Qt::Key_L:
        if (!ctrl) {
            toggleLockByKey();
            return;
        }
        // Ctrl+L falls through to the base class.
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        if (!ctrl) {
            // Plus and Equal raise the weight; Minus and Underscore lower it.
            const bool up = event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal;
            m_controller.stepWeight(weightTargets(), up ? kWeightStep : -kWeightStep);
            return;
        }
        break;
    case Qt::Key_F2:
        if (at >= 0)
            emit editRequested(m_focusId);
        return;
    default:
        break;
    }
    // Keys not handled above go to the base class.
    QWidget::keyPressEvent(event);
}
