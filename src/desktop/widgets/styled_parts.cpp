/*
 * Builds the themed, scale-aware parts of the screens and keeps them restylable. Scaled margins
 * and spacings are stored unscaled as layout properties and rescaled by restyleLayout, while each
 * part recomputes its font, colours and size from the current scale and theme in restyle().
 * restyleTree walks a widget tree to reapply both; the parts themselves restyle at construction
 * and in their setters, and onScaleChanged is how a screen hooks a restyle to scale changes.
 */
#include "desktop/widgets/styled_parts.h"

#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// Dynamic property names holding the design values, so each later restyle can scale them anew.
const char kMargins[] = "lumivoxUnitMargins";
const char kSpacing[] = "lumivoxUnitSpacing";

void restyleLayout(QLayout* layout)
{
    const QVariant margins = layout->property(kMargins);
    if (margins.isValid()) {
        const QRectF m = margins.toRectF();
        // The rectangle's width and height slots hold the right and bottom margins, not a size.
        layout->setContentsMargins(scaled(m.left()), scaled(m.top()), scaled(m.width()), scaled(m.height()));
    }
    const QVariant spacing = layout->property(kSpacing);
    if (spacing.isValid())
        layout->setSpacing(scaled(spacing.toDouble()));
}

} // namespace

void setScaledMargins(QLayout* layout, double left, double top, double right, double bottom)
{
    // Kept in a rectangle's four numbers: left, top, right, bottom.
    layout->setProperty(kMargins, QRectF(left, top, right, bottom));
    restyleLayout(layout);
}

void setScaledSpacing(QLayout* layout, double spacing)
{
    layout->setProperty(kSpacing, spacing);
    restyleLayout(layout);
}

void restyleTree(QWidget* root)
{
    if (root->layout())
        restyleLayout(root->layout());
    for (QLayout* layout : root->findChildren<QLayout*>())
        restyleLayout(layout);
    // Only widgets implementing Restylable are restyled; others keep what they were built with.
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (auto* part = dynamic_cast<Restylable*>(widget))
            part->restyle();
}

void onScaleChanged(QObject* context, std::function<void()> restyle)
{
    // Unlike onScale the callback does not run now, only on later changes, while context lives.
    QObject::connect(&UiScale::instance(), &UiScale::changed, context, [restyle = std::move(restyle)] { restyle(); });
}

// ---- TextLabel ----

TextLabel::TextLabel(const QString& text, double pixelSize, bool bold, ColorFn color, QWidget* parent)
    : QLabel(text, parent)
    , m_pixelSize(pixelSize)
    , m_bold(bold)
    , m_color(std::move(color))
{
    // Styled at once, so the label shows at its scaled size before any scale change.
    restyle();
}

void TextLabel::setBold(bool bold)
{
    if (m_bold == bold)
        return;
    m_bold = bold;
    restyle();
}

void TextLabel::setColor(ColorFn color)
{
    m_color = std::move(color);
    restyle();
}

void TextLabel::restyle()
{
    QFont f = font();
    f.setPixelSize(textPx(m_pixelSize));
    f.setBold(m_bold);
    setFont(f);
    // Without a colour function the theme text colour is used; the function is read at each
    // restyle, so a later restyle picks up a changed theme.
    setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(Tone::css(m_color ? m_color() : Tone::text())));
}

// ---- IconLabel ----

IconLabel::IconLabel(const QString& name, double pixelSize, ColorFn color, QWidget* parent)
    : QLabel(parent)
    , m_name(name)
    , m_pixelSize(pixelSize)
    , m_color(std::move(color))
{
    setAlignment(Qt::AlignCenter);
    restyle();
}

void IconLabel::setColor(ColorFn color)
{
    m_color = std::move(color);
    restyle();
}

void IconLabel::restyle()
{
    // At least one pixel, so a tiny icon still gets a valid pixmap; 24 at factor 1.3 gives 31.
    const int side = qMax(1, scaled(m_pixelSize));
    // m_color is called unchecked, so an IconLabel needs a colour function.
    setPixmap(Icons::pixmap(m_name, m_color(), side));
    setFixedSize(side, side);
}

