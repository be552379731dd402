#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

// Icons drawn from the bundled Material Icons font by ligature name ("palette", "lock", ...).
namespace Icons {

QString family();
QFont font(int pixelSize);
QPixmap pixmap(const QString& name, const QColor& color, int pixelSize);
QIcon icon(const QString& name, const QColor& color, int pixelSize = 24);

} // namespace Icons
