#pragma once

#include "core/models/json.h"

#include <QDialog>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;

// The round colour swatches of the category dialog, centred and wrapping.
class CategoryPaletteGrid final : public QWidget {
    Q_OBJECT
public:
    explicit CategoryPaletteGrid(const std::vector<quint32>& colors, QWidget* parent = nullptr);

    void setMarked(quint32 color, bool whiteCheck);
    // Index of the swatch showing the selected colour; nothing when that colour is off the palette.
    std::optional<int> markedIndex() const;
    QRect swatchRect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void colorPicked(quint32 color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int columns(int width) const;

    std::vector<quint32> m_colors;
    quint32 m_marked = 0;
    bool m_whiteCheck = true;
};

// Creates or edits a material category: name, colour and text colour, with a live preview.
// Closes accepted with resultRecord() filled, or rejected.
class CategoryEditDialogDesktop final : public QDialog {
    Q_OBJECT
public:
    CategoryEditDialogDesktop(const std::optional<QString>& initialName, const std::optional<quint32>& initialColor,
                              const std::optional<bool>& initialWhiteText, bool isEdit, QWidget* parent = nullptr);

    // The 38 selectable colours in display order (named so as not to hide QWidget::palette()).
    static const std::vector<quint32>& paletteColors();

    quint32 selectedColor() const { return m_selectedColor; }
    bool isWhiteText() const { return m_isWhiteText; }
    // The "ネガティブ素材" switch: its materials go to the negative lane and stay out of the gacha.
    bool isNegative() const;
    void setNegative(bool negative);
    // {"name", "color", "isWhiteText", "isNegative"}; set once the confirm button closed the dialog.
    const Json& resultRecord() const { return m_result; }

private:
    void setSelectedColor(quint32 color);
    void setWhiteText(bool white);
    void updatePreview();
    void confirm();

    QLineEdit* m_nameCtrl = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_textColorLabel = nullptr;
    QAbstractButton* m_whiteSwitch = nullptr;
    QAbstractButton* m_negativeSwitch = nullptr;
    bool m_negativeTouched = false;
    CategoryPaletteGrid* m_paletteGrid = nullptr;
    quint32 m_selectedColor = 0;
    bool m_isWhiteText = true;
    Json m_result = Json::object();
};
