#pragma once

#include <QStackedWidget>

class AtelierController;
class ManageDesktop;
class PuzzleController;
class PuzzleViewDesktop;
class QToolButton;
class StorageService;

enum class DesktopMode { puzzle, atelier, management, promptLab };

// The atelier page: a title bar with the back arrow and the materials/works switch over the atelier screen.
class AtelierPage : public QWidget {
    Q_OBJECT
public:
    AtelierPage(AtelierController& atelier, QWidget* body, QWidget* parent = nullptr);
    void refresh();

signals:
    void backRequested();

private:
    AtelierController& m_atelier;
    QToolButton* m_materials = nullptr;
    QToolButton* m_works = nullptr;
};

// Holds the four working screens, created once, and shows the one of the current mode.
class DesktopAtelierRoot : public QStackedWidget {
    Q_OBJECT
public:
    DesktopAtelierRoot(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                       QWidget* parent = nullptr);

    DesktopMode mode() const { return m_mode; }
    void _switchMode(DesktopMode mode);
    QWidget* screen(DesktopMode mode) const { return widget(int(mode)); }
    void setCurrentThemeIndex(int index);

    // The cartridge change confirmed on the canvas screen.
    void changeCartridge(const QString& id);
    // Stored data changed under the controllers (options screen).
    void onDataChanged();

signals:
    void themeChangeRequested(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    PuzzleController& m_puzzle;
    AtelierController& m_atelier;
    ManageDesktop* m_manage = nullptr;
    DesktopMode m_mode = DesktopMode::puzzle;
    bool m_started = false;
};
