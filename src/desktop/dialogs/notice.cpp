/*
 * Shows a transient banner at the bottom of a window, as a label that is a direct child of that
 * window. The static show calls reuse the notice already in the window, or create one, so a new
 * message replaces the one shown. setAction sets up the optional button, and present then styles,
 * sizes and places the notice and starts its hide timer. An event filter on the window places the
 * notice again whenever the window is resized while it is showing.
 */
#include "desktop/dialogs/notice.h"

#include "desktop/style/tone.h"
#include "desktop/style/ui_scale.h"

#include <QEvent>
#include <QPushButton>

Notice::Notice(QWidget* window)
    : QLabel(window)
{
    setObjectName(QStringLiteral("notice"));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Starts transparent to the mouse; setAction turns this off only while an action is set.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    // Watching the window lets eventFilter keep the notice centred at the bottom across resizes.
    window->installEventFilter(this);
    hide();
}

Notice* Notice::current(QWidget* context)
{
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    // Returns the first direct-child Notice. show only creates one when this finds none, so each
    // window holds at most one notice made by show.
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
    // An empty action hides any button left over from an earlier notice that had one.
    n->setAction(QString(), {});
    n->present(text, durationMs, background);
}

void Notice::show(QWidget* context, const QString& text, int durationMs, const QColor& background,
                  const QString& actionText, std::function<void()> action)
{
    if (!context)
        return;
    Notice* n = current(context);
    if (!n)
        n = new Notice(context->window());
    n->setAction(actionText, std::move(action));
    n->present(text, durationMs, background);
}

QPushButton* Notice::actionButton() const
{
    // The button is kept and only hidden when a notice has no action, so m_action decides whether
    // it counts.
    return m_action ? m_button : nullptr;
}

void Notice::setAction(const QString& actionText, std::function<void()> action)
{
    m_action = std::move(action);
    // Only a notice with an action takes the pointer; the others let clicks through to the screen.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_action);
    if (!m_action) {
        if (m_button)
            m_button->hide();
        return;
    }
    if (!m_button) {
        m_button = new QPushButton(this);
        m_button->setObjectName(QStringLiteral("noticeAction"));
        m_button->setCursor(Qt::PointingHandCursor);
        connect(m_button, &QPushButton::clicked, this, [this] {
            // Taken first: the action may show the next notice, with an action of its own.
            const std::function<void()> action = m_action;
            hide();
            if (action)
                action();
        });
    }
    m_button->setText(actionText);
    m_button->show();
}

void Notice::present(const QString& text, int durationMs, const QColor& background)
{
    m_duration = durationMs;
    // An invalid colour, such as the default argument, falls back to a fixed default fill.
    m_background = background.isValid() ? background : QColor(0xFF323232);
    // The colour keeps its meaning, deepened as far as white text on it needs (bright reds, teals
    // and oranges are too pale for it).
    const QColor fill = Tone::readableOn(Qt::white, m_background);
    setText(text);
    QFont f = font();
    f.setPixelSize(textPx(14));
    setFont(f);
    // The action sits at the right, beside the text, inside the right padding.
    int reserve = 0;
    if (actionButton()) {
        m_button->setFont(f);
        m_button->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: white; font-weight: bold; "
                           "border: 1px solid white; border-radius: %1px; padding: %2px %3px; }")
                .arg(scaled(4))
                .arg(scaled(4))
                .arg(scaled(10)));
        m_button->adjustSize();
        // The button width plus a gap is added to the label's right padding, so the wrapped text
        // stops short of the button. For example, with scaled values of 16 and 12, a 90 px button
        // gives 16 + 90 + 12 = 118 px of right padding.
        reserve = m_button->width() + scaled(12);
    }
    setStyleSheet(QStringLiteral("QLabel#notice { background: %1; color: white; border-radius: %2px; "
                                 "padding: %3px %4px %3px %5px; }")
                      .arg(fill.name(QColor::HexArgb))
                      .arg(scaled(4))
                      .arg(scaled(12))
                      .arg(scaled(16) + reserve)
                      .arg(scaled(16)));
    place();
    QLabel::show();
    raise();
    // Restarting the single-shot timer gives a replacing notice its full duration; the timeout
    // hides it.
    m_timer.start(durationMs);
}

void Notice::place()
{
    QWidget* window = parentWidget();
    const int margin = scaled(12);
    // The width is the window width minus both margins, capped at scaled(640) and never below 50
    // px. For example, a 400 px window with 12 px margins gives 376 px.
    const int width = qMin(window->width() - 2 * margin, scaled(640));
    setFixedWidth(qMax(width, 50));
    adjustSize();
    // adjustSize runs first, so the height matches the text wrapped at the fixed width. The notice
    // is then centred horizontally and sits one margin above the window's bottom edge.
    move((window->width() - this->width()) / 2, window->height() - height() - margin);
    // The button is right-aligned inside the right padding and centred vertically.
    if (actionButton())
        m_button->move(this->width() - m_button->width() - scaled(16), (height() - m_button->height()) / 2);
}

bool Notice::eventFilter(QObject* watched, QEvent* event)
{
    // Only a visible notice is placed again; a hidden one is placed anew by present.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}
