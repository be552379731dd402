#pragma once

#include "core/models/json.h"
#include "core/models/prompt_piece.h"

#include <QMimeData>
#include <QPoint>

#include <optional>

// Typed drag payloads. In-process drags also carry the object itself, so identity is kept.
namespace Mime {
inline const QString pieceId = QStringLiteral("application/x-lumivox-piece-id");
inline const QString piece = QStringLiteral("application/x-lumivox-piece");
inline const QString itemIndex = QStringLiteral("application/x-lumivox-item-index");
inline const QString record = QStringLiteral("application/x-lumivox-record");
} // namespace Mime

class LumivoxMimeData final : public QMimeData {
    Q_OBJECT
public:
    static LumivoxMimeData* forPieceId(const QString& id);
    static LumivoxMimeData* forPiece(const PiecePtr& piece);
    static LumivoxMimeData* forItemIndex(int index);
    static LumivoxMimeData* forRecord(const Json& record);

    static std::optional<QString> pieceIdOf(const QMimeData* data);
    // The dragged piece object when it comes from this process, else a piece read from the payload.
    static PiecePtr pieceOf(const QMimeData* data);
    static std::optional<int> itemIndexOf(const QMimeData* data);
    static std::optional<Json> recordOf(const QMimeData* data);

private:
    PiecePtr m_piece;
};

// Where a drag image is held: this point of the image sits under the pointer.
QPoint lvPointerDragAnchorStrategy();
