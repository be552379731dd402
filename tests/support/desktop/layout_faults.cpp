/*
 * Finds layout faults in a widget tree. findLayoutFaults walks every visible non-window child,
 * keeps the ones the parent's layout places, and reports pairs among them that overlap. Optionally
 * it also reports those that reach past the parent, naming each through describeWidget.
 */
#include "support/desktop/layout_faults.h"

#include "support/desktop/drawn_text.h"

#include <QLayout>
#include <QList>
#include <QWidget>

bool laidOutBy(const QLayout* layout, const QWidget* widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // Searches nested layouts depth-first, so a widget inside a sub-layout counts as placed by
        // the outer one.
        if (item->widget() == widget || (item->layout() && laidOutBy(item->layout(), widget)))
            return true;
    }
    return false;
}

void findLayoutFaults(const QWidget* parent, QStringList& out, bool outside)
{
    QList<const QWidget*> laidOut;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        // Widgets with empty geometry are left out, since they cannot overlap anything.
        if (parent->layout() && laidOutBy(parent->layout(), w) && !w->geometry().isEmpty()) {
            laidOut.append(w);
            // The parent's rectangle is widened by one pixel on each side, so rounding at the edge
            // is not reported.
            if (outside && !parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
                out << QStringLiteral("%1 reaches outside %2").arg(describeWidget(w), describeWidget(parent));
        }
        // Recurses into every visible child, placed or not, so faults deeper in the tree are found
        // as well.
        findLayoutFaults(w, out, outside);
    }
    for (int i = 0; i < laidOut.size(); ++i) {
        for (int j = i + 1; j < laidOut.size(); ++j) {
            const QRect overlap = laidOut[i]->geometry() & laidOut[j]->geometry();
            // Only overlaps more than one pixel in both directions count, so neighbours that share
            // an edge pass.
            if (overlap.width() > 1 && overlap.height() > 1)
                out << QStringLiteral("%1 and %2 overlap by %3x%4")
                           .arg(describeWidget(laidOut[i]), describeWidget(laidOut[j]))
                           .arg(overlap.width())
                           .arg(overlap.height());
        }
    }
}
