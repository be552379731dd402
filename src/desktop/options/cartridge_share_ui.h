#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QWidget;
class StorageService;

// The pack export and import as the options screen runs them: file dialogs, the overwrite warning
// and the notices around the widget-free pack operations.
namespace CartridgeShare {

// Builds the pack of cartridge `id` and saves it where the user chooses, as UTF-8.
void exportCartridge(QWidget* screen, StorageService& storage, const QString& id);

// Lets the user pick a pack and, once the overwrite warning is accepted, writes it into cartridge
// `id`. `completion` runs only after a successful import and only while `screen` exists.
void importCartridge(QWidget* screen, StorageService& storage, const QString& id, std::function<void()> completion);

// The red background of the import's failure notices.
QColor failureBackground();

} // namespace CartridgeShare
