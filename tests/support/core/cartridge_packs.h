#pragma once

#include "core/models/json.h"
#include "core/services/storage_service.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>

// Packs and stores for the cartridge pack tests.

// The metadata of a pack exported from cartridge A.
Json packMetadata(const std::string& exportedAt = "2024-05-06T07:08:09.123");
// The compact JSON text of the value in UTF-8.
QByteArray bytesOf(const Json& value);
// A whole pack with that payload.
QByteArray packWith(const Json& payload);
// A payload whose every field is valid; tests replace one field at a time.
Json validPayload();
Json payloadWith(const std::string& field, const Json& value);
// Makes B the current cartridge, already holding data of every kind that an import could replace.
void fillB(StorageService& store);
// The import as the options screen runs it once the user has accepted the warning: the notice shown.
QString importNotice(StorageService& store, const QString& id, QByteArrayView bytes);
// Arrays (or other brackets) nested `depth` deep, as JSON text.
QString nested(int depth, char open = '[', char close = ']');
