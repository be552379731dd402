#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QString>

#include <functional>

class QEvent;
class QToolButton;

// Small helpers shared by the studio panels.
namespace studio {

// A panel's own style sheet: scroll areas show the panel behind them. Having a sheet of its own also
// makes the fonts set on its children survive a change of the application's sheet (a theme change).
inline const QString panelStyleSheet = QStringLiteral(
    "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }");

void setPixelFont(QWidget* widget, double pixelSize, bool bold = false, bool italic = false);
void setTextColor(QWidget* widget, const QColor& color);
// A thin line in the theme's divider colour.
QFrame* divider(QWidget* parent, QFrame::Shape shape = QFrame::HLine);
// A rounded label chip, the image that follows the pointer while a record is dragged.
QPixmap chipPixmap(const QString& text, const QColor& background, const QColor& foreground);

// The small flat "close" button of a card or chip; `styleCloseButton` sizes and tints it (again on a
// scale or colour change).
QToolButton* closeButton(QWidget* parent);
void styleCloseButton(QToolButton* button, const QColor& color, int iconPx, int side);

// For a changeEvent: runs `restyle` once a new theme (which arrives as a palette change) has been
// applied everywhere; changing style sheets while the application re-polishes its widgets is not safe.
void restyleAfterThemeChange(QWidget* widget, const QEvent* event, std::function<void()> restyle);

} // namespace studio
