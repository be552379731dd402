/*
 * Flattens the materials of every category into one table of label and spell rows for completers,
 * dropping exact duplicates. reload rebuilds the whole model, and data gives each column its own
 * text to match and insert, and both texts for the popup.
 */
#include "desktop/canvas/completion_model.h"

#include "core/controllers/puzzle_controller.h"

#include <QSet>

CompletionModel::CompletionModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void CompletionModel::reload(const PuzzleController& controller)
{
    // The reset brackets the rebuild so attached views and completers drop their old rows instead
    // of reading a half-filled list.
    beginResetModel();
    m_rows.clear();
    // A material kept in two categories is offered once.
    QSet<QString> seen;
    for (const Json& category : controller.categories()) {
        const Json* items = json::find(category, "items");
        if (!items || !items->is_array())
            continue;
        for (const Json& item : *items) {
            const Json* l = json::present(item, "l");
            const Json* v = json::present(item, "v");
            Row row{l ? json::toText(*l) : QString(), v ? json::toText(*v) : QString()};
            if (row.label.isEmpty() && row.spell.isEmpty())
                continue;
            // The unit separator keeps the two texts apart, so label "ab" with spell "c" and label
            // "a" with spell "bc" give different keys.
            const QString key = row.label + QChar(0x1F) + row.spell;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            m_rows.push_back(std::move(row));
        }
    }
    endResetModel();
}

int CompletionModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CompletionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CompletionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[size_t(index.row())];
    const bool label = index.column() == Label;
    switch (role) {
    case Qt::EditRole:
        return label ? row.label : row.spell;
    case Qt::DisplayRole:
        // The popup shows the pair; the completer matches and inserts the edit text only.
        return label ? row.label + QStringLiteral("  —  ") + row.spell
                     : row.spell + QStringLiteral("  —  ") + row.label;
    default:
        return {};
    }
}
