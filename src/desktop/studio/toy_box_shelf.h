#pragma once

#include "desktop/widgets/widget_pool.h"

#include <QString>
#include <QWidget>

class AtelierController;
class FlowLayout;
class QLabel;
class ToyBoxChip;
class ToyBoxDropArea;

// The toy box's entries as chips in an area that takes materials. Both the toy box tab and the
// fusion bench show one; `name` prefixes the object names of its parts so that they can be told apart.
class ToyBoxShelf final : public QWidget {
    Q_OBJECT
public:
    ToyBoxShelf(AtelierController& controller, const QString& name, const QString& emptyText,
                QWidget* parent = nullptr);

    void applyScale();
    void refresh();

signals:
    // A click on the chip of the entry at `index`.
    void chipClicked(int index);

private:
    AtelierController& m_controller;
    ToyBoxDropArea* m_dropArea = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_chipsScroll = nullptr;
    QWidget* m_chipsBox = nullptr;
    FlowLayout* m_chipsLayout = nullptr;
    WidgetPool<ToyBoxChip> m_chips;
};
