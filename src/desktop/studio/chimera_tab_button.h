#pragma once

#include <QAbstractButton>
#include <QColor>

// A tab of the chimera box's left column: tinted in its colour with a bar on the right edge when
// selected. In a narrow window the tabs stand in a row, marked on the bottom edge.
class ChimeraTabButton final : public QAbstractButton {
    Q_OBJECT
public:
    ChimeraTabButton(const QString& icon, const QString& text, const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void setStacked(bool stacked);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QColor m_color;
    bool m_stacked = false;
};
