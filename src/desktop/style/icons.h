#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QAbstractButton;
class QTabBar;

// Icons drawn from the bundled Material Icons font by ligature name ("palette", "lock", ...).
namespace Icons {

QString family();
QFont font(int pixelSize);
QPixmap pixmap(const QString& name, const QColor& color, int pixelSize);
QIcon icon(const QString& name, const QColor& color, int pixelSize = 24);

// Where an icon takes its colour from; bound icons are redrawn when the theme changes.
enum class Tone { onPrimary, text, fixed };
void bind(QAbstractButton* button, const QString& name, Tone tone, int pixelSize, const QColor& fixed = QColor());
void bindTab(QTabBar* tabs, int index, const QString& name, Tone tone, int pixelSize);
// Redraws every bound icon in the colours of the current theme.
void refreshBound();

} // namespace Icons
