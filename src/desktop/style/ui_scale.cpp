/*
 * Keeps the one process-wide scale factor: updateForWidth turns a width into the factor and emits
 * changed only when it moves, and onScale reapplies sizes now and on each change.
 */
#include "desktop/style/ui_scale.h"

#include <QWidget>

#include <algorithm>

UiScale& UiScale::instance()
{
    static UiScale scale;
    return scale;
}

double UiScale::forWidth(double width)
{
    // For example 1935 wide gives 1.5, capped to 1.3; below 600, a 312 width gives exactly 0.8.
    if (width >= 600)
        return std::clamp(width / 1290.0, 0.65, 1.3);
    return std::clamp(width / 390.0, 0.8, 1.2);
}

void UiScale::updateForWidth(double width)
{
    const double next = forWidth(width);
    if (next == m_value)
        return;
    m_value = next;
    emit changed(m_value);
}

void onScale(QObject* context, std::function<void()> apply)
{
    apply();
    QObject::connect(&UiScale::instance(), &UiScale::changed, context, [apply = std::move(apply)](double) { apply(); });
}

void setTextSize(QWidget* widget, double size, std::optional<bool> bold)
{
    onScale(widget, [widget, size, bold] {
        QFont f = widget->font();
        f.setPixelSize(textPx(size));
        if (bold)
            f.setBold(*bold);
        widget->setFont(f);
    });
}