// ---- buttons ----

FilledButton::FilledButton(const QString& text, ColorFn background, QWidget* parent, const QString& iconName)
    : QPushButton(text, parent)
    , m_background(std::move(background))
    , m_iconName(iconName)
{
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    restyle();
}

void FilledButton::restyle()
{
    // The fill is deepened as far as its white caption needs (pale pinks, bright reds); hover and
    // press only deepen it further.
    const QColor bg = Tone::readableOn(Qt::white, m_background());
    // darker(108) and darker(120) divide the colour's value by 1.08 and 1.2.
    const QColor hover = bg.darker(108), pressed = bg.darker(120);
    const QColor text = Qt::white;
    // The icon is drawn in the caption's white, and only when a name was given.
    if (!m_iconName.isEmpty()) {
        setIcon(Icons::icon(m_iconName, text, scaled(18)));
        setIconSize(QSize(scaled(18), scaled(18)));
    }
    QFont f = font();
    f.setPixelSize(textPx(14));
    f.setBold(true);
    setFont(f);
    // The last multi-argument arg fills the remaining placeholders %5, %6 and %7 in order: hover,
    // pressed, caption.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %7; border: none; border-radius: %2px;"
                                 " padding: %3px %4px; }"
                                 "QPushButton:hover { background: %5; }"
                                 "QPushButton:pressed { background: %6; }")
                      .arg(Tone::css(bg))
                      .arg(scaled(8))
                      .arg(scaled(10))
                      .arg(scaled(18))
                      .arg(Tone::css(hover), Tone::css(pressed), Tone::css(text)));
}

TextButton::TextButton(const QString& text, QWidget* parent, ColorFn color)
    : QPushButton(text, parent)
    , m_color(std::move(color))
{
    setAutoDefault(false);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    restyle();
}

void TextButton::restyle()
{
    QFont f = font();
    f.setPixelSize(textPx(14));
    setFont(f);
    // The caption is made readable on both surfaces, while the hover wash uses the raw colour at
    // 8%.
    setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: %2px;"
                                 " padding: %3px %4px; }"
                                 "QPushButton:hover { background: %5; }")
                      .arg(Tone::css(Tone::readableOnSurfaces(m_color())))
                      .arg(scaled(8))
                      .arg(scaled(10))
                      .arg(scaled(14))
                      .arg(Tone::css(Tone::withAlpha(m_color(), 0.08))));
}

// ---- Card ----

Card::Card(QWidget* parent)
    : QFrame(parent)
{
    restyle();
}

Card::Card(ColorFn tint, double fillOpacity, double borderOpacity, QWidget* parent)
    : QFrame(parent)
    , m_tint(std::move(tint))
    , m_fill(fillOpacity)
    , m_border(borderOpacity)
{
    restyle();
}

void Card::restyle()
{
    // Each card selects itself by its own number, so that its look does not reach the frames inside it.
    static int counter = 0;
    // The number is assigned once, so later restyles keep the same selector.
    if (!property("lumivoxCard").isValid())
        setProperty("lumivoxCard", ++counter);
    QColor fill = argb(currentTheme().card);
    QColor border = Tone::divider();
    // A tint replaces both the theme card fill and the divider border with the tint at the given
    // opacities.
    if (m_tint) {
        fill = Tone::withAlpha(m_tint(), m_fill);
        border = Tone::withAlpha(m_tint(), m_border);
    }
    setStyleSheet(
        QStringLiteral("QFrame[lumivoxCard=\"%1\"] { background: %2; border: %3px solid %4; border-radius: %5px; }")
            .arg(property("lumivoxCard").toInt())
            .arg(Tone::css(fill))
            .arg(qMax(1, scaled(1)))
            .arg(Tone::css(border))
            .arg(scaled(12)));
}

