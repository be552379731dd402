#pragma once

#include <QPointer>
#include <QWidget>

class AtelierController;
class DesktopAtelierRoot;
class PuzzleController;
class StorageService;

// Starts the canvas controller once the first frame is up and hosts the root screen.
class PuzzleGateway final : public QWidget {
    Q_OBJECT
public:
    PuzzleGateway(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                  QWidget* parent = nullptr);
    DesktopAtelierRoot* root() const { return m_root; }

signals:
    // Once, from the event loop right after the first paint: work that can wait for the first frame.
    void firstFrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PuzzleController& m_puzzle;
    DesktopAtelierRoot* m_root = nullptr;
    bool m_started = false;
};

// The application root: applies the theme and shows the gateway.
class MyApp final : public QWidget {
    Q_OBJECT
public:
    MyApp(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage, QWidget* parent = nullptr);

    int currentThemeIndex() const { return m_currentThemeIndex; }
    PuzzleGateway* gateway() const { return m_gateway; }

    // Reads the stored theme index and applies it.
    void _loadTheme();
    // Stores the index, then applies the theme with a short cross-fade.
    void _handleThemeChange(int index);

private:
    int storedThemeIndex() const;
    void applyCurrentTheme(bool fade);

    StorageService& m_storage;
    PuzzleGateway* m_gateway = nullptr;
    int m_currentThemeIndex = 0;
};
