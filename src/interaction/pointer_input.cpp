#include "string/geometry.h"
#include "string/string_view.h"

#include <QMouseEvent>

#include <algorithm>

// The handlers only record the gesture; the next fixed simulation steps apply it.

void StringView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF p = event->position();
    downAt = p;
    moved = 0;
    if (auto nail = pinNear(p, 12)) {
        grabbed = *nail;
        grabOffset = rope.pins[*nail] - p;
    } else if (auto point = nearestPoint(p, 25)) {
        // A press on a photo (tap, slide, lift, double-click turn-over) is tested before this
        // once photos hang.
        grabbed = *point;
        grabOffset = QPointF(0, 0);
    } else {
        event->ignore();
        return;
    }
    motion = 1;
    event->accept();
}

void StringView::mouseMoveEvent(QMouseEvent* event)
{
    moved = std::max(moved, len(event->position() - downAt));
    event->accept();
}

void StringView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (grabbed && rope.isNail(*grabbed))
        savePins();
    grabbed.reset();
    event->accept();
}
