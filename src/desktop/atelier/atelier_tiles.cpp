/*
 * Paints the atelier's container tiles, its item tiles and an item's drag image, using the roles
 * the atelier models expose. Each delegate reads colour, label, selection and memo from the index.
 * It picks text colours through Tone so they stay readable on the fill, and cuts long text with an
 * ellipsis. Unselected tiles are copied from a rounded-box pixmap, while selected ones are drawn
 * as an outlined rounded rect. Item size hints and the tooltip's fit test repeat the font sizes
 * and insets used in painting, so a change to one must be mirrored in the others.
 */
#include "desktop/atelier/atelier_tiles.h"

#include "desktop/atelier/atelier_models.h"
#include "desktop/style/icons.h"
#include "desktop/style/rounded_box.h"
#include "desktop/style/theme_style.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

QFont sized(QFont font, int pixels, bool bold = false, bool italic = false)
{
    // Every font here goes through this floor, so no tile text is smaller than kMinTextPx at any
    // scale.
    font.setPixelSize(std::max(kMinTextPx, pixels));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void drawElided(QPainter* p, const QRect& rect, const QString& text, int flags)
{
    // Elides in the painter's current font, so the font must be set before the call.
    const QString shown = p->fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    p->drawText(rect, flags | Qt::TextSingleLine, shown);
}

QColor faintBorder()
{
    return argb(currentTheme().divider);
}

// Secondary-text grey; it is always passed through readableOn before being used as a pen.
const QColor kGrey(0xFF9E9E9E);

// An unselected tile's box, copied from one painted once per size and colours: filling the shape
// again for every tile of every paint was most of a list's repaint.
void drawBox(QPainter* p, const QRectF& tile, const QColor& fill, const QColor& border, qreal radius)
{
    // The device pixel ratio is passed so the box matches the screen's density; the radius is
    // rounded to whole pixels.
    p->drawPixmap(tile.topLeft(),
                  roundedBox(tile.toRect().size(), fill, border, qRound(radius), p->device()->devicePixelRatioF()));
}

// Must follow paintWork's layout: the label line, a 4-pixel gap and the spell line, plus a 2-pixel
// gap and a memo line when there is a memo.
int workLineHeights(const QFont& base, bool withMemo)
{
    const int label = QFontMetrics(sized(base, scaled(20), true)).height();
    const int small = QFontMetrics(sized(base, scaled(12))).height();
    return label + scaled(4) + small + (withMemo ? scaled(2) + small : 0);
}

} // namespace

// ---- containers ----

QRect ContainerTileDelegate::tileRect(const QRect& row)
{
    // Insets the tile 8 (scaled) pixels from each side and 4 from the top and bottom of the row.
    return row.adjusted(scaled(8), scaled(4), -scaled(8), -scaled(4));
}

QSize ContainerTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every container row has the same size, whatever its label.
    return QSize(scaled(120), scaled(48));
}

void ContainerTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QColor color = index.data(AtelierRole::Color).value<QColor>();
    const bool selected = index.data(AtelierRole::Selected).toBool();
    const QRectF tile = QRectF(tileRect(option.rect));
    const qreal radius = scaled(8);

    // Mid-tone colours leave neither dark nor light text readable at the full tint: such a tile
    // is tinted more lightly, as far as its text needs.
    const QColor under = option.palette.color(QPalette::Window);
    // Starts at alpha 0.4 when selected and 0.73 otherwise, then steps down by 0.05 until the
    // chosen text colour reaches 1.1 times the text ratio on the blended fill, or the opacity
    // drops to 0.15.
    double opacity = selected ? 0.4 : 0.73;
    QColor text = option.palette.color(QPalette::Text);
    for (; opacity > 0.15; opacity -= 0.05) {
        // Blends the tint over the window colour, because the box is painted translucent and the
        // text sits on the mix.
        const QColor fill = Tone::over(Tone::withAlpha(color, opacity), under);
        text = Tone::readableOn(fill, option.palette.color(QPalette::Text), Tone::kTextRatio * 1.1);
        if (Tone::contrast(text, fill) >= Tone::kTextRatio * 1.1)
            break;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(Tone::withAlpha(color, opacity));
    if (selected) {
        const qreal w = scaled(2);
        p->setPen(QPen(color, w));
        // The pen is centred on the outline, so the rect is inset by half the pen width to keep
        // the stroke inside the tile.
        p->drawRoundedRect(tile.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius, radius);
    } else {
        drawBox(p, tile, Tone::withAlpha(color, opacity), Qt::transparent, radius);
    }

    QRect content = tile.toRect().adjusted(scaled(10), 0, -scaled(10), 0);
    int align = Qt::AlignVCenter | Qt::AlignHCenter;
    // Work folders get a folder icon tinted with the text colour, and their label then starts
    // left-aligned after it.
    if (m_mode == AtelierMode::works) {
        const int icon = scaled(20);
        const QRect iconRect(content.left(), content.center().y() - icon / 2, icon, icon);
        p->drawPixmap(iconRect, Icons::pixmap(QStringLiteral("folder"), text, icon));
        content.setLeft(iconRect.right() + scaled(8));
        align = Qt::AlignVCenter | Qt::AlignLeft;
    }
    p->setFont(sized(option.font, scaled(14), true));
    p->setPen(text);
    drawElided(p, content, index.data(AtelierRole::Label).toString(), align);
    p->restore();
}

