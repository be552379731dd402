#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>

class QPushButton;

// Transient notices at the bottom of the window. A new notice replaces the one shown.
class Notice final : public QLabel {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 4000;

    // Shows `text` over the window of `context`; nothing happens when the context is gone.
    static void show(QWidget* context, const QString& text, int durationMs = kDefaultMs,
                     const QColor& background = QColor());
    // The same with a button at its right: pressing it hides the notice and runs `action`.
    static void show(QWidget* context, const QString& text, int durationMs, const QColor& background,
                     const QString& actionText, std::function<void()> action);
    // The notice currently shown in the window of `context`, for tests.
    static Notice* current(QWidget* context);

    QString message() const { return text(); }
    int durationMs() const { return m_duration; }
    QColor background() const { return m_background; }
    // The action button, or nothing when the notice has no action.
    QPushButton* actionButton() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Notice(QWidget* window);
    void present(const QString& text, int durationMs, const QColor& background);
    void setAction(const QString& actionText, std::function<void()> action);
    void place();

    QTimer m_timer;
    int m_duration = kDefaultMs;
    QColor m_background;
    QPushButton* m_button = nullptr;
    std::function<void()> m_action;
};
