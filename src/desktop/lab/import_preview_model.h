#pragma once

#include "core/utils/material_import.h"

#include <QAbstractTableModel>

#include <vector>

// The rows the prompt lab read from a paste, with what each would become: a check box for
// registering, the label, the spell and the weight (editable in place) and a status.
class ImportPreviewModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Check, Label, Spell, Weight, State, ColumnCount };

    explicit ImportPreviewModel(QObject* parent = nullptr);

    // Replaces every row; the verdicts were taken against `library`, which later edits use too.
    void setRows(MaterialImport::Parsed parsed, std::vector<MaterialImport::Verdict> verdicts,
                 MaterialImport::Library library);
    // The library changed (something was registered): every row is judged again.
    void setLibrary(MaterialImport::Library library);
    void clear();

    MaterialImport::Shape shape() const { return m_shape; }
    const std::vector<MaterialImport::Row>& rows() const { return m_rows; }
    const std::vector<MaterialImport::Verdict>& verdicts() const { return m_verdicts; }
    bool isChecked(int row) const { return m_checked[size_t(row)] != 0; }
    std::vector<MaterialImport::Row> checkedRows() const;
    // Rows that are not refused, in order, with their verdicts: what goes onto the canvas.
    std::vector<int> usableRows() const;
    bool hasWeights() const;
    void setAllChecked(bool checked);

    struct Counts {
        int newRows = 0, inLibrary = 0, duplicates = 0, refused = 0, checked = 0;
    };
    Counts counts() const;
    static QString statusText(const MaterialImport::Verdict& verdict);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The counts or the check marks changed.
    void summaryChanged();

private:
    // Judges every row again; a row keeps its check mark unless its status changed.
    void rejudge();

    MaterialImport::Shape m_shape = MaterialImport::Shape::None;
    std::vector<MaterialImport::Row> m_rows;
    std::vector<MaterialImport::Verdict> m_verdicts;
    std::vector<char> m_checked;
    MaterialImport::Library m_library;
};
