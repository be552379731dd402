#include "desktop/widgets/fit_scroll.h"

#include "desktop/style/ui_scale.h"

#include <QEvent>
#include <QScrollArea>

#include <optional>

QScrollArea* fitScroll(QWidget* content, QWidget* parent, const QString& name, Qt::ScrollBarPolicy sideways)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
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
        if (watched == m_watched && event->type() == QEvent::Resize)
            check();
        return QObject::eventFilter(watched, event);
    }

private:
    void check()
    {
        const bool narrow = m_watched->width() < m_threshold();
        if (m_narrow && *m_narrow == narrow)
            return;
        m_narrow = narrow;
        m_apply(narrow);
    }

    QWidget* m_watched;
    std::function<int()> m_threshold;
    std::function<void(bool)> m_apply;
    std::optional<bool> m_narrow;
};

} // namespace

void onNarrow(QWidget* watched, std::function<int()> threshold, std::function<void(bool)> apply)
{
    new NarrowWatch(watched, std::move(threshold), std::move(apply));
}
