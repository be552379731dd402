#pragma once

#include "core/models/json.h"
#include "core/models/clock.h"

#include <QString>

#include <memory>
#include <stdexcept>

// A member of a stored piece has a type the reader cannot accept.
class PieceFormatError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One piece of the canvas or of the canvas's toy box.
struct PromptPiece {
    QString id;
    QString name;
    QString spell;
    quint32 colorValue = 0xFF808080u;
    bool isLocked = false;
    qint64 sortOrder = 1;
    QString slotId = QStringLiteral("A");
    Clock::LocalTime createdAt;
    // In the negative lane; stored as "isNegative" only when true, so older data reads as positive.
    bool isNegative = false;

    static constexpr quint32 kDefaultColor = 0xFF808080u;

    // Tolerant reader: accepts older member names and falls back on defaults; throws
    // PieceFormatError only for a non-boolean lock or a non-integer "sortOrder".
    static PromptPiece fromJson(const Json& object);
    Json toJson() const;
    // The text of toJson(), written without building it: every canvas save writes all pieces.
    QString toJsonText() const;
    // Appends toJsonText() as an entry of a stored string list (a quoted JSON string, UTF-8),
    // written straight into place.
    void appendListEntry(QByteArray& out) const;
    PromptPiece copyWith(bool locked) const;

    bool operator==(const PromptPiece&) const = default;
};

using PiecePtr = std::shared_ptr<PromptPiece>;

inline PiecePtr makePiece(PromptPiece piece)
{
    return std::make_shared<PromptPiece>(std::move(piece));
}
