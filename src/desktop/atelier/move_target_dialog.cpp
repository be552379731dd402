/*
 * Builds a modal list of flat, left-aligned buttons, one per given name, inside a frameless scroll
 * area with no horizontal bar. A click accepts the dialog first and then emits chosen with that
 * button's position in names, so a receiver runs after the dialog has closed. An empty list gives
 * an empty scroll area.
 */
#include "desktop/atelier/move_target_dialog.h"

#include "desktop/style/ui_scale.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

MoveTargetDialog::MoveTargetDialog(const QStringList& names, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("moveTargetDialog"));
    setWindowTitle(QStringLiteral("移動先のフォルダを選択"));
    setModal(true);

    auto* list = new QWidget;
    auto* entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);
    for (int i = 0; i < names.size(); ++i) {
        auto* entry = new QPushButton(names[i], list);
        entry->setObjectName(QStringLiteral("moveTarget_%1").arg(i));
        entry->setFlat(true);
        // With autoDefault off, an entry does not become the default button when it gets focus.
        entry->setAutoDefault(false);
        entry->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: %1px %2px; }").arg(scaled(10)).arg(scaled(16)));
        // i is captured by value, so each button reports its own index.
        connect(entry, &QPushButton::clicked, this, [this, i] {
            accept();
            emit chosen(i);
        });
        entries->addWidget(entry);
    }
    entries->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->setMinimumWidth(scaled(280));
    // Starts as tall as the list needs, capped at scaled(480); a longer list scrolls.
    scroll->setMinimumHeight(qMin(list->sizeHint().height(), scaled(480)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaled(8), scaled(12), scaled(8), scaled(12));
    layout->addWidget(scroll);
}
