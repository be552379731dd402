#pragma once

#include "core/models/json.h"
#include "core/models/prompt_piece.h"

#include <QMimeData>
#include <QPoint>

#include <optional>
#include <vector>

// Typed drag payloads. In-process drags also carry the object itself, so identity is kept.
namespace Mime {
inline const QString pieceId = QStringLiteral("application/x-lumivox-piece-id");
inline const QString piece = QStringLiteral("application/x-lumivox-piece");
inline const QString itemIndex = QStringLiteral("application/x-lumivox-item-index");
inline const QString record = QStringLiteral("application/x-lumivox-record");
// Copies of the records an atelier tile drag carries: the grabbed tile's, or the whole selection's.
inline const QString itemRecords = QStringLiteral("application/x-lumivox-item-records");
} // namespace Mime

// What an atelier tile drag carries besides its index: copies taken when the drag starts, so that a
// target keeps them whatever later happens to the items.
struct ItemRecords {
    std::vector<Json> records; // in list order
    size_t grabbed = 0;        // the position of the grabbed tile's record among them
    const Json& grabbedRecord() const { return records[grabbed]; }
};

class LumivoxMimeData final : public QMimeData {
    Q_OBJECT
public:
    static LumivoxMimeData* forPieceId(const QString& id);
    static LumivoxMimeData* forPiece(const PiecePtr& piece);
    static LumivoxMimeData* forItemIndex(int index);
    // An atelier tile: its index when the tile may be moved (a protected one is only copied), and
    // copies of the records it carries. `grabbed` must be a position in `records`.
    static LumivoxMimeData* forItemTile(std::optional<int> index, const std::vector<Json>& records, size_t grabbed);
    static LumivoxMimeData* forRecord(const Json& record);

    static std::optional<QString> pieceIdOf(const QMimeData* data);
    // The dragged piece object when it comes from this process, else a piece read from the payload.
    static PiecePtr pieceOf(const QMimeData* data);
    static std::optional<int> itemIndexOf(const QMimeData* data);
    static std::optional<Json> recordOf(const QMimeData* data);
    static std::optional<ItemRecords> itemRecordsOf(const QMimeData* data);

private:
    PiecePtr m_piece;
};

// Where a drag image is held: this point of the image sits under the pointer.
QPoint lvPointerDragAnchorStrategy();
