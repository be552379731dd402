/*
 * Builds puzzle pieces for tests and reads back their order, both on the canvas and in the store.
 */
#include "support/core/puzzle_helpers.h"

#include <QTest>

PiecePtr piece(const QString& id, bool locked, const QString& spell)
{
    // Only a null spell, the default, falls back to the id; an empty spell that is not null stays
    // empty.
    return makePiece(
        {id, id, spell.isNull() ? id : spell, 0xFF2196F3u, locked, 0, QStringLiteral("A"), Clock::LocalTime{1}});
}

QString order(const PuzzleController& controller)
{
    QStringList ids;
    for (const PiecePtr& p : controller.pieces())
        ids << p->id;
    return ids.join(QLatin1Char(','));
}

QStringList storedIds(const StorageService& store, const QString& key)
{
    QStringList ids;
    // A missing key gives no ids.
    for (const QString& text : store.read<QStringList>(key).value_or(QStringList())) {
        const auto entry = json::parse(text);
        const Json* id = entry ? json::present(*entry, "id") : nullptr;
        // An entry that does not parse or has no string id fails the test but still adds an empty
        // id, so the list keeps one entry per stored text.
        if (!id || !id->is_string()) {
            QTest::qFail(qPrintable(QStringLiteral("a stored piece without an id: ") + text), __FILE__, __LINE__);
            ids << QString();
            continue;
        }
        ids << json::qs(id->get<std::string>());
    }
    return ids;
}

void fill(PuzzleController& controller, const QList<PiecePtr>& pieces)
{
    for (const PiecePtr& p : pieces)
        controller.addTag(p);
}
