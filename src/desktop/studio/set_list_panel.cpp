/*
 * Lists the sets stored under one StorageService key as clickable lines in a scroll area, reusing
 * pooled Line widgets, with a placeholder when the list is empty. reload() reads the string list,
 * reverses it if asked, and fills the lines with deck::setSummary text. A click hands the line's
 * set to onLoad, and its delete icon hands it to onDelete. Whether a line has a delete icon is
 * fixed when the line is built, from whether onDelete is set at that moment, so onDelete has to be
 * assigned before the first reload creates lines.
 */
#include "desktop/studio/set_list_panel.h"

#include "core/controllers/atelier_deck.h"
#include "core/services/storage_service.h"
#include "desktop/studio/elided_label.h"
#include "desktop/studio/studio_style.h"
#include "desktop/style/icons.h"
#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// A clickable line: the set's summary over at most two lines, the delete icon, a divider below.
class SetListPanel::Line final : public QFrame {
public:
    std::function<void()> onClick;
    ElidedLabel* label = nullptr;
    QToolButton* remove = nullptr; // only on deletable lists
    // The stored set string itself, so the callbacks receive it rather than the summary shown in
    // the label.
    QString set;

    Line(bool removable, QWidget* parent)
        : QFrame(parent)
    {
        setObjectName(QStringLiteral("studioListLine"));
        setCursor(Qt::PointingHandCursor);
        // Hover events make the line repaint on enter and leave, so the underMouse tint in
        // paintEvent follows the pointer.
        setAttribute(Qt::WA_Hover);
        auto* column = new QVBoxLayout(this);
        column->setSpacing(0);
        auto* row = new QHBoxLayout;
        label = new ElidedLabel(2, this);
        label->setObjectName(QStringLiteral("studioListText"));
        row->addWidget(label, 1);
        if (removable) {
            remove = new QToolButton(this);
            remove->setObjectName(QStringLiteral("favoriteDelete"));
            remove->setToolTip(QStringLiteral("削除"));
            remove->setAutoRaise(true);
            remove->setCursor(Qt::PointingHandCursor);
            row->addWidget(remove, 0, Qt::AlignTop);
        }
        column->addLayout(row);
        column->addSpacing(scaled(4));
        column->addWidget(studio::divider(this));
    }

    void applyScale()
    {
        studio::setPixelFont(label, 12);
        layout()->setContentsMargins(scaled(8), scaled(6), scaled(4), scaled(6));
        if (remove) {
            remove->setIcon(Icons::icon(QStringLiteral("delete"), Tone::grey(), scaled(16)));
            remove->setIconSize(QSize(scaled(16), scaled(16)));
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a release inside the line counts, so moving off before letting go cancels the
        // click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
    void paintEvent(QPaintEvent*) override
    {
        // Lines not under the pointer paint nothing and show the background behind them.
        if (underMouse()) {
            QPainter p(this);
            p.fillRect(rect(), Tone::withAlpha(Tone::highlight(), 0.08));
        }
    }
};

SetListPanel::SetListPanel(const QString& key, bool oldestFirst, QWidget* parent)
    : QScrollArea(parent)
    , m_key(key)
    , m_oldestFirst(oldestFirst)
    , m_lines([this](int index) { return makeLine(index); })
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_empty = new QLabel(QStringLiteral("データなし"), content);
    m_empty->setObjectName(QStringLiteral("studioListEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    studio::setTextColor(m_empty, Tone::grey());
    m_layout->addWidget(m_empty);
    m_layout->addStretch(1);
    setWidget(content);
}

void SetListPanel::reload(StorageService& storage)
{
    QStringList sets;
    try {
        // A missing key yields an empty list through value_or, and a StorageKindError leaves the
        // list empty as well.
        sets = storage.getStringList(m_key).value_or(QStringList());
    } catch (const StorageKindError&) {
        // A value of another kind reads as no list.
    }
    // With oldestFirst the stored order is reversed: stored a, b, c shows as c, b, a.
    if (m_oldestFirst)
        std::reverse(sets.begin(), sets.end());
    const int count = static_cast<int>(sets.size());
    m_lines.showFirst(count, [&](Line* line, int i) {
        // The set and summary are written on every reload, because a pooled line may have shown
        // another set before.
        line->set = sets[i];
        line->label->setText(deck::setSummary(sets[i]));
    });
    m_empty->setVisible(count == 0);
    // Runs after every reload, so lines the pool has just created also get their fonts, margins
    // and icons.
    applyScale();
}

void SetListPanel::applyScale()
{
    studio::setPixelFont(m_empty, 12);
    for (Line* line : m_lines)
        line->applyScale();
}

SetListPanel::Line* SetListPanel::makeLine(int index)
{
    auto* line = new Line(static_cast<bool>(onDelete), widget());
    if (line->remove) {
        // line->set is read at click time, so a reused line acts on the set it shows now.
        connect(line->remove, &QToolButton::clicked, this, [this, line] {
            if (onDelete)
                onDelete(line->set);
        });
    }
    line->onClick = [this, line] {
        if (onLoad)
            onLoad(line->set);
    };
    m_layout->insertWidget(index, line);
    return line;
}
