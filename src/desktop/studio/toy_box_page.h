#pragma once

#include "desktop/widgets/widget_pool.h"

#include <QWidget>

class AtelierController;
class QLabel;
class QPushButton;
class ToyBoxShelf;

// The toy box tab of the chimera box: the destination category chips, and the shelf that keeps
// materials as chips until one is sent to the destination.
class ToyBoxPage final : public QWidget {
    Q_OBJECT
public:
    explicit ToyBoxPage(AtelierController& controller, QWidget* parent = nullptr);

    int destination() const { return m_destination; }

    void applyScale();
    void refresh();

private:
    void _transfer(int toyBoxIndex);

    AtelierController& m_controller;
    int m_destination = 0;

    QLabel* m_header = nullptr;
    QLabel* m_destinationCaption = nullptr;
    QWidget* m_destinationRow = nullptr;
    WidgetPool<QPushButton> m_destinationChips;
    ToyBoxShelf* m_shelf = nullptr;
};
