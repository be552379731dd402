/*
 * Builds the standard scrolling dialog: its content sits in a frameless scroll area that never
 * scrolls sideways, stacked over a right-aligned button row, with scaled margins and spacing.
 * Callers make the scroll area and the button row first, then pass both to layOutScrollingDialog.
 */
#include "desktop/dialogs/dialog_layout.h"

#include "desktop/style/ui_scale.h"

#include <QDialog>
#include <QScrollArea>
#include <QVBoxLayout>

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    // The stretch goes in before the buttons, so it takes all the spare width and every button
    // ends up against the right edge.
    row->addStretch(1);
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

QScrollArea* scrollingContent(QDialog* dialog, QWidget* content)
{
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

void layOutScrollingDialog(QDialog* dialog, QScrollArea* scroll, QLayout* buttons)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(scaled(24), scaled(20), scaled(24), scaled(16));
    layout->setSpacing(scaled(16));
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
}
