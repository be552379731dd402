/*
 * Keeps the current theme, turns a theme into a palette, and applies it to the whole application
 * together with a style sheet derived from it. applyTheme stores the theme first, then builds
 * colours through Tone (which reads currentTheme()), sets the palette and the sheet, redraws bound
 * icons, and finally emits a signal that widgets registered through onLook react to.
 */
#include "desktop/style/theme_style.h"

#include "desktop/style/icons.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QApplication>

namespace {

AppTheme& current()
{
    // Until applyTheme runs, the first entry of appThemes() is current.
    static AppTheme theme = appThemes().front();
    return theme;
}

// Turns a packed ARGB value into the rgba() text the style sheet takes.
QString css(quint32 c)
{
    return Tone::css(argb(c));
}

} // namespace

const AppTheme& currentTheme()
{
    return current();
}

QPalette themeData(const AppTheme& t)
{
    QPalette p;
    const QColor bg = argb(t.background), fg = argb(t.onBackground), card = argb(t.card);
    QColor disabledText = fg;
    // Disabled and placeholder text is the foreground at 38% opacity.
    disabledText.setAlphaF(0.38);
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, fg);
    p.setColor(QPalette::Base, card);
    p.setColor(QPalette::AlternateBase, bg);
    p.setColor(QPalette::Text, fg);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Button, card);
    p.setColor(QPalette::ButtonText, fg);
    p.setColor(QPalette::ToolTipBase, card);
    p.setColor(QPalette::ToolTipText, fg);
    p.setColor(QPalette::Highlight, argb(t.highlight()));
    // In dark themes selected text stays the foreground colour; light themes use onPrimary.
    p.setColor(QPalette::HighlightedText, t.isDark() ? fg : argb(t.onPrimary));
    p.setColor(QPalette::Link, argb(t.highlight()));
    p.setColor(QPalette::BrightText, argb(AppTheme::kError));
    p.setColor(QPalette::Mid, argb(t.divider));
    p.setColor(QPalette::Dark, argb(t.divider));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

namespace {

// Tells the widgets that style themselves that another theme is now current.
class ThemeSignal final : public QObject {
    Q_OBJECT
signals:
    void applied();
};

ThemeSignal& themeSignal()
{
    // One emitter shared by every onLook caller and applyTheme.
    static ThemeSignal signal;
    return signal;
}

} // namespace

void onLook(QObject* context, std::function<void()> apply)
{
    // `apply` is copied into onScale before it is moved into the connection below; `context` as
    // receiver ends the connection when it is destroyed.
    onScale(context, apply);
    QObject::connect(&themeSignal(), &ThemeSignal::applied, context, std::move(apply));
}

void applyTheme(const AppTheme& t)
{
    // Must come first: every Tone colour below reads currentTheme(), and would otherwise give the
    // previous theme's colours.
    current() = t;
    QPalette palette = themeData(t);
    // Selected entries and hints must stay readable where the theme's own pairs are too close.
    palette.setColor(QPalette::HighlightedText, Tone::onHighlight());
    palette.setColor(QPalette::PlaceholderText, Tone::grey());
    palette.setColor(QPalette::Link, Tone::accent());
    // Button faces (drop-downs) are drawn a little lighter than the card colour.
    palette.setColor(QPalette::ButtonText,
                     Tone::readableOn(argb(t.card).lighter(150), argb(t.onBackground), Tone::kTextRatio * 1.1));
    QApplication::setPalette(palette);
    // Each single-argument arg() fills every occurrence of the lowest unfilled placeholder, so %5
    // is scaled(8), %6 scaled(6), %7 scaled(14), %10 the tab underline of at least 2 px, and %16,
    // scaled(4), serves as both radius and vertical padding.
    const QString sheet = QStringLiteral("QWidget#appBar { background: %1; }"
                                         "QWidget#appBar QLabel, QWidget#appBar QToolButton { color: %2; }"
                                         "QPushButton[raised=\"true\"] { background: %1; color: %2; border: none;"
                                         " border-radius: %5px; padding: %6px %7px; font-weight: bold; }"
                                         "QPushButton[raised=\"true\"]:disabled { background: %3; color: %4; }"
                                         "QFrame[card=\"true\"] { background: %8; border-radius: %5px; }"
                                         // Tabs read by their underline and text, not by a fill that
                                         // Fusion derives from the window colour (inverted in dark themes).
                                         "QTabBar::tab { background: transparent; color: %9; border: none;"
                                         " border-bottom: %10px solid %11; padding: %6px %7px; }"
                                         "QTabBar::tab:selected { color: %12; border-bottom-color: %13;"
                                         " font-weight: bold; }"
                                         "QTabBar::tab:hover:!selected { color: %14; }"
                                         // The title bar's drop-down: a card-coloured field that
                                         // reads whatever the bar's colour.
                                         "QWidget#appBar QComboBox { background: %8; color: %14;"
                                         " border: 1px solid %15; border-radius: %16px; padding: %16px %6px; }")
                              .arg(css(t.primary), Tone::css(Tone::onPrimary()), css(t.divider), css(t.onBackground))
                              .arg(scaled(8))
                              .arg(scaled(6))
                              .arg(scaled(14))
                              .arg(css(t.card), Tone::css(Tone::grey()))
                              .arg(qMax(2, scaled(2)))
                              .arg(css(t.divider), Tone::css(Tone::accent()), Tone::css(Tone::accentMark()),
                                   Tone::css(Tone::readableOn(argb(t.card), argb(t.onBackground))))
                              .arg(Tone::css(Tone::readableOn(argb(t.primary), argb(t.card), Tone::kLargeRatio)))
                              .arg(scaled(4));
    // The sheet goes on after the palette, so palette-based styling and the sheet agree on the new
    // theme.
    qApp->setStyleSheet(sheet);
    // Icons and onLook listeners run last, once palette, sheet and current theme all hold the new
    // values.
    Icons::refreshBound();
    emit themeSignal().applied();
}

#include "theme_style.moc"
