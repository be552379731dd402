/*
 * Builds and reads the typed drag payloads: each factory allocates a LumivoxMimeData with its
 * format set, and each reader checks that format, parses it, and returns empty or null on anything
 * malformed. Piece drags also keep the piece object itself, which pieceOf hands back when the drop
 * lands in the same process, so identity survives.
 */
#include "desktop/widgets/drag_payload.h"

#include "desktop/style/ui_scale.h"

LumivoxMimeData* LumivoxMimeData::forPieceId(const QString& id)
{
    auto* data = new LumivoxMimeData;
    data->setData(Mime::pieceId, id.toUtf8());
    return data;
}

LumivoxMimeData* LumivoxMimeData::forPiece(const PiecePtr& piece)
{
    auto* data = new LumivoxMimeData;
    data->m_piece = piece;
    // The JSON copy serves targets that only see the bytes; the spell as plain text lets ordinary
    // text targets take the drop.
    data->setData(Mime::piece, QByteArray::fromStdString(json::dump(piece->toJson())));
    data->setText(piece->spell);
    return data;
}

LumivoxMimeData* LumivoxMimeData::forItemIndex(int index)
{
    auto* data = new LumivoxMimeData;
    data->setData(Mime::itemIndex, QByteArray::number(index));
    return data;
}

LumivoxMimeData* LumivoxMimeData::forItemTile(std::optional<int> index, const std::vector<Json>& records,
                                              size_t grabbed)
{
    auto* data = new LumivoxMimeData;
    // Without an index the index format is left out, so a target can only copy from the records,
    // not move the tile.
    if (index)
        data->setData(Mime::itemIndex, QByteArray::number(*index));
    // An out-of-range grabbed position leaves out the records format rather than writing one
    // itemRecordsOf would reject.
    if (grabbed < records.size()) {
        Json payload = Json::object();
        payload["grabbed"] = grabbed;
        payload["records"] = Json(records);
        data->setData(Mime::itemRecords, QByteArray::fromStdString(json::dump(payload)));
    }
    return data;
}

LumivoxMimeData* LumivoxMimeData::forRecord(const Json& record)
{
    auto* data = new LumivoxMimeData;
    data->setData(Mime::record, QByteArray::fromStdString(json::dump(record)));
    return data;
}

std::optional<QString> LumivoxMimeData::pieceIdOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(Mime::pieceId))
        return std::nullopt;
    return QString::fromUtf8(data->data(Mime::pieceId));
}

PiecePtr LumivoxMimeData::pieceOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(Mime::piece))
        return nullptr;
    // A same-process drop gets the very object stored by forPiece, not a parsed copy.
    if (auto* own = qobject_cast<const LumivoxMimeData*>(data); own && own->m_piece)
        return own->m_piece;
    const QByteArray bytes = data->data(Mime::piece);
    const auto parsed = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed || !parsed->is_object())
        return nullptr;
    // JSON that is not a valid piece yields null instead of letting the exception reach the drop
    // handler.
    try {
        return makePiece(PromptPiece::fromJson(*parsed));
    } catch (const PieceFormatError&) {
        return nullptr;
    }
}

std::optional<int> LumivoxMimeData::itemIndexOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(Mime::itemIndex))
        return std::nullopt;
    bool ok = false;
    const int index = data->data(Mime::itemIndex).toInt(&ok);
    // Bytes that are not a decimal integer give no index rather than zero.
    return ok ? std::optional<int>(index) : std::nullopt;
}

std::optional<Json> LumivoxMimeData::recordOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(Mime::record))
        return std::nullopt;
    const QByteArray bytes = data->data(Mime::record);
    auto parsed = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

std::optional<ItemRecords> LumivoxMimeData::itemRecordsOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(Mime::itemRecords))
        return std::nullopt;
    const QByteArray bytes = data->data(Mime::itemRecords);
    const auto parsed = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const Json* records = json::find(*parsed, "records");
    const Json* grabbed = json::find(*parsed, "grabbed");
    if (!records || !records->is_array() || !grabbed || !json::isInteger(*grabbed))
        return std::nullopt;
    ItemRecords out;
    // One non-object entry rejects the whole payload, so a target never sees a partial list.
    for (const Json& record : *records) {
        if (!record.is_object())
            return std::nullopt;
        out.records.push_back(record);
    }
    const qint64 position = json::toInteger(*grabbed);
    // With three records grabbed must be 0, 1 or 2; 3 or -1 rejects the payload, which keeps
    // grabbedRecord() in range.
    if (position < 0 || position >= qint64(out.records.size()))
        return std::nullopt;
    out.grabbed = size_t(position);
    return out;
}

QPoint lvPointerDragAnchorStrategy()
{
    // A fixed 20 by 20 offset, scaled: at factor 1.3 the image is held at (26, 26).
    return QPoint(scaled(20), scaled(20));
}
