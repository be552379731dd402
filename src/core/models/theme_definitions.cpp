/*
 * Defines the colour themes: a conversion from HSV to opaque ARGB, three builders that derive
 * every colour of a theme from one hue, and the fixed theme list whose positions are the stored
 * indices. Hand-written themes give each colour literally; generated ones call a builder with a
 * hue.
 */
#include "core/models/theme_definitions.h"

#include <cmath>

quint32 _hsv(double hue, double saturation, double value)
{
    // Brings any hue into [0, 360): -30 gives -30 from the inner fmod, 330 after adding 360, and
    // 330 from the outer fmod.
    const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    const double s = saturation / 100.0;
    const double v = value / 100.0;
    const double chroma = s * v;
    // Example for hue 210, saturation 85, value 80: chroma 0.68, h/60 is 3.5, its fmod by 2 is
    // 1.5, so x is 0.34 and m is 0.12; case 3 gives channels 31, 117, 204, which is 0xFF1F75CC.
    const double x = chroma * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1));
    const double m = v - chroma;
    double r = 0, g = 0, b = 0;
    // h is below 360, so the sector is 0 to 5; the default takes sector 5.
    switch (int(h / 60.0)) {
    case 0:
        r = chroma, g = x;
        break;
    case 1:
        r = x, g = chroma;
        break;
    case 2:
        g = chroma, b = x;
        break;
    case 3:
        g = x, b = chroma;
        break;
    case 4:
        r = x, b = chroma;
        break;
    default:
        r = chroma, b = x;
        break;
    }
    // std::round rounds halves away from zero.
    auto channel = [m](double c) { return quint32(std::round((c + m) * 255.0)); };
    return 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

AppTheme AppTheme::createLight(const QString& name, int hue)
{
    // Arguments follow the AppTheme field order, from name and brightness through primary to
    // divider.
    return {name,        Brightness::light, _hsv(hue, 85, 80), 0xFFFFFFFFu,        _hsv(hue, 25, 90),
            0xFF000000u, _hsv(hue, 60, 60), 0xFFFFFFFFu,       _hsv(hue, 10, 100), _hsv(hue, 85, 15),
            0xFFFFFFFFu, 0x1F000000u};
}

AppTheme AppTheme::createDark(const QString& name, int hue)
{
    return {name,
            Brightness::dark,
            _hsv(hue, 90, 50),
            0xFFFFFFFFu,
            _hsv(hue, 85, 20),
            0xFFFFFFFFu,
            _hsv(hue, 55, 85),
            0xFF000000u,
            _hsv(hue, 70, 5),
            _hsv(hue, 15, 90),
            _hsv(hue, 60, 15),
            0x1FFFFFFFu};
}

AppTheme AppTheme::createDarkBlack(const QString& name, int hue)
{
    // Same as createDark except for value 0 in the background, which is pure black, a hue-free
    // grey foreground, and a darker card.
    return {name,
            Brightness::dark,
            _hsv(hue, 90, 50),
            0xFFFFFFFFu,
            _hsv(hue, 85, 20),
            0xFFFFFFFFu,
            _hsv(hue, 55, 90),
            0xFF000000u,
            _hsv(hue, 70, 0),
            _hsv(hue, 0, 90),
            _hsv(hue, 50, 12),
            0x1FFFFFFFu};
}

const std::vector<AppTheme>& appThemes()
{
    using B = AppTheme::Brightness;
    // clang-format off
    static const std::vector<AppTheme> themes = {
        {QStringLiteral("桜"), B::light, 0xFFFCA0BE, 0xFF35022E, 0xFFFED1CC, 0xFFFFFFFF, 0xFFC9AC7E, 0xFF1F1414, 0xFFFFF5FD, 0xFF5A2040, 0xFFFFDDF9, 0x1F000000},
        AppTheme::createLight(QStringLiteral("空中"), 210),
        {QStringLiteral("森林浴"), B::light, 0xFF4EC74E, 0xFFFFFFFF, 0xFFD2FFD2, 0xFF000000, 0xFF81BFCC, 0xFFFFFFFF, 0xFFEBFEF4, 0xFF062606, 0xFFF2F5FF, 0x1F000000},
        {QStringLiteral("ライトポップ"), B::light, 0xFFC8A7FF, 0xFFFFFFFF, 0xFFFFD8C4, 0xFFFFFFFF, 0xFFAEEAC2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF404060, 0xFFF8FFCB, 0x1F000000},
        {QStringLiteral("レモネードトマト"), B::light, 0xFFFFE148, 0xFF000000, 0xFFFFAB9A, 0xFFFFFFFF, 0xFFFFA040, 0xFF000000, 0xFFFFFEEE, 0xFF3A2800, 0xFFFFFFFF, 0x1F000000},
        {QStringLiteral("ミッドナイト"), B::dark, 0xFF554DB5, 0xFFFFFFFF, 0xFF231F4E, 0xFFFFFFFF, 0xFFB187FF, 0xFF000000, 0xFF000000, 0xFFD8D5FF, 0xFF2B334E, 0x1FFFFFFF},
        {QStringLiteral("暗黒世界"), B::dark, 0xFFB81D7D, 0xFFFFFFFF, 0xFF5F0606, 0xFFFFFFFF, 0xFFFF32FC, 0xFF000000, 0xFF100008, 0xFFFFD0DC, 0xFF3A0020, 0x1FFFFFFF},
        AppTheme::createDark(QStringLiteral("樹海"), 140),
        AppTheme::createDarkBlack(QStringLiteral("深海"), 200),
        {QStringLiteral("早朝"), B::dark, 0xFFCD8253, 0xFFFFFFFF, 0xFF2A3060, 0xFFFFFFFF, 0xFFFFC260, 0xFF000000, 0xFF080610, 0xFFD0CCFF, 0xFF224552, 0x1FFFFFFF},
        {QStringLiteral("ノクタ工房"), B::dark, 0xFF59D9CC, 0xFF272622, 0xFF1E1D1A, 0xFFFFFFFF, 0xFFFFE59C, 0xFF272622, 0xFF161615, 0xFFFFFFFF, 0xFF3D3510, 0x3359D9CC},
    };
    // clang-format on
    return themes;
}

int validThemeIndex(qint64 index)
{
    // Compared as qint64 before narrowing, so a huge stored value cannot wrap into range; with
    // eleven themes, 11 and -1 both give 0.
    return (index >= 0 && index < qint64(appThemes().size())) ? int(index) : 0;
}
