/*
 * Table model for the import preview, with one row per parsed line and columns for a check box,
 * label, spell, weight and status. It keeps rows, verdicts and check flags index for index, and
 * setRows replaces all three together. Edits go through setData, which tidies the row and, when
 * the spell changes, classifies every row again against the library; setLibrary does the same.
 * Rows that their verdict refuses can't be checked and are left out of checkedRows. summaryChanged
 * follows each change that can alter counts().
 */
#include "desktop/lab/import_preview_model.h"

#include "desktop/style/tone.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using MaterialImport::Status;

ImportPreviewModel::ImportPreviewModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ImportPreviewModel::setRows(MaterialImport::Parsed parsed, std::vector<MaterialImport::Verdict> verdicts,
                                 MaterialImport::Library library)
{
    beginResetModel();
    m_shape = parsed.shape;
    m_rows = std::move(parsed.rows);
    m_verdicts = std::move(verdicts);
    m_library = std::move(library);
    m_checked.assign(m_rows.size(), 0);
    // Each row starts checked or not as its verdict suggests.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_checked[i] = m_verdicts[i].checkedByDefault() ? 1 : 0;
    endResetModel();
    emit summaryChanged();
}

void ImportPreviewModel::setLibrary(MaterialImport::Library library)
{
    m_library = std::move(library);
    // With no rows there is nothing to judge again.
    if (m_rows.empty())
        return;
    rejudge();
}

void ImportPreviewModel::clear()
{
    // The current library is passed back so that emptying the rows keeps it.
    setRows({}, {}, m_library);
}

std::vector<MaterialImport::Row> ImportPreviewModel::checkedRows() const
{
    std::vector<MaterialImport::Row> out;
    // A row counts only when it is flagged and its verdict does not refuse it.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_checked[i] && !m_verdicts[i].refused())
            out.push_back(m_rows[i]);
    return out;
}

std::vector<int> ImportPreviewModel::usableRows() const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_verdicts[i].refused())
            out.push_back(int(i));
    return out;
}

bool ImportPreviewModel::hasWeights() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const MaterialImport::Row& r) { return !r.weight.isEmpty(); });
}

void ImportPreviewModel::setAllChecked(bool checked)
{
    // Checking everything still leaves refused rows unchecked.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_checked[i] = (checked && !m_verdicts[i].refused()) ? 1 : 0;
    // One signal spans the whole check column.
    if (!m_rows.empty())
        emit dataChanged(index(0, Check), index(rowCount() - 1, Check), {Qt::CheckStateRole});
    emit summaryChanged();
}

ImportPreviewModel::Counts ImportPreviewModel::counts() const
{
    Counts c;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // Empty and TooLong both count as refused; checked counts only flagged rows that are
        // usable.
        switch (m_verdicts[i].status) {
        case Status::New:
            ++c.newRows;
            break;
        case Status::InLibrary:
            ++c.inLibrary;
            break;
        case Status::Duplicate:
            ++c.duplicates;
            break;
        case Status::Empty:
        case Status::TooLong:
            ++c.refused;
            break;
        }
        if (m_checked[i] && !m_verdicts[i].refused())
            ++c.checked;
    }
    return c;
}

