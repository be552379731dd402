#pragma once

#include <QWidget>

// A line in the theme's divider colour; its thickness is in unscaled pixels.
class AtelierDivider final : public QWidget {
    Q_OBJECT
public:
    AtelierDivider(Qt::Orientation orientation, double thickness, QWidget* parent = nullptr);

    void applyScale();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    double m_thickness;
};
