/*
 * Helpers that the studio panels call while building and restyling their widgets: panel setup,
 * pixel fonts, text colours, dividers, the drag chip image, close buttons, stacking in narrow
 * windows and a deferred restyle after a theme change. Colour helpers write the same colour into
 * three palette roles. Helpers that must react later hand callbacks to `onLook` or `onNarrow` and
 * capture the widget they act on.
 */
#include "desktop/studio/studio_style.h"

#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/fit_scroll.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace studio {

QHBoxLayout* setUpPanel(QWidget* panel, const QString& name)
{
    panel->setObjectName(name);
    // Scroll areas show the panel behind them. Having a sheet of its own also makes the fonts set
    // on the panel's children survive a change of the application's sheet (a theme change).
    panel->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                        " QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The row is installed on the panel itself; callers add their columns to it.
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

void setPixelFont(QWidget* widget, double pixelSize, bool bold, bool italic)
{
    QFont f = widget->font();
    // The size goes through `textPx` rather than being set as given.
    f.setPixelSize(textPx(pixelSize));
    f.setBold(bold);
    f.setItalic(italic);
    widget->setFont(f);
}

namespace {

void applyTextColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

} // namespace

void setTextColor(QWidget* widget, const QColor& color)
{
    // The readable grey depends on the theme: a grey text follows theme changes, hidden or not.
    const bool grey = color == Tone::grey();
    // The flag records whether the latest colour is the grey, so the callback below only
    // re-applies grey while it still is; setting any other colour later turns the callback into a
    // no-op.
    widget->setProperty("lumivoxGreyText", grey);
    // The second flag makes sure a widget registers its grey callback only once, however often it
    // is set to grey.
    if (grey && !widget->property("lumivoxGreyFollows").toBool()) {
        widget->setProperty("lumivoxGreyFollows", true);
        onLook(widget, [widget] {
            if (widget->property("lumivoxGreyText").toBool())
                applyTextColor(widget, Tone::grey());
        });
    }
    // WindowText, Text and ButtonText are all set so labels, editable text and buttons all take
    // the colour.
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
    // A plain frame line is drawn in the foreground colour, so the divider tone is applied as a
    // text colour.
    onLook(line, [line] { setTextColor(line, Tone::divider()); });
    return line;
}

QPixmap chipPixmap(const QString& text, const QColor& background, const QColor& foreground)
{
    QFont f = QApplication::font();
    f.setPixelSize(textPx(12));
    f.setBold(true);
    const QFontMetrics fm(f);
    // Long labels are cut with an ellipsis so the chip never grows past a fixed scaled width.
    const QString shown = fm.elidedText(text, Qt::ElideRight, scaled(240));
    // The chip is the text plus padding on each side; e.g. a 60-pixel-wide text with a 16-pixel
    // line height and paddings of 12 and 6 gives 84 × 28.
    const QSize size(fm.horizontalAdvance(shown) + 2 * scaled(12), fm.height() + 2 * scaled(6));
    const qreal dpr = qApp->devicePixelRatio();
    // The backing pixmap is in device pixels while the painting stays in logical ones, so the chip
    // is sharp on high-density screens.
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    // A radius of half the height gives the chip round ends.
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), size.height() / 2.0, size.height() / 2.0);
    p.setFont(f);
    p.setPen(foreground);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, shown);
    return pm;
}

QToolButton* closeButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("外す"));
    return button;
}

// Safe to call again on a scale or colour change; it replaces the icon and the fixed size.
void styleCloseButton(QToolButton* button, const QColor& color, int iconPx, int side)
{
    button->setIcon(Icons::icon(QStringLiteral("close"), color, iconPx));
    button->setIconSize(QSize(iconPx, iconPx));
    button->setFixedSize(side, side);
}

void stackWhenNarrow(QWidget* panel, QBoxLayout* row, std::function<int()> wideWidth, std::function<void(bool)> apply)
{
    onNarrow(panel, std::move(wideWidth), [panel, row, apply = std::move(apply)](bool stacked) {
        row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        // Only frames sitting directly in `row` and shaped as lines are turned; anything nested is
        // left to `apply`.
        for (int i = 0; i < row->count(); ++i) {
            auto* line = qobject_cast<QFrame*>(row->itemAt(i)->widget());
            if (line && (line->frameShape() == QFrame::VLine || line->frameShape() == QFrame::HLine))
                line->setFrameShape(stacked ? QFrame::HLine : QFrame::VLine);
        }
        // The property is set before `apply`, so code run from `apply` already sees the new state.
        panel->setProperty("stacked", stacked);
        apply(stacked);
    });
}

void restyleAfterThemeChange(QWidget* widget, const QEvent* event, std::function<void()> restyle)
{
    // Queued so that `restyle` runs after the current event handling has finished; other event
    // types are ignored.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(widget, std::move(restyle), Qt::QueuedConnection);
}

} // namespace studio
