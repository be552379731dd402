#pragma once

#include <QFrame>

class QMimeData;

// A frame that takes some drags and knows while one of them hovers over it, for its painting.
class HoverDropFrame : public QFrame {
public:
    using QFrame::QFrame;
    bool isDragOver() const { return m_dragOver; }

protected:
    virtual bool accepts(const QMimeData* data) const = 0;
    // Called for an accepted drop, after the hover look is gone.
    virtual void dropped(const QMimeData* data) = 0;

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_dragOver = false;
};
