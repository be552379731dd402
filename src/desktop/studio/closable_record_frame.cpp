/*
 * Adds a close button as the last widget in the frame's layout, which the subclass must have set
 * up first; a click calls onRemove if it is set.
 */
#include "desktop/studio/closable_record_frame.h"

#include "desktop/studio/studio_style.h"

#include <QLayout>
#include <QToolButton>

QToolButton* ClosableRecordFrame::addCloseMark(const QString& name)
{
    QToolButton* close = studio::closeButton(this);
    close->setObjectName(name);
    connect(close, &QToolButton::clicked, this, [this] {
        if (onRemove)
            onRemove();
    });
    layout()->addWidget(close);
    return close;
}
