#pragma once

#include "core/models/json.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

class AtelierController;
class QGraphicsDropShadowEffect;
class QMimeData;

// A frame that takes some drags and knows while one of them hovers over it, for its painting.
class HoverDropFrame : public QFrame {
public:
    using QFrame::QFrame;
    bool isDragOver() const { return m_dragOver; }

protected:
    virtual bool accepts(const QMimeData* data) const = 0;
    // Called for an accepted drop, after the hover look is gone.
    virtual void dropped(const QMimeData* data) = 0;

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_dragOver = false;
};

// One of the six sectors of the studio deck: the caption and icon of its slot card.
struct SectorDefinition {
    QString l;
    QString icon; // Material Icons ligature
    QString role;
};

// Small helpers shared by the studio panels.
namespace studio {

// A panel's own style sheet: scroll areas show the panel behind them. Having a sheet of its own also
// makes the fonts set on its children survive a change of the application's sheet (a theme change).
inline const QString panelStyleSheet = QStringLiteral(
    "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }");

void setPixelFont(QWidget* widget, double pixelSize, bool bold = false, bool italic = false);
void setTextColor(QWidget* widget, const QColor& color);
// A thin line in the theme's divider colour.
QFrame* divider(QWidget* parent, QFrame::Shape shape = QFrame::HLine);
// A rounded label chip, the image that follows the pointer while a record is dragged.
QPixmap chipPixmap(const QString& text, const QColor& background, const QColor& foreground);

} // namespace studio

// A label that wraps over at most `maxLines` lines and ends the last one with an ellipsis.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(int maxLines = 1, QWidget* parent = nullptr);

    int maxLines() const { return m_maxLines; }
    // The lines as drawn at the given width.
    QStringList visibleLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maxLines;
};

// Lays its items out in rows that wrap, like chips.
class StudioFlowLayout : public QLayout {
public:
    explicit StudioFlowLayout(QWidget* parent = nullptr, int spacing = 6);
    ~StudioFlowLayout() override;

    void setSpacingBoth(int spacing);
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
};

// A frame that shows a record and can be clicked or dragged away carrying that record.
class RecordDragFrame : public QFrame {
    Q_OBJECT
public:
    explicit RecordDragFrame(QWidget* parent = nullptr);

    const Json& record() const { return m_record; }
    void setRecord(const Json& record) { m_record = record; }
    void setDraggable(bool draggable) { m_draggable = draggable; }
    // Image under the pointer while dragged.
    void setDragImage(std::function<QPixmap()> image) { m_dragImage = std::move(image); }

signals:
    void clicked();
    void dragStarted();
    // `accepted` is true when a drop target took the record.
    void dragFinished(bool accepted);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startDrag();

    Json m_record = Json::object();
    bool m_draggable = true;
    bool m_pressed = false;
    QPoint m_pressPos;
    std::function<QPixmap()> m_dragImage;
};

// The card of one studio slot: shows the slot's record, takes records dropped on it, opens the
// picker on a click and empties the slot on a right click.
class DesktopSlotCard : public HoverDropFrame {
    Q_OBJECT
public:
    DesktopSlotCard(AtelierController& controller, int slotIndex, SectorDefinition sector, const QColor& color,
                    std::function<void()> onTap, QWidget* parent = nullptr);

    int slotIndex() const { return m_slotIndex; }
    bool isFilled() const;
    // The bold title of a filled card, or the sector caption of an empty one.
    QString titleText() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool accepts(const QMimeData* data) const override;
    void dropped(const QMimeData* data) override;

private:
    void refresh();
    void applyScale();
    int iconBlockWidth() const;
    int checkWidth() const;

    AtelierController& m_controller;
    int m_slotIndex;
    SectorDefinition m_sector;
    QColor m_color;
    std::function<void()> m_onTap;
    QLabel* m_caption = nullptr;
    ElidedLabel* m_title = nullptr;
};

// The copy or action button of a slot group: an upright block with icon and caption, or a small
// copy icon.
class StudioCopyButton : public QAbstractButton {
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
