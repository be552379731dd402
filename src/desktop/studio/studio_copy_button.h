#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QGraphicsDropShadowEffect;

// The copy or action button of a slot group: an upright block with icon and caption, or a small
// copy icon.
class StudioCopyButton final : public QAbstractButton {
    Q_OBJECT
public:
    // An empty caption shows "COPY"; an empty icon shows the copy icon. Both are ignored in the small form.
    StudioCopyButton(const QColor& color, std::function<void()> onPressed, bool large, const QString& caption = {},
                     const QString& icon = {}, QWidget* parent = nullptr);

    bool isLarge() const { return m_large; }
    QString caption() const { return m_caption; }
    QString iconName() const { return m_icon; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyScale();

    QColor m_color;
    bool m_large;
    QString m_caption;
    QString m_icon;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
};
