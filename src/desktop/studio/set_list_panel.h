#pragma once

#include "desktop/widgets/widget_pool.h"

#include <QScrollArea>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;
class StorageService;

// A list of the external sender's side bar: the studio sets stored under one key, one line each,
// shown by the labels they hold.
class SetListPanel final : public QScrollArea {
    Q_OBJECT
public:
    // Runs with the set of a clicked line.
    std::function<void(const QString&)> onLoad;
    // When set before the first reload, lines carry a delete icon that runs it with their set.
    std::function<void(const QString&)> onDelete;

    // `oldestFirst` shows the stored list in reverse.
    SetListPanel(const QString& key, bool oldestFirst, QWidget* parent = nullptr);

    // Rereads the stored list and shows it.
    void reload(StorageService& storage);
    void applyScale();

private:
    class Line;

    Line* makeLine(int index);

    QString m_key;
    bool m_oldestFirst;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_empty = nullptr;
    WidgetPool<Line> m_lines;
};
