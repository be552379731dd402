#include "desktop/style/theme_style.h"

#include "desktop/style/icons.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QApplication>

namespace {

AppTheme& current()
{
    static AppTheme theme = appThemes().front();
    return theme;
}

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
    static ThemeSignal signal;
    return signal;
}

} // namespace

void onLook(QObject* context, std::function<void()> apply)
{
    onScale(context, apply);
    QObject::connect(&themeSignal(), &ThemeSignal::applied, context, std::move(apply));
}

void applyTheme(const AppTheme& t)
{
    current() = t;
    QApplication::setPalette(themeData(t));
    const QString sheet = QStringLiteral("QWidget#appBar { background: %1; }"
                                         "QWidget#appBar QLabel, QWidget#appBar QToolButton { color: %2; }"
                                         "QPushButton[raised=\"true\"] { background: %1; color: %2; border: none;"
                                         " border-radius: %5px; padding: %6px %7px; font-weight: bold; }"
                                         "QPushButton[raised=\"true\"]:disabled { background: %3; color: %4; }"
                                         "QFrame[card=\"true\"] { background: %8; border-radius: %5px; }")
                              .arg(css(t.primary), css(t.onPrimary), css(t.divider), css(t.onBackground))
                              .arg(scaled(8))
                              .arg(scaled(6))
                              .arg(scaled(14))
                              .arg(css(t.card));
    qApp->setStyleSheet(sheet);
    Icons::refreshBound();
    emit themeSignal().applied();
}

#include "theme_style.moc"
