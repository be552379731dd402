#pragma once

#include "core/models/json.h"

#include <QFrame>
#include <QPixmap>
#include <QPoint>

#include <functional>

// A frame that shows a record and can be clicked or dragged away carrying that record.
class RecordDragFrame : public QFrame {
    Q_OBJECT
public:
    explicit RecordDragFrame(QWidget* parent = nullptr);

    const Json& record() const { return m_record; }
    void setRecord(const Json& record) { m_record = record; }
    void setDraggable(bool draggable) { m_draggable = draggable; }
    // Image under the pointer while dragged.
    void setDragImage(std::function<QPixmap()> image) { m_dragImage = std::move(image); }

signals:
    void clicked();
    void dragStarted();
    // `accepted` is true when a drop target took the record.
    void dragFinished(bool accepted);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startDrag();

    Json m_record = Json::object();
    bool m_draggable = true;
    bool m_pressed = false;
    QPoint m_pressPos;
    std::function<QPixmap()> m_dragImage;
};
