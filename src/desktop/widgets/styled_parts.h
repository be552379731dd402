#pragma once

#include "desktop/style/tone.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QLayout;

// Building blocks of the options screen and the prompt lab. Each reads the applied theme and the
// scale factor when it is restyled or painted, so that a screen follows both without rebuilding.

using ColorFn = std::function<QColor()>;

// A part whose sizes and colours are set again when the scale or the theme changes.
class Restylable {
public:
    virtual ~Restylable() = default;
    virtual void restyle() = 0;
};

// Restyles every part below `root` and re-applies the margins and spacings given through
// setScaledMargins/setScaledSpacing.
void restyleTree(QWidget* root);
void setScaledMargins(QLayout* layout, double left, double top, double right, double bottom);
void setScaledSpacing(QLayout* layout, double spacing);
// Runs `restyle` whenever the scale factor changes, while `context` lives.
void onScaleChanged(QObject* context, std::function<void()> restyle);
// Lays out a screen as its title bar over one row; returns that row for the screen's columns.
QHBoxLayout* titledScreenRow(QWidget* screen, QWidget* titleBar);

// A text in a fixed size, weight and tone.
class TextLabel final : public QLabel, public Restylable {
    Q_OBJECT
public:
    TextLabel(const QString& text, double pixelSize, bool bold, ColorFn color, QWidget* parent = nullptr);
    void setBold(bool bold);
    void setColor(ColorFn color);
    bool isBold() const { return m_bold; }
    void restyle() override;

private:
    double m_pixelSize;
    bool m_bold;
    ColorFn m_color;
};

// A Material icon drawn as a pixmap.
class IconLabel final : public QLabel, public Restylable {
    Q_OBJECT
public:
    IconLabel(const QString& name, double pixelSize, ColorFn color, QWidget* parent = nullptr);
    QString iconName() const { return m_name; }
    void setColor(ColorFn color);
    void restyle() override;

private:
    QString m_name;
    double m_pixelSize;
    ColorFn m_color;
};

// A button filled with one colour and a white bold caption, optionally with an icon.
class FilledButton final : public QPushButton, public Restylable {
    Q_OBJECT
public:
    FilledButton(const QString& text, ColorFn background, QWidget* parent = nullptr, const QString& iconName = {});
    void restyle() override;

private:
    ColorFn m_background;
    QString m_iconName;
};

// A flat text button, in the theme's primary colour unless told otherwise.
class TextButton final : public QPushButton, public Restylable {
    Q_OBJECT
public:
    explicit TextButton(const QString& text, QWidget* parent = nullptr, ColorFn color = Tone::primary);
    void restyle() override;

private:
    ColorFn m_color;
};

// A rounded panel: tinted with a colour (fill and border at given opacities), or in the theme's card colour.
class Card final : public QFrame, public Restylable {
    Q_OBJECT
public:
    // A card in the theme's card colour with a divider-coloured border.
    explicit Card(QWidget* parent = nullptr);
    Card(ColorFn tint, double fillOpacity, double borderOpacity, QWidget* parent = nullptr);
    void restyle() override;

private:
    ColorFn m_tint;
    double m_fill = 0;
    double m_border = 0;
};

// A horizontal or vertical line in the divider colour (or another), `thickness` units thick.
class Line final : public QWidget, public Restylable {
    Q_OBJECT
public:
    explicit Line(Qt::Orientation orientation, double thickness = 1, ColorFn color = Tone::divider,
                  QWidget* parent = nullptr);
    void restyle() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    double m_thickness;
    ColorFn m_color;
};

// A bold title at size 20 over a line 2 units thick in the title's colour at 30 % opacity.
class SectionHeader final : public QWidget {
    Q_OBJECT
public:
    // Without a colour the title is in the text colour and the line in the divider colour.
    explicit SectionHeader(const QString& title, ColorFn color = {}, QWidget* parent = nullptr);
    TextLabel* title() const { return m_title; }

private:
    TextLabel* m_title;
};

// An on/off switch painted as a track with a knob.
class ToggleSwitch final : public QAbstractButton, public Restylable {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void restyle() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An outlined, dense text field whose border takes the highlight colour while it has the focus.
class OutlinedField final : public QLineEdit, public Restylable {
    Q_OBJECT
public:
    explicit OutlinedField(QWidget* parent = nullptr);
    void restyle() override;
};
