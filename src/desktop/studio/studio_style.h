#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QString>

#include <functional>

class QBoxLayout;
class QEvent;
class QHBoxLayout;
class QToolButton;

// Small helpers shared by the studio panels.
namespace studio {

// Names `panel`, gives it the studio panels' own style sheet and a row layout without margins or
// spacing, and returns that row.
QHBoxLayout* setUpPanel(QWidget* panel, const QString& name);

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

// Lays `row` out top to bottom while `panel` is shown narrower than `wideWidth()` (read anew on each
// resize), and side by side again once it is wider: the studio panels in a narrow window never
// scroll sideways. Dividers directly in `row` turn with it; `apply(stacked)` rearranges the rest.
// The panel carries the state in its "stacked" property, for the screen that sizes its area.
void stackWhenNarrow(QWidget* panel, QBoxLayout* row, std::function<int()> wideWidth, std::function<void(bool)> apply);

// For a changeEvent: runs `restyle` once a new theme (which arrives as a palette change) has been
// applied everywhere; changing style sheets while the application re-polishes its widgets is not safe.
void restyleAfterThemeChange(QWidget* widget, const QEvent* event, std::function<void()> restyle);

} // namespace studio
