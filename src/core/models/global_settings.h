#pragma once

#include "core/models/json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A member of the stored settings has the wrong type.
class SettingsFormatError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cartridge names and the two values carried along with them.
struct GlobalSettings {
    QString currentCartridgeId;
    QList<QPair<QString, QString>> cartridgeNames; // identifier -> name, in insertion order
    QStringList externalUrls;

    static GlobalSettings initial();
    // Throws SettingsFormatError on a member of the wrong type.
    static GlobalSettings fromJson(const Json& object);
    Json toJson() const;

    // The name of a cartridge, or nothing when there is none.
    std::optional<QString> nameOf(const QString& id) const;
    void setName(const QString& id, const QString& name);

    bool operator==(const GlobalSettings&) const = default;
};
