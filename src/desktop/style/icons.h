#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QAbstractButton;
class QPainter;
class QRectF;
class QTabBar;

// Icons drawn from the bundled Material Icons font by ligature name ("palette", "lock", ...).
namespace Icons {

QString family();
QFont font(int pixelSize);
// Draws the icon centred in `rect` with the painter's pen, on the pixels that drawing its name in
// font(pixelSize) with Qt::AlignCenter would cover, without a font of that size of its own.
void draw(QPainter& painter, const QRectF& rect, const QString& name, int pixelSize);
QPixmap pixmap(const QString& name, const QColor& color, int pixelSize);
QIcon icon(const QString& name, const QColor& color, int pixelSize = 24);

// Where an icon takes its colour from; bound icons are redrawn when the theme changes.
enum class Tone { onPrimary, text, fixed };
void bind(QAbstractButton* button, const QString& name, Tone tone, int pixelSize, const QColor& fixed = QColor());
void bindTab(QTabBar* tabs, int index, const QString& name, Tone tone, int pixelSize);
// Redraws every bound icon in the colours of the current theme.
void refreshBound();

} // namespace Icons
