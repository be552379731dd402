#pragma once

#include "desktop/widgets/widget_pool.h"

#include <QWidget>

class AtelierController;
class FlowLayout;
class QLabel;
class QPushButton;
class ToyBoxChip;
class ToyBoxDropArea;

// The toy box tab of the chimera box: the destination category chips, and the area that keeps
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
    ToyBoxDropArea* m_dropArea = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_chipsScroll = nullptr;
    QWidget* m_chipsBox = nullptr;
    FlowLayout* m_chipsLayout = nullptr;
    WidgetPool<ToyBoxChip> m_chips;
};
