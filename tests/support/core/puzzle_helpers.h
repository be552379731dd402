#pragma once

#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_service.h"

#include <QList>
#include <QString>
#include <QStringList>

// A blue piece of cartridge A named after its id; the spell is the id unless one is given.
PiecePtr piece(const QString& id, bool locked = false, const QString& spell = QString());
// The ids of the canvas pieces in order, joined by commas.
QString order(const PuzzleController& controller);
// The ids of the pieces stored under `key`, in order.
QStringList storedIds(const StorageService& store, const QString& key);
// Puts the pieces onto the canvas one by one, as the user would drop them.
void fill(PuzzleController& controller, const QList<PiecePtr>& pieces);
