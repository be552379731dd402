#pragma once

#include <QWidget>

// The single application window. It keeps the scale factor in step with its width.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1290;
    static constexpr int kHeight = 2160;
    static constexpr int kMinWidth = 320;
    static constexpr int kMinHeight = 600;

    explicit MainWindow(QWidget* parent = nullptr);

    // Puts the root screen into the window.
    void setRoot(QWidget* root);
    // Initial size clipped to the screen, limits, centre-left alignment, shown and focused.
    void showAtStart();
    // Shows the window in front of the others, restored if it was minimised.
    void bringToFront();
    // The size showAtStart gives the window: the full size, within the screen's available area.
    static QSize startSize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_root = nullptr;
};
