#pragma once

#include "core/models/json.h"
#include "desktop/studio/closable_record_frame.h"

#include <QColor>

class QLabel;
class QToolButton;

// An entry of the toy box as a chip in the entry's colour: a click sends it to the destination,
// the close mark removes it, and it can be dragged away with its record.
class ToyBoxChip final : public ClosableRecordFrame {
    Q_OBJECT
public:
    // `name` is the chip's object name; its label and close mark are named after it.
    explicit ToyBoxChip(QWidget* parent = nullptr, const QString& name = QStringLiteral("toyBoxChip"));

    void applyScale();
    void display(const Json& entry);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QToolButton* m_close = nullptr;
    QColor m_color;
};