// ---- Line ----

Line::Line(Qt::Orientation orientation, double thickness, ColorFn color, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_thickness(thickness)
    , m_color(std::move(color))
{
    restyle();
}

void Line::restyle()
{
    // At least one pixel thick at any factor: 2 at factor 0.65 would otherwise round to 1 anyway,
    // but 1 at 0.4 would round to 0.
    const int t = qMax(1, scaled(m_thickness));
    if (m_orientation == Qt::Horizontal)
        setFixedHeight(t);
    else
        setFixedWidth(t);
    // The colour is read at paint time, so a repaint is enough to show a changed one.
    update();
}

void Line::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_color());
}

// ---- SectionHeader ----

SectionHeader::SectionHeader(const QString& title, ColorFn color, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    setScaledMargins(layout, 0, 0, 0, 0);
    setScaledSpacing(layout, 8);
    // Without a colour the title falls back to the theme text colour.
    m_title = new TextLabel(title, 20, true, color ? color : ColorFn(Tone::text), this);
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(m_title);
    // The underline is the title colour, or the divider when none was given, at 30% opacity.
    const ColorFn lineColor = [color] { return Tone::withAlpha(color ? color() : Tone::divider(), 0.3); };
    layout->addWidget(new Line(Qt::Horizontal, 2, lineColor, this));
}

// ---- ToggleSwitch ----

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    // With the fixed size policy this keeps the switch at 52 by 32 design pixels, scaled.
    return QSize(scaled(52), scaled(32));
}

void ToggleSwitch::restyle()
{
    // updateGeometry makes the layout take the new scaled size hint.
    updateGeometry();
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    const QColor on = argb(currentTheme().primary);
    // Off shows a grey outline over a faint grey fill; on shows a primary fill with no outline.
    p.setPen(isChecked() ? Qt::NoPen : QPen(Tone::grey(), qMax(1, scaled(2))));
    p.setBrush(isChecked() ? on : Tone::withAlpha(Tone::grey(), 0.15));
    p.drawRoundedRect(track, radius, radius);
    // The knob grows when on: at factor 1 the track is 30 high, giving 22 on and 16 off.
    const double knob = isChecked() ? track.height() - scaled(8) : track.height() - scaled(14);
    // Centred one radius in from either end, so the knob sits inside the rounded end.
    const double cx = isChecked() ? track.right() - radius : track.left() + radius;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(Qt::white) : Tone::grey());
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Tone::withAlpha(on, 0.5), 1));
        // A thin ring half a pixel outside the track, in half-strength primary, marks focus.
        p.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
}

// ---- OutlinedField ----

OutlinedField::OutlinedField(QWidget* parent)
    : QLineEdit(parent)
{
    restyle();
}

void OutlinedField::restyle()
{
    QFont f = font();
    f.setPixelSize(textPx(14));
    setFont(f);
    setStyleSheet(QStringLiteral("QLineEdit { border: %1px solid %2; border-radius: %3px; padding: %4px %5px;"
                                 " background: transparent; color: %6; }"
                                 "QLineEdit:focus { border: %7px solid %8; }")
                      .arg(qMax(1, scaled(1)))
                      .arg(Tone::css(Tone::withAlpha(Tone::text(), 0.38)))
                      .arg(scaled(4))
                      .arg(scaled(6))
                      .arg(scaled(10))
                      .arg(Tone::css(Tone::text()))
                      .arg(qMax(1, scaled(2)))
                      .arg(Tone::css(Tone::accentMark())));
    // The style sheet's text colour would give a hint at half its strength, too faint to read.
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, Tone::grey());
    setPalette(p);
}

QHBoxLayout* titledScreenRow(QWidget* screen, QWidget* titleBar)
{
    // The screen's root column: the title bar on top, then the returned row, with stretch 1 taking
    // all remaining height.
    auto* root = new QVBoxLayout(screen);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(titleBar);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    root->addLayout(row, 1);
    return row;
}