// ---- items ----

QSize ItemTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_mode == AtelierMode::materials)
        return m_cell.isValid() ? m_cell : QSize(scaled(200), scaled(58));
    const bool memo = !index.data(AtelierRole::Memo).toString().isEmpty();
    // For example: the text lines, 12 pixels of padding above and below, plus the 4-pixel tile
    // inset on each side, all scaled.
    return QSize(scaled(200), workLineHeights(option.font, memo) + 2 * scaled(12) + scaled(8));
}

int ItemTileDelegate::categoryTextHeight(const QFont& base)
{
    // A label line, a 2-pixel gap and a spell line, matching paintCategoryItem.
    return QFontMetrics(sized(base, scaled(14), true)).height() + scaled(2) +
           QFontMetrics(sized(base, scaled(11))).height();
}

QString ItemTileDelegate::cutTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // An invalid label means the row has no record, so there is nothing to tell.
    if (!index.data(AtelierRole::Label).isValid())
        return QString();
    const QString label = index.data(AtelierRole::Label).toString();
    const QString spell = index.data(AtelierRole::Spell).toString();
    // The same insets as the painting below: the tile inside its cell, the text inside the tile.
    const bool materials = m_mode == AtelierMode::materials;
    // For example, a 200-pixel cell at scale 1 in materials mode leaves 200 − 8 − 16 = 176 pixels
    // for text.
    const int width = option.rect.width() - 2 * scaled(4) - 2 * scaled(materials ? 8 : 16);
    const auto fits = [width](const QFont& font, const QString& text) {
        return QFontMetrics(font).horizontalAdvance(text) <= width;
    };
    QStringList lines{label, spell};
    bool cut = !fits(sized(option.font, scaled(materials ? 14 : 20), true), label) ||
               !fits(sized(option.font, scaled(materials ? 11 : 12)), spell);
    if (!materials) {
        const QString memo = index.data(AtelierRole::Memo).toString();
        if (!memo.isEmpty()) {
            // Measured with the same prefix that paintWork draws, so the test matches the painted
            // width.
            lines << QStringLiteral("📝 ") + memo;
            cut = cut || !fits(sized(option.font, scaled(12), false, true), lines.last());
        }
    }
    // Every line is returned when any one is cut, so the tooltip shows the tile's whole text.
    return cut ? lines.join(QLatin1Char('\n')) : QString();
}

bool ItemTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString texts = cutTexts(option, index);
    // Hides any tooltip left from another tile; passing the rect lets Qt hide this one when the
    // cursor leaves the cell.
    if (texts.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), texts, view->viewport(), option.rect);
    // Handled either way, so the base delegate does not show a tooltip of its own.
    return true;
}

void ItemTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // An invalid label means the row has no record; the cell stays blank.
    if (!index.data(AtelierRole::Label).isValid())
        return;
    // Saved and restored so the brush, pen, font and antialiasing do not carry over into the next
    // cell.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (m_mode == AtelierMode::materials)
        paintCategoryItem(p, option, index);
    else
        paintWork(p, option, index);
    p->restore();
}

void ItemTileDelegate::paintCategoryItem(QPainter* p, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const QColor color = index.data(AtelierRole::Color).value<QColor>();
    const bool selected = index.data(AtelierRole::Selected).toBool();
    // Half of the 8-pixel gap on every side of the cell.
    const QRectF tile = QRectF(option.rect).adjusted(scaled(4), scaled(4), -scaled(4), -scaled(4));
    const qreal radius = scaled(8);
    if (selected) {
        // When selected, the tile gets a light 0.15 tint and a 3-pixel outline in the category
        // colour.
        const qreal w = scaled(3);
        p->setBrush(Tone::withAlpha(color, 0.15));
        p->setPen(QPen(color, w));
        p->drawRoundedRect(tile.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius, radius);
    } else {
        drawBox(p, tile, argb(currentTheme().card), faintBorder(), radius);
    }

    const QFont labelFont = sized(option.font, scaled(14), true);
    const QFont spellFont = sized(option.font, scaled(11));
    const int labelHeight = QFontMetrics(labelFont).height();
    const int spellHeight = QFontMetrics(spellFont).height();
    const QRect content = tile.toRect().adjusted(scaled(8), 0, -scaled(8), 0);
    // Centres the two lines and their 2-pixel gap vertically in the tile.
    const int top = content.top() + (content.height() - labelHeight - scaled(2) - spellHeight) / 2;

    // The fill as it appears on screen, so readableOn can judge the text colours against it.
    const QColor fill = selected ? Tone::over(Tone::withAlpha(color, 0.15), option.palette.color(QPalette::Window))
                                 : argb(currentTheme().card);
    p->setFont(labelFont);
    // A selected label keeps the category colour when readableOn accepts it.
    p->setPen(Tone::readableOn(fill, selected ? color : option.palette.color(QPalette::Text), Tone::kTextRatio * 1.1));
    drawElided(p, QRect(content.left(), top, content.width(), labelHeight), index.data(AtelierRole::Label).toString(),
               Qt::AlignCenter);
    p->setFont(spellFont);
    p->setPen(Tone::readableOn(fill, kGrey, Tone::kTextRatio * 1.1));
    drawElided(p, QRect(content.left(), top + labelHeight + scaled(2), content.width(), spellHeight),
               index.data(AtelierRole::Spell).toString(), Qt::AlignCenter);
}

