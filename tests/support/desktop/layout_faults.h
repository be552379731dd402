#pragma once

#include <QStringList>

class QLayout;
class QWidget;

// True when `layout`, or a layout nested in it, places `widget`.
bool laidOutBy(const QLayout* layout, const QWidget* widget);

// Below `parent`: pairs of visible siblings, both placed by their parent's layout, whose areas
// overlap; with `outside`, also children so placed that reach outside their parent (what a squeezed
// layout does to what no longer fits).
void findLayoutFaults(const QWidget* parent, QStringList& out, bool outside = false);
