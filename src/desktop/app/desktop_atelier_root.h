#pragma once

#include <QStackedWidget>

#include <array>

class QAbstractButton;
class AtelierController;
class ManageDesktop;
class PuzzleController;
class PuzzleViewDesktop;
class QToolButton;
class StorageService;

enum class DesktopMode { puzzle, atelier, management, promptLab };

class UndoControls;

// The atelier page: a title bar with the back arrow and the materials/works switch over the atelier screen.
class AtelierPage final : public QWidget {
    Q_OBJECT
public:
    AtelierPage(AtelierController& atelier, QWidget* body, QAbstractButton* drawerButton = nullptr,
                QWidget* parent = nullptr);
    void refresh();
    UndoControls* undoControls() const { return m_undo; }

signals:
    void backRequested();

private:
    AtelierController& m_atelier;
    UndoControls* m_undo = nullptr;
    QToolButton* m_materials = nullptr;
    QToolButton* m_works = nullptr;
};

// Holds the four working screens and shows the one of the current mode. Only the canvas is built
// before the first frame; the others are built once, right after it or when first asked for, and
// then kept alive while hidden.
class DesktopAtelierRoot final : public QStackedWidget {
    Q_OBJECT
public:
    DesktopAtelierRoot(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                       QWidget* parent = nullptr);

    DesktopMode mode() const { return m_mode; }
    void _switchMode(DesktopMode mode);
    QWidget* screen(DesktopMode mode);
    void setCurrentThemeIndex(int index);

    // The cartridge change confirmed on the canvas screen.
    void changeCartridge(const QString& id);
    // Stored data changed under the controllers (options screen).
    void onDataChanged();

signals:
    void themeChangeRequested(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _buildScreen(DesktopMode mode);
    // One step of what follows the first frame per pass of the event loop: 0 waits for the canvas's
    // load, 1 loads the atelier, and each step after builds one hidden screen.
    void startAfterFirstFrame(int step);

    PuzzleController& m_puzzle;
    AtelierController& m_atelier;
    StorageService& m_storage;
    std::array<QWidget*, 4> m_screens{};
    ManageDesktop* m_manage = nullptr;
    int m_themeIndex = 0;
    DesktopMode m_mode = DesktopMode::puzzle;
    bool m_started = false;
};
