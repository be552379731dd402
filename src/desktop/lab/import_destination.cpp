/*
 * Lets the user choose where imported materials go. A combo box lists the atelier's user-made
 * categories under a "new category" entry, and choosing that entry shows a name field and a row of
 * colour swatches. The list is rebuilt from AtelierController whenever the controller reports a
 * change. Each category item carries its name as data and the new entry carries none, which is how
 * the selection survives a rebuild and how target() finds the category again among the
 * controller's categories.
 */
#include "desktop/lab/import_destination.h"

#include "core/controllers/atelier_records.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/ui_scale.h"
#include "desktop/widgets/fit_scroll.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// The swatch diameter and gap in unscaled pixels; scaled() converts them for layout and hit
// testing.
constexpr double kSwatch = 22;
constexpr double kSwatchGap = 6;

// A small round icon in the category's colour for its combo entry, inset 1 px inside a transparent
// square.
QIcon colorDot(quint32 color)
{
    QPixmap dot(scaled(14), scaled(14));
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(color));
    p.drawEllipse(dot.rect().adjusted(1, 1, -1, -1));
    return QIcon(dot);
}

} // namespace

// ---- swatches ----

ColorSwatches::ColorSwatches(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("labColorSwatches"));
    setCursor(Qt::PointingHandCursor);
    restyle();
}

// One table shared by every swatch widget; m_current indexes into it, and the swatches are painted
// in this order.
const std::vector<quint32>& ColorSwatches::colors()
{
    // Strong enough for the white text the atelier draws on a category.
    static const std::vector<quint32> colors{0xFF00897Bu, 0xFF1E88E5u, 0xFF3949ABu, 0xFF8E24AAu,
                                             0xFFD81B60u, 0xFFE53935u, 0xFFF4511Eu, 0xFFFB8C00u,
                                             0xFF43A047u, 0xFF6D4C41u, 0xFF757575u};
    return colors;
}

void ColorSwatches::setCurrent(int index)
{
    // Out-of-range indices are ignored, and choosing the current swatch again emits nothing, so
    // colorChanged fires only on a real change.
    if (index < 0 || index >= int(colors().size()) || index == m_current)
        return;
    m_current = index;
    update();
    emit colorChanged(color());
}

QRect ColorSwatches::swatchRect(int index) const
{
    const int size = scaled(kSwatch);
    const int step = size + scaled(kSwatchGap);
    // Swatches run left to right at a fixed step and are centred vertically. For example, at scale
    // 1 the step is 22 + 6 = 28, so swatch 3 starts at x = 84.
    return QRect(index * step, (height() - size) / 2, size, size);
}

QSize ColorSwatches::sizeHint() const
{
    const int n = int(colors().size());
    // n swatches take n widths and n − 1 gaps. The 11 colours at scale 1 give 11 × 22 + 10 × 6 =
    // 302 px of width, and the height is 22 + 4.
    return QSize(n * scaled(kSwatch) + (n - 1) * scaled(kSwatchGap), scaled(kSwatch) + 4);
}

void ColorSwatches::restyle()
{
    // The widget is fixed to its hint so the layout never stretches it, and each restyle derives
    // the size again from the current scale.
    setFixedSize(sizeHint());
    update();
}

