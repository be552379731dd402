#include "desktop/dialogs/notice.h"

#include "desktop/style/ui_scale.h"

#include <QEvent>

Notice::Notice(QWidget* window)
    : QLabel(window)
{
    setObjectName(QStringLiteral("notice"));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
    hide();
}

Notice* Notice::current(QWidget* context)
{
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    for (Notice* n : window->findChildren<Notice*>(QString(), Qt::FindDirectChildrenOnly))
        return n;
    return nullptr;
}

void Notice::show(QWidget* context, const QString& text, int durationMs, const QColor& background)
{
    if (!context)
        return;
    Notice* n = current(context);
    if (!n)
        n = new Notice(context->window());
    n->present(text, durationMs, background);
}

void Notice::present(const QString& text, int durationMs, const QColor& background)
{
    m_duration = durationMs;
    m_background = background.isValid() ? background : QColor(0xFF323232);
    setText(text);
    QFont f = font();
    f.setPixelSize(scaled(14));
    setFont(f);
    setStyleSheet(
        QStringLiteral("QLabel#notice { background: %1; color: white; border-radius: %2px; padding: %3px %4px; }")
            .arg(m_background.name(QColor::HexArgb))
            .arg(scaled(4))
            .arg(scaled(12))
            .arg(scaled(16)));
    place();
    QLabel::show();
    raise();
    m_timer.start(durationMs);
}

void Notice::place()
{
    QWidget* window = parentWidget();
    const int margin = scaled(12);
    const int width = qMin(window->width() - 2 * margin, scaled(640));
    setFixedWidth(qMax(width, 50));
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - margin);
}

bool Notice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}
