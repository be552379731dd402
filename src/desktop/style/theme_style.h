#pragma once

#include "core/models/theme_definitions.h"

#include <QColor>
#include <QPalette>

#include <functional>

class QApplication;

inline QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// The colours of the theme currently applied; screens read it while building and painting.
const AppTheme& currentTheme();

// Palette of a theme for the Fusion style.
QPalette themeData(const AppTheme& theme);
// Applies the theme to the whole application: palette, style sheet, current theme.
void applyTheme(const AppTheme& theme);

// Runs `apply` now and again whenever the theme or the scale changes, for as long as `context`
// lives: for colours and sizes that a widget holds in a style sheet of its own, which neither the
// palette nor the scale would otherwise reach (hidden screens included).
void onLook(QObject* context, std::function<void()> apply);

// Standard colours used across the screens.
namespace Colors {
constexpr quint32 white70 = 0xB3FFFFFF;
constexpr quint32 black26 = 0x42000000;
constexpr quint32 black87 = 0xDD000000;
constexpr quint32 cyanAccent = 0xFF18FFFF;
constexpr quint32 grey = 0xFF9E9E9E;
constexpr quint32 red = 0xFFF44336;
constexpr quint32 orange = 0xFFFF9800;
constexpr quint32 blue = 0xFF2196F3;
} // namespace Colors