void ItemTileDelegate::paintWork(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QColor highlight = argb(currentTheme().highlight());
    const bool selected = index.data(AtelierRole::Selected).toBool();
    const QRectF tile = QRectF(option.rect).adjusted(scaled(4), scaled(4), -scaled(4), -scaled(4));
    const qreal radius = scaled(8);
    if (selected) {
        // A selected work tile gets a faint highlight tint and an outline in the accent colour.
        const qreal w = scaled(2);
        p->setBrush(Tone::withAlpha(highlight, 0.10));
        p->setPen(QPen(Tone::accentMark(), w));
        p->drawRoundedRect(tile.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius, radius);
    } else {
        drawBox(p, tile, argb(currentTheme().card), faintBorder(), radius);
    }

    const QFont labelFont = sized(option.font, scaled(20), true);
    const QFont smallFont = sized(option.font, scaled(12));
    const QFont memoFont = sized(option.font, scaled(12), false, true);
    const int labelHeight = QFontMetrics(labelFont).height();
    const int smallHeight = QFontMetrics(smallFont).height();
    const QString memo = index.data(AtelierRole::Memo).toString();
    const QRect content = tile.toRect().adjusted(scaled(16), scaled(12), -scaled(16), -scaled(12));

    const QColor fill = selected ? Tone::over(Tone::withAlpha(highlight, 0.10), option.palette.color(QPalette::Base))
                                 : argb(currentTheme().card);
    // Laid out from the top down; workLineHeights must follow the same steps and gaps.
    int y = content.top();
    p->setFont(labelFont);
    p->setPen(Tone::readableOn(fill, option.palette.color(QPalette::Text)));
    drawElided(p, QRect(content.left(), y, content.width(), labelHeight), index.data(AtelierRole::Label).toString(),
               Qt::AlignLeft | Qt::AlignVCenter);
    y += labelHeight + scaled(4);
    p->setFont(smallFont);
    p->setPen(Tone::readableOn(fill, kGrey, Tone::kTextRatio * 1.1));
    drawElided(p, QRect(content.left(), y, content.width(), smallHeight), index.data(AtelierRole::Spell).toString(),
               Qt::AlignLeft | Qt::AlignVCenter);
    if (!memo.isEmpty()) {
        y += smallHeight + scaled(2);
        p->setFont(memoFont);
        p->setPen(Tone::readableOn(fill, argb(Colors::orange)));
        drawElided(p, QRect(content.left(), y, content.width(), smallHeight), QStringLiteral("📝 ") + memo,
                   Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// ---- drag image ----

QPixmap moveChip(const QString& label, const QColor& color, int width)
{
    const int height = scaled(40);
    const int shadow = scaled(6);
    // Falls back to a ratio of 1 without a GUI application; the pixmap is sized in device pixels
    // and tagged with the ratio, so painting uses logical units.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(width + shadow, height + shadow) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = scaled(8);
    const QRectF chip(0, 0, width, height);
    // A soft shadow below the chip, so it reads as lifted off the screen.
    p.setPen(Qt::NoPen);
    // Draws one faint rounded rect per shadow pixel, each larger than the last and shifted 2
    // pixels down; the overlaps darken toward the chip.
    for (int i = shadow; i > 0; --i) {
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(chip.translated(0, scaled(2)).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), radius + i,
                          radius + i);
    }
    const qreal border = scaled(2);
    // Drawn over the shadow with a slight translucency and a white border, inset by half the
    // border width.
    p.setBrush(Tone::withAlpha(color, 0.9));
    p.setPen(QPen(Qt::white, border));
    p.drawRoundedRect(chip.adjusted(border / 2, border / 2, -border / 2, -border / 2), radius, radius);

    QFont font = QGuiApplication::font();
    // Sized through textPx rather than sized(), so kMinTextPx is not applied here.
    font.setPixelSize(textPx(14));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    drawElided(&p, chip.toRect().adjusted(scaled(12), 0, -scaled(12), 0), label, Qt::AlignVCenter | Qt::AlignLeft);
    return pixmap;
}