QString ImportPreviewModel::statusText(const MaterialImport::Verdict& verdict)
{
    switch (verdict.status) {
    case Status::New:
        return QStringLiteral("✨ 新規");
    case Status::InLibrary:
        return QStringLiteral("登録済み（%1）").arg(verdict.category);
    case Status::Duplicate:
        return QStringLiteral("重複（%1 行目と同じ）").arg(verdict.sameAs + 1);
    case Status::Empty:
        return QStringLiteral("除外：呪文が空です");
    case Status::TooLong:
        // The limit is formatted with English digit grouping, whatever the system locale.
        return QStringLiteral("除外：呪文が%1文字を超えています")
            .arg(QLocale(QLocale::English).toString(MaterialImport::kMaxSpellLength));
    }
    return QString();
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const size_t r = size_t(index.row());
    const MaterialImport::Row& row = m_rows[r];
    const MaterialImport::Verdict& verdict = m_verdicts[r];
    switch (index.column()) {
    case Check:
        if (role == Qt::CheckStateRole)
            return m_checked[r] ? Qt::Checked : Qt::Unchecked;
        return {};
    case Label:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return row.label;
        return {};
    case Spell:
        // The display text is cut at 300 characters plus an ellipsis, while the edit role gives
        // the full spell. A tooltip appears only beyond 60 characters and is capped at 1,200.
        if (role == Qt::DisplayRole)
            return row.spell.size() > 300 ? row.spell.left(300) + QStringLiteral("…") : row.spell;
        if (role == Qt::EditRole)
            return row.spell;
        if (role == Qt::ToolTipRole && row.spell.size() > 60)
            return row.spell.left(1200);
        return {};
    case Weight:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return row.weight;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    case State:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return statusText(verdict);
        if (role == Qt::ForegroundRole) {
            switch (verdict.status) {
            case Status::New:
                return Tone::green();
            case Status::InLibrary:
                return Tone::blue();
            case Status::Duplicate:
                return Tone::orange();
            case Status::Empty:
            case Status::TooLong:
                return Tone::red();
            }
        }
        return {};
    default:
        return {};
    }
}

bool ImportPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    const size_t r = size_t(index.row());
    if (index.column() == Check && role == Qt::CheckStateRole) {
        // Check edits on refused rows are rejected.
        if (m_verdicts[r].refused())
            return false;
        m_checked[r] = static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked ? 1 : 0;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit summaryChanged();
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    // The edit works on a copy, so a rejected weight or an unchanged result leaves the stored row
    // untouched.
    MaterialImport::Row edited = m_rows[r];
    const QString text = value.toString();
    switch (index.column()) {
    case Label:
        edited.label = text;
        break;
    case Spell:
        edited.spell = text;
        break;
    case Weight: {
        bool ok = true;
        // A blank weight is allowed. Any other text must parse as a finite number: "1.5" passes,
        // while "abc" and non-finite values are rejected.
        if (!text.trimmed().isEmpty()) {
            const double weight = text.trimmed().toDouble(&ok);
            ok = ok && std::isfinite(weight);
        }
        if (!ok)
            return false; // a weight is a number or nothing
        // The text is stored as typed; tidied then runs on the whole row.
        edited.weight = text;
        break;
    }
    default:
        return false;
    }
    edited = MaterialImport::tidied(std::move(edited));
    // If tidying leaves the row as it was, no signal is sent and the edit still counts as
    // accepted.
    if (edited == m_rows[r])
        return true;
    // Only a spell change can alter verdicts, so only then is every row classified again.
    const bool spellChanged = edited.spell != m_rows[r].spell;
    m_rows[r] = std::move(edited);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    if (spellChanged)
        rejudge();
    return true;
}

Qt::ItemFlags ImportPreviewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only usable rows offer a check box, and label, spell and weight are editable on every row.
    if (index.column() == Check && !m_verdicts[size_t(index.row())].refused())
        f |= Qt::ItemIsUserCheckable;
    if (index.column() == Label || index.column() == Spell || index.column() == Weight)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers number lines from 1.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Check:
        return QStringLiteral("✓");
    case Label:
        return QStringLiteral("ラベル");
    case Spell:
        return QStringLiteral("呪文");
    case Weight:
        return QStringLiteral("重み");
    case State:
        return QStringLiteral("状態");
    default:
        return {};
    }
}

void ImportPreviewModel::rejudge()
{
    std::vector<MaterialImport::Verdict> verdicts = MaterialImport::classify(m_rows, m_library);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const MaterialImport::Verdict& before = m_verdicts[i];
        const MaterialImport::Verdict& after = verdicts[i];
        // A row whose status changes gets its default check again, while rows whose status holds
        // keep the user's choice. For example, editing a duplicate's spell so that it becomes New
        // resets its check to New's default.
        if (before.status != after.status)
            m_checked[i] = after.checkedByDefault() ? 1 : 0;
    }
    m_verdicts = std::move(verdicts);
    // The whole table from Check to State is reported changed, because any row's verdict may have
    // moved.
    emit dataChanged(index(0, Check), index(rowCount() - 1, State));
    emit summaryChanged();
}
