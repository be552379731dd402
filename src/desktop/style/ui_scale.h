#pragma once

#include <QObject>

#include <algorithm>
#include <functional>
#include <optional>

class QWidget;

// The process-wide scale factor that every screen multiplies its sizes by.
class UiScale final : public QObject {
    Q_OBJECT
public:
    static UiScale& instance();

    // Pure: the factor for an available width in logical pixels.
    static double forWidth(double width);

    double value() const { return m_value; }
    // Stores the factor for the width; emits changed() when the factor moves.
    void updateForWidth(double width);

signals:
    void changed(double scale);

private:
    double m_value = 1.0;
};

// Shorthand for reading the current factor while building or painting.
inline double uiScale()
{
    return UiScale::instance().value();
}

// A length in logical pixels scaled by the current factor.
inline int scaled(double length)
{
    return int(length * uiScale() + 0.5);
}

// The smallest text the screens draw, in logical pixels, whatever the factor.
constexpr int kMinTextPx = 11;

// A text size in logical pixels scaled by the current factor, never below kMinTextPx.
inline int textPx(double size)
{
    return std::max(kMinTextPx, scaled(size));
}

// Runs `apply` now and again whenever the factor changes, for as long as `context` lives;
// sizes and fonts set inside follow the window's width.
void onScale(QObject* context, std::function<void()> apply);

// Gives the widget's font a text size that follows the factor (textPx), and the weight when given.
void setTextSize(QWidget* widget, double size, std::optional<bool> bold = std::nullopt);
