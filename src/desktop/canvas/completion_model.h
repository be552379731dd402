#pragma once

#include <QAbstractTableModel>

#include <vector>

class PuzzleController;

// The materials of the library as rows of label and spell, for completing the entry fields. The
// popup shows both texts of a row; the completer matches and inserts the column's own text.
class CompletionModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Label = 0, Spell = 1 };

    explicit CompletionModel(QObject* parent = nullptr);

    // Reads the controller's materials again.
    void reload(const PuzzleController& controller);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Row {
        QString label;
        QString spell;
    };
    std::vector<Row> m_rows;
};
