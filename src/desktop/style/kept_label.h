#pragma once

#include <QLabel>

#include <optional>

// A label of one line whose text is shaped once. QLabel measures its text again each time a layout
// asks for its size, and shapes it again to draw it; a colour-emoji glyph decodes its bitmap each
// time. This label measures from the line KeptText keeps, which its paint then draws: the same
// sizes and pixels as QLabel. Anything but one plain line is measured by QLabel.
class KeptLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    std::optional<QSize> keptSize() const;
};
