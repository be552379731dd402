#pragma once

#include <QString>

#include <vector>

// One of the eleven fixed colour themes. Colours are 32-bit ARGB.
struct AppTheme {
    enum class Brightness { light, dark };

    QString name;
    Brightness brightness = Brightness::light;
    quint32 primary = 0;
    quint32 onPrimary = 0;
    quint32 secondary = 0;
    quint32 onSecondary = 0;
    quint32 tertiary = 0;
    quint32 onTertiary = 0;
    quint32 background = 0;
    quint32 onBackground = 0;
    quint32 card = 0;
    quint32 divider = 0;

    static constexpr quint32 kError = 0xFFF44336u;
    static constexpr quint32 kOnError = 0xFFFFFFFFu;

    bool isDark() const { return brightness == Brightness::dark; }
    // Selection rings, selected entries, accent text and buttons.
    quint32 highlight() const { return isDark() ? background : primary; }

    static AppTheme createLight(const QString& name, int hue);
    static AppTheme createDark(const QString& name, int hue);
    static AppTheme createDarkBlack(const QString& name, int hue);
};

// HSV (hue in degrees, saturation and value in percent) to an opaque ARGB colour.
quint32 _hsv(double hue, double saturation, double value);

// The themes in their persistent order; the index is what is stored.
const std::vector<AppTheme>& appThemes();

// A stored index outside the list falls back to the first theme.
int validThemeIndex(qint64 index);
