/*
 * Wraps content in a frameless scroll area and watches a widget's shown width: onNarrow attaches a
 * NarrowWatch that rechecks on resizes of the widget or its enclosing viewport and on scale
 * changes, and calls back only when the narrow state flips.
 */
#include "desktop/widgets/fit_scroll.h"

#include "desktop/style/ui_scale.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>
#include <optional>

QScrollArea* fitScroll(QWidget* content, QWidget* parent, const QString& name, Qt::ScrollBarPolicy sideways)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    // Resizable content follows the area's size, so it only scrolls once its minimum exceeds what
    // the area shows.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(sideways);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    // The screen's own background shows through, whatever the theme.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

namespace {

class NarrowWatch final : public QObject {
public:
    // Parented to the watched widget, the watch and its connections end when that widget is
    // deleted.
    NarrowWatch(QWidget* watched, std::function<int()> threshold, std::function<void(bool)> apply)
        : QObject(watched)
        , m_watched(watched)
        , m_threshold(std::move(threshold))
        , m_apply(std::move(apply))
    {
        watched->installEventFilter(this);
        connect(&UiScale::instance(), &UiScale::changed, this, [this] { check(); });
        check();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((watched == m_watched || watched == m_viewport) && event->type() == QEvent::Resize)
            check();
        return QObject::eventFilter(watched, event);
    }

private:
    // Inside a scroll area the widget is at least as wide as its own minimum, which a wide layout
    // keeps wide: what counts is the width the area shows.
    int shownWidth()
    {
        int width = m_watched->width();
        // Walks up to the first ancestor that is a scroll area's viewport, so a widget nested deep
        // inside the content still finds it.
        for (QWidget* w = m_watched->parentWidget(); w; w = w->parentWidget()) {
            auto* scroll = qobject_cast<QScrollArea*>(w->parentWidget());
            if (!scroll || scroll->viewport() != w)
                continue;
            // The viewport is filtered too, since a shrinking window resizes it while the content
            // keeps its minimum width; the QPointer clears itself if the viewport is deleted.
            if (m_viewport != w) {
                m_viewport = w;
                w->installEventFilter(this);
            }
            return std::min(width, w->width());
        }
        return width;
    }

    void check()
    {
        const bool narrow = shownWidth() < m_threshold();
        // The first check always calls apply, as no state is stored yet; after that only a flip
        // does.
        if (m_narrow && *m_narrow == narrow)
            return;
        m_narrow = narrow;
        m_apply(narrow);
    }

    QWidget* m_watched;
    QPointer<QWidget> m_viewport;
    std::function<int()> m_threshold;
    std::function<void(bool)> m_apply;
    std::optional<bool> m_narrow;
};

} // namespace

void onNarrow(QWidget* watched, std::function<int()> threshold, std::function<void(bool)> apply)
{
    new NarrowWatch(watched, std::move(threshold), std::move(apply));
}
