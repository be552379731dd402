#pragma once

#include <QHBoxLayout>

#include <initializer_list>

class QDialog;
class QScrollArea;

// The buttons at the foot of a dialog, pushed to the right edge in the order given.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

// A frameless, vertically scrolling area around a dialog's content.
QScrollArea* scrollingContent(QDialog* dialog, QWidget* content);
// Lays out a dialog as its scrolling content over its button row.
void layOutScrollingDialog(QDialog* dialog, QScrollArea* scroll, QLayout* buttons);