void ColorSwatches::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(colors().size()); ++i) {
        const QRectF r = QRectF(swatchRect(i)).adjusted(2, 2, -2, -2);
        p.setPen(Qt::NoPen);
        p.setBrush(argb(colors()[size_t(i)]));
        p.drawEllipse(r);
        // The chosen swatch gets a ring in the text colour just outside the dot and a white ring
        // just inside it.
        if (i == m_current) {
            p.setPen(QPen(Tone::text(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r.adjusted(-1.5, -1.5, 1.5, 1.5));
            p.setPen(QPen(Qt::white, 2));
            p.drawEllipse(r.adjusted(2.5, 2.5, -2.5, -2.5));
        }
    }
}

void ColorSwatches::mousePressEvent(QMouseEvent* event)
{
    // Swatch squares are spaced a gap apart and never overlap, so a press picks at most one
    // swatch, and a press in a gap changes nothing.
    for (int i = 0; i < int(colors().size()); ++i)
        if (swatchRect(i).contains(event->position().toPoint()))
            setCurrent(i);
}

// ---- destination ----

ImportDestination::ImportDestination(AtelierController& atelier, QWidget* parent)
    : QWidget(parent)
    , m_atelier(atelier)
{
    setObjectName(QStringLiteral("labDestination"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    setScaledSpacing(row, 10);
    auto* caption = new TextLabel(QStringLiteral("登録先"), 14, true, Tone::text, this);
    caption->setObjectName(QStringLiteral("labDestinationCaption"));
    row->addWidget(caption);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("labDestinationList"));
    // A fixed width: the categories arrive after the first frame, and a list that grew with its
    // longest name would push the row past the width the window had already settled on.
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_list->setMinimumContentsLength(12);
    row->addWidget(m_list);
    m_name = new OutlinedField(this);
    m_name->setObjectName(QStringLiteral("labNewCategoryName"));
    m_name->setPlaceholderText(QStringLiteral("新しいカテゴリの名前"));
    m_name->setText(QStringLiteral("AIインポート"));
    m_name->setMaxLength(40);
    row->addWidget(m_name, 1);
    m_swatches = new ColorSwatches(this);
    row->addWidget(m_swatches);
    row->addStretch(0);
    // Side by side the parts need more than a narrow screen has: they stack.
    onNarrow(
        this, [] { return scaled(640); },
        [row](bool narrow) { row->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight); });
    // Changing the selection shows or hides the name field and the swatches.
    connect(m_list, &QComboBox::currentIndexChanged, this, &ImportDestination::updateNewParts);
    // Any change in the atelier rebuilds the list.
    connect(&m_atelier, &AtelierController::changed, this, &ImportDestination::refresh);
    refresh();
}

bool ImportDestination::isNewCategory() const
{
    // The new-category entry is the only item added without data, so invalid current data means it
    // is selected.
    return !m_list->currentData().isValid();
}

QString ImportDestination::newName() const
{
    return m_name->text().trimmed();
}

AtelierController::ImportTarget ImportDestination::target() const
{
    AtelierController::ImportTarget target;
    target.newColor = m_swatches->color();
    if (isNewCategory()) {
        target.newName = newName();
        return target;
    }
    // By name: the list may have been reordered since it was filled.
    const QString name = m_list->currentData().toString();
    const auto& categories = m_atelier.categories();
    for (int i = 0; i < int(categories.size()); ++i)
        if (!atelier::isDefaultRecord(categories[size_t(i)]) &&
            atelier::textOf(categories[size_t(i)], {"name"}) == name) {
            target.categoryIndex = i;
            return target;
        }
    target.newName = name; // gone meanwhile: made again under its name
    return target;
}

void ImportDestination::choose(const QString& categoryName)
{
    // Refreshing first ensures that a category made since the last rebuild is listed before it is
    // looked up by name.
    refresh();
    const int at = m_list->findData(categoryName);
    if (at >= 0)
        m_list->setCurrentIndex(at);
}

void ImportDestination::refresh()
{
    // The selection is remembered by its data, the category name, because every item is rebuilt.
    const QVariant chosen = m_list->currentData();
    // Blocking signals stops clear and refill from firing currentIndexChanged along the way;
    // updateNewParts runs once at the end instead.
    QSignalBlocker block(m_list);
    m_list->clear();
    m_list->addItem(QStringLiteral("＋ 新しいカテゴリ"));
    for (const Json& category : m_atelier.categories()) {
        // The built-in categories stay as they are shipped; imports go into the user's own.
        if (!category.is_object() || atelier::isDefaultRecord(category))
            continue;
        const QString name = atelier::textOf(category, {"name"});
        // Names already listed are skipped, so the lookups by name in choose and refresh meet one
        // entry per name.
        if (m_list->findData(name) >= 0)
            continue;
        const Json color = atelier::colorOf(category, atelier::kCategoryGrey);
        // The name serves as both the shown text and the item data.
        m_list->addItem(colorDot(quint32(json::toInteger(color))), name, name);
    }
    // The earlier category is kept if it is still listed. Otherwise the selection falls back to
    // index 0, the new entry, both when the new entry was chosen (no data) and when the category
    // has vanished (findData gives −1).
    const int at = chosen.isValid() ? m_list->findData(chosen) : 0;
    m_list->setCurrentIndex(at >= 0 ? at : 0);
    updateNewParts();
}

void ImportDestination::updateNewParts()
{
    const bool fresh = isNewCategory();
    m_name->setVisible(fresh);
    m_swatches->setVisible(fresh);
}
