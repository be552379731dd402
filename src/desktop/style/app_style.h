#pragma once

#include <QProxyStyle>

// The application's style: Fusion, with the text of labels, buttons and tabs drawn from kept
// glyphs (KeptText) instead of shaped again on every paint.
class AppStyle final : public QProxyStyle {
public:
    AppStyle();

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
