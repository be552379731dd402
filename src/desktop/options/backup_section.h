#pragma once

#include <QWidget>

class AtelierController;
class FilledButton;
class PuzzleController;
class StorageService;

// "📦 バックアップ・共有": pack export and import, and the danger card that resets the current cartridge.
class BackupSection final : public QWidget {
    Q_OBJECT
public:
    BackupSection(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                  QWidget* parent = nullptr);

    void exportCartridge();
    void importCartridge();
    void _confirmReset();

signals:
    // An import changed stored data: the root reloads the atelier, then syncs the canvas.
    void dataChanged();

private:
    QWidget* buildShareCards();
    QWidget* buildDangerCard();
    void refresh();
    void reset();

    PuzzleController& m_puzzle;
    AtelierController& m_atelier;
    StorageService& m_storage;
    FilledButton* m_resetButton = nullptr;
};
