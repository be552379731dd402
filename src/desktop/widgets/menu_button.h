#pragma once

#include <QAbstractButton>

// An icon over a short label, the sidebar's way into the other screens.
class MenuButton final : public QAbstractButton {
    Q_OBJECT
public:
    MenuButton(const QString& iconName, const QString& label, QWidget* parent = nullptr);

    QString iconName() const { return m_icon; }
    // The theme's primary colour on dark themes, black87 on light ones.
    static QColor foreground();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon;
    bool m_hovered = false;
};
