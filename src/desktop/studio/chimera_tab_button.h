#pragma once

#include <QAbstractButton>
#include <QColor>

// A tab of the chimera box's left column: tinted in its colour with a bar on the right edge when
// selected.
class ChimeraTabButton final : public QAbstractButton {
    Q_OBJECT
public:
    ChimeraTabButton(const QString& icon, const QString& text, const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QColor m_color;
};
