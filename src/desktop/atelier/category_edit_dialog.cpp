/*
 * Builds the category create/edit dialog and the round palette widget inside it. The dialog holds
 * the chosen colour and text colour. Each change from the palette's colorPicked signal, the
 * white-text switch or the name field ends in updatePreview, which restyles the preview label and
 * re-marks the grid, so the two always show the same state. The grid places swatches from its
 * current width alone, and painting and hit testing both go through swatchRect, so they agree on
 * where each circle is. Confirm builds the result record only for a non-blank name and then
 * accepts.
 */
#include "desktop/atelier/category_edit_dialog.h"

#include "core/models/theme_definitions.h"
#include "desktop/dialogs/dialog_layout.h"
#include "desktop/style/icons.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Swatch diameter and the gap between swatches, before scaling. The column count, row layout and
// size hint are all derived from these two values.
constexpr int kSwatch = 42;
constexpr int kSwatchGap = 14;
constexpr quint32 kMarkBlue = 0xFF2196F3u;

// An on/off switch drawn as a track with a sliding thumb.
class ToggleSwitch final : public QAbstractButton {
public:
    // Being checkable makes a click flip isChecked() and emit toggled, which the dialog listens
    // to.
    explicit ToggleSwitch(QWidget* parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return QSize(scaled(46), scaled(26)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The track is inset vertically by scaled(4), so it is thinner than the thumb. A corner
        // radius of half its height turns it into a pill.
        const QRectF track = QRectF(rect()).adjusted(1, scaled(4), -1, -scaled(4));
        const QColor on = argb(currentTheme().highlight());
        QColor trackColor = isChecked() ? on : QColor(0xFF9E9E9E);
        trackColor.setAlphaF(0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(trackColor);
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        // The thumb diameter is the widget height minus a 1px margin on each side. It sits at the
        // left edge when off and at the right edge when on.
        const qreal d = height() - 2;
        const QRectF thumb(isChecked() ? width() - d - 1 : 1, 1, d, d);
        p.setBrush(isChecked() ? on : QColor(0xFFFAFAFA));
        p.setPen(QPen(QColor(0x42000000), 1));
        p.drawEllipse(thumb);
    }
};

// Bold section heading at textPx(13), used for the preview and colour captions.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(textPx(13));
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// ---- palette grid ----

CategoryPaletteGrid::CategoryPaletteGrid(const std::vector<quint32>& colors, QWidget* parent)
    : QWidget(parent)
    , m_colors(colors)
{
    // Height-for-width lets the layout ask how tall the wrapped grid is at the width it will
    // actually receive.
    setObjectName(QStringLiteral("paletteGrid"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CategoryPaletteGrid::setMarked(quint32 color, bool whiteCheck)
{
    m_marked = color;
    m_whiteCheck = whiteCheck;
    // Repaint so that the check mark moves, or changes colour, straight away.
    update();
}

std::optional<int> CategoryPaletteGrid::markedIndex() const
{
    // The first swatch equal to the marked colour wins. A colour missing from the palette leaves
    // every swatch unmarked.
    for (int i = 0; i < int(m_colors.size()); ++i) {
        if (m_colors[i] == m_marked)
            return i;
    }
    return std::nullopt;
}

int CategoryPaletteGrid::columns(int width) const
{
    // Each column needs one swatch plus one gap, and the last swatch needs no trailing gap. With
    // scaled values of 42 and 14 and a width of 400: (400+14)/(42+14) = 7 columns. There is never
    // less than one column.
    return qMax(1, (width + scaled(kSwatchGap)) / (scaled(kSwatch) + scaled(kSwatchGap)));
}

int CategoryPaletteGrid::heightForWidth(int width) const
{
    const int cols = columns(width);
    // Ceiling division. With 38 colours and 7 columns, rows = (38+6)/7 = 6, giving a height of
    // 6*42 + 5*14 = 322.
    const int rows = (int(m_colors.size()) + cols - 1) / cols;
    return rows * scaled(kSwatch) + qMax(0, rows - 1) * scaled(kSwatchGap);
}

QSize CategoryPaletteGrid::sizeHint() const
{
    // Asks for six columns: 6*42 + 5*14 = 322 wide. At that width the 38 colours take 7 rows, so
    // the hint's height is 7*42 + 6*14 = 378.
    const int width = 6 * scaled(kSwatch) + 5 * scaled(kSwatchGap);
    return QSize(width, heightForWidth(width));
}

QRect CategoryPaletteGrid::swatchRect(int index) const
{
    const int side = scaled(kSwatch), gap = scaled(kSwatchGap);
    const int cols = columns(width());
    const int count = int(m_colors.size());
    // Swatches fill row by row, left to right, in palette order.
    const int row = index / cols, col = index % cols;
    // Every run is centred, the last (shorter) one included.
    const int inRow = qMin(cols, count - row * cols);
    // At width 400 with 7 columns, the last row holds 38 - 35 = 3 swatches. Its width is 3*42 +
    // 2*14 = 154, so it starts at (400 - 154)/2 = 123.
    const int rowWidth = inRow * side + (inRow - 1) * gap;
    const int left = (width() - rowWidth) / 2;
    return QRect(left + col * (side + gap), row * (side + gap), side, side);
}

void CategoryPaletteGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto marked = markedIndex();
    for (int i = 0; i < int(m_colors.size()); ++i) {
        const QRectF r = QRectF(swatchRect(i));
        p.setBrush(argb(m_colors[i]));
        // The marked swatch gets a thick ring inset by half the pen width, so the ring stays
        // inside the circle. A check icon is drawn in the current text colour.
        if (marked == i) {
            const qreal w = scaled(3);
            p.setPen(QPen(argb(kMarkBlue), w));
            p.drawEllipse(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
            p.drawPixmap(r.toRect().adjusted(scaled(9), scaled(9), -scaled(9), -scaled(9)),
                         Icons::pixmap(QStringLiteral("check"), m_whiteCheck ? Qt::white : Qt::black, scaled(24)));
        } else {
            // Unmarked swatches get a thin outline, inset by half a pixel so the antialiased
            // stroke is not clipped.
            p.setPen(QPen(QColor(0x33000000), 1));
            p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

void CategoryPaletteGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // Picks on release, left button only. Other buttons do nothing.
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < int(m_colors.size()); ++i) {
        const QRect r = swatchRect(i);
        // Round swatches: only a tap inside the circle counts.
        const QPointF d = event->position() - QRectF(r).center();
        // Distance from the centre against the radius, both squared. Taps in a square's corners,
        // or in the gaps, pick nothing.
        if (d.x() * d.x() + d.y() * d.y() <= (r.width() / 2.0) * (r.width() / 2.0)) {
            emit colorPicked(m_colors[i]);
            return;
        }
    }
}

// ---- dialog ----

const std::vector<quint32>& CategoryEditDialogDesktop::paletteColors()
{
    // Built once on first use. Nine hues with four shades each, plus two fixed entries, make 38
    // colours, grouped by hue.
    static const std::vector<quint32> colors = [] {
        std::vector<quint32> list;
        for (int hue : {0, 30, 60, 120, 164, 240, 265, 285, 308}) {
            list.push_back(_hsv(hue, 80, 90));
            list.push_back(_hsv(hue, 22, 100));
            list.push_back(_hsv(hue, 45, 60));
            list.push_back(_hsv(hue, 100, 25));
        }
        list.push_back(0xFFFFFFFFu);
        list.push_back(0xFF000000u);
        return list;
    }();
    return colors;
}

CategoryEditDialogDesktop::CategoryEditDialogDesktop(const std::optional<QString>& initialName,
                                                     const std::optional<quint32>& initialColor,
                                                     const std::optional<bool>& initialWhiteText, bool isEdit,
                                                     QWidget* parent)
    : QDialog(parent)
    , m_selectedColor(initialColor.value_or(paletteColors().front()))
    , m_isWhiteText(initialWhiteText.value_or(true))
{
    setObjectName(QStringLiteral("categoryEditDialog"));
    setWindowTitle(isEdit ? QStringLiteral("設定変更") : QStringLiteral("新規カテゴリー"));
    setModal(true);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled(8));

    column->addWidget(caption(QStringLiteral("プレビュー"), content));
    m_preview = new QLabel(content);
    m_preview->setObjectName(QStringLiteral("categoryPreview"));
    m_preview->setTextFormat(Qt::PlainText);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFixedHeight(scaled(50));
    QFont previewFont = m_preview->font();
    previewFont.setBold(true);
    previewFont.setPixelSize(textPx(16));
    m_preview->setFont(previewFont);
    column->addWidget(m_preview);
    column->addSpacing(scaled(12));

    column->addWidget(new QLabel(QStringLiteral("カテゴリー名を入力"), content));
    m_nameCtrl = new QLineEdit(initialName.value_or(QString()), content);
    m_nameCtrl->setObjectName(QStringLiteral("nameCtrl"));
    column->addWidget(m_nameCtrl);
    column->addSpacing(scaled(8));

    auto* textColorRow = new QHBoxLayout;
    m_textColorLabel = new QLabel(content);
    m_textColorLabel->setObjectName(QStringLiteral("textColorLabel"));
    m_whiteSwitch = new ToggleSwitch(content);
    m_whiteSwitch->setObjectName(QStringLiteral("whiteTextSwitch"));
    // The switch is set before its toggled connection exists, so no signal fires here. That is why
    // setWhiteText is called explicitly at the end.
    m_whiteSwitch->setChecked(m_isWhiteText);
    textColorRow->addWidget(m_textColorLabel, 1);
    textColorRow->addWidget(m_whiteSwitch);
    column->addLayout(textColorRow);
    auto* negativeRow = new QHBoxLayout;
    auto* negativeLabel = new QLabel(QStringLiteral("ネガティブ素材"), content);
    negativeLabel->setToolTip(
        QStringLiteral("オンにすると、この素材はキャンバスのネガティブ欄に入り、ガチャには出ません"));
    m_negativeSwitch = new ToggleSwitch(content);
    m_negativeSwitch->setObjectName(QStringLiteral("negativeSwitch"));
    negativeRow->addWidget(negativeLabel, 1);
    negativeRow->addWidget(m_negativeSwitch);
    column->addLayout(negativeRow);
    column->addSpacing(scaled(8));

    column->addWidget(caption(QStringLiteral("カラー選択"), content));
    m_paletteGrid = new CategoryPaletteGrid(paletteColors(), content);
    column->addWidget(m_paletteGrid);
    column->addStretch();

    const int contentWidth = scaled(400);
    content->setFixedWidth(contentWidth);
    QScrollArea* scroll = scrollingContent(this, content);
    scroll->setMinimumWidth(contentWidth);
    // The minimum height fits the whole content at its fixed width, capped at scaled(700). Taller
    // content scrolls.
    const int contentHeight = content->layout()->totalHeightForWidth(contentWidth);
    scroll->setMinimumHeight(qMin(contentHeight, scaled(700)));

    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Only the confirm button is the default, so Enter in the name field runs confirm rather than
    // cancel.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(isEdit ? QStringLiteral("変更") : QStringLiteral("作成"), this);
    ok->setObjectName(QStringLiteral("confirmButton"));
    ok->setDefault(true);
    QHBoxLayout* buttons = buttonRow({cancel, ok});

    layOutScrollingDialog(this, scroll, buttons);

    connect(m_nameCtrl, &QLineEdit::textChanged, this, &CategoryEditDialogDesktop::updatePreview);
    connect(m_whiteSwitch, &QAbstractButton::toggled, this, &CategoryEditDialogDesktop::setWhiteText);
    // clicked fires only for user clicks, not for setChecked. So setNegative and the automatic
    // rule below never count as the user deciding.
    connect(m_negativeSwitch, &QAbstractButton::clicked, this, [this] { m_negativeTouched = true; });
    // A new category named with the 🚫 sign is negative unless the user says otherwise.
    if (!isEdit)
        connect(m_nameCtrl, &QLineEdit::textChanged, this, [this](const QString& name) {
            // Re-evaluated on each edit until the user clicks the switch. Edit mode never gets
            // this rule, so an existing category keeps whatever setNegative gives it.
            if (!m_negativeTouched)
                m_negativeSwitch->setChecked(name.trimmed().startsWith(QStringLiteral("🚫")));
        });
    connect(m_paletteGrid, &CategoryPaletteGrid::colorPicked, this, &CategoryEditDialogDesktop::setSelectedColor);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &CategoryEditDialogDesktop::confirm);

    // Fills the text-colour label, the preview and the grid mark for the first time. None of the
    // connections above has fired yet.
    setWhiteText(m_isWhiteText);
}

void CategoryEditDialogDesktop::setSelectedColor(quint32 color)
{
    m_selectedColor = color;
    updatePreview();
}

void CategoryEditDialogDesktop::setWhiteText(bool white)
{
    m_isWhiteText = white;
    m_textColorLabel->setText(white ? QStringLiteral("文字色: 白 (White)") : QStringLiteral("文字色: 黒 (Black)"));
    updatePreview();
}

void CategoryEditDialogDesktop::updatePreview()
{
    const QString name = m_nameCtrl->text();
    // A placeholder stands in for an empty name, so the preview never collapses to an empty label.
    m_preview->setText(name.isEmpty() ? QStringLiteral("カテゴリー名") : name);
    const QColor fill = argb(m_selectedColor);
    m_preview->setStyleSheet(
        QStringLiteral("QLabel#categoryPreview { background: %1; color: %2; border-radius: %3px; }")
            .arg(fill.name(QColor::HexArgb), m_isWhiteText ? QStringLiteral("#ffffff") : QStringLiteral("#000000"))
            .arg(scaled(8)));
    // Keeps the grid's check mark on the selected colour, in the current text colour.
    m_paletteGrid->setMarked(m_selectedColor, m_isWhiteText);
}

void CategoryEditDialogDesktop::confirm()
{
    const QString name = m_nameCtrl->text().trimmed();
    // A blank name keeps the dialog open and leaves resultRecord() as it was.
    if (name.isEmpty())
        return;
    m_result = Json::object();
    m_result["name"] = name.toStdString();
    m_result["color"] = m_selectedColor;
    m_result["isWhiteText"] = m_isWhiteText;
    // The stored name is trimmed, while the preview showed the raw text.
    m_result["isNegative"] = isNegative();
    accept();
}

bool CategoryEditDialogDesktop::isNegative() const
{
    // The switch itself is the state; no separate field mirrors it.
    return m_negativeSwitch->isChecked();
}

void CategoryEditDialogDesktop::setNegative(bool negative)
{
    m_negativeSwitch->setChecked(negative);
}
