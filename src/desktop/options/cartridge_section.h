#pragma once

#include "core/models/json.h"

#include <QList>
#include <QWidget>

#include <vector>

class AtelierController;
class Card;
class CartridgeTile;
class PuzzleController;
class QLineEdit;
class StorageService;
class TextLabel;
class ToggleSwitch;

// "💾 カートリッジ (セーブデータ)": stored counts, the cartridge tiles, the name field and, for
// cartridge A, the default-data switch.
class CartridgeSection final : public QWidget {
    Q_OBJECT
public:
    CartridgeSection(PuzzleController& puzzle, AtelierController& atelier, StorageService& storage,
                     QWidget* parent = nullptr);

    // Puts the current cartridge's stored name into the field (empty when it has none).
    void _syncTextControllerWithGlobal();
    // Trims the field; a non-empty name opens the confirmation.
    void _submitName();
    void _showConfirmNameChangeDialog(const QString& name);
    void _switchTo(const QString& id);
    void _setUseDefault(bool on);
    // Writes the switch (turning it on also clears a hide-default switch), then reloads.
    void _applyUseDefault(bool on);

    // Sums of the "items" of every work folder and every material category.
    static int countItems(const std::vector<Json>& containers);

signals:
    // Stored data changed under the controllers: the root reloads the atelier, then syncs the canvas.
    void dataChanged();

private:
    QWidget* buildUsageCard();
    QWidget* buildCartridgeCard();
    QWidget* buildDefaultDataCard();
    void refresh();
    void refreshUsage();
    bool useDefaultA() const;

    PuzzleController& m_puzzle;
    AtelierController& m_atelier;
    StorageService& m_storage;
    TextLabel* m_worksCount = nullptr;
    TextLabel* m_materialsCount = nullptr;
    QList<CartridgeTile*> m_tiles;
    QLineEdit* m_name = nullptr;
    Card* m_defaultCard = nullptr;
    ToggleSwitch* m_useDefault = nullptr;
};
