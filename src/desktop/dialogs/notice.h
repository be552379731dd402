#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QTimer>

// Transient notices at the bottom of the window. A new notice replaces the one shown.
class Notice final : public QLabel {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 4000;

    // Shows `text` over the window of `context`; nothing happens when the context is gone.
    static void show(QWidget* context, const QString& text, int durationMs = kDefaultMs,
                     const QColor& background = QColor());
    // The notice currently shown in the window of `context`, for tests.
    static Notice* current(QWidget* context);

    QString message() const { return text(); }
    int durationMs() const { return m_duration; }
    QColor background() const { return m_background; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Notice(QWidget* window);
    void present(const QString& text, int durationMs, const QColor& background);
    void place();

    QTimer m_timer;
    int m_duration = kDefaultMs;
    QColor m_background;
};
