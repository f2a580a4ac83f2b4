#include "almanac/sound.h"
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
    pressAt(event->position(), 1);
    event->accept();
}

void StringView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second press of a double-click here (a third press comes as a plain
    // press again), which is exactly a click count of two.
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    pressAt(event->position(), 2);
    event->accept();
}

void StringView::pressAt(QPointF p, int clicks)
{
    downAt = p;
    moved = 0;
    if (auto nail = pinNear(p, 12)) {
        grabbed = *nail;
        grabOffset = rope.pins[*nail] - p;
    } else if (Photo* ph = photo(p)) {
        if (clicks == 2) {
            ph->flipTarget = ph->flip > 0.5 ? 0 : 1;
            Sound::rustle(0.6);
        } else {
            pressed = ph;
            pressTime = time;
            grabOffset = rope.pts[size_t(ph->r.at)] - p;
        }
    } else if (auto point = nearestPoint(p, 25)) {
        grabbed = *point;
        grabOffset = QPointF(0, 0);
    } else {
        return;
    }
    motion = 1;
}

void StringView::mouseMoveEvent(QMouseEvent* event)
{
    moved = std::max(moved, len(event->position() - downAt));
    // A press that moves becomes a slide. A lifted photo stays up through small wobbles of the
    // hand; dragged further, its card flies back to the string and the photo slides from there.
    if (pressed && !pressed->lifted && moved > 5) {
        dragged = pressed;
        pressed = nullptr;
    } else if (pressed && pressed->lifted && moved > 24) {
        lift->release(screenPoint(cardCenter(*pressed)), pressed->angle);
        dragged = pressed;
        pressed = nullptr;
    }
    event->accept();
}

void StringView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (pressed && pressed->lifted) {
        // Let go of a lifted photo: its card flies back to where the photo hangs now.
        lift->release(screenPoint(cardCenter(*pressed)), pressed->angle);
    } else if (pressed) {
        // A tap: the card swings away from the side it was tapped on.
        pressed->spin += downAt.x() < rope.pts[size_t(pressed->r.at)].x() ? 3.5 : -3.5;
        // Birthday confetti and Holi colour puffs join here, once particles exist.
    }
    // What is saved is where the pointer let go, even when the last frame ran before its last
    // move (a slow frame, a quick release).
    const QPointF target = event->position() + grabOffset;
    if (dragged) {
        dragged->r.at = index(target);
        Sound::snap(0.8);
        save();
    }
    if (grabbed && rope.isNail(*grabbed)) {
        const int k = *grabbed;
        rope.pins[k] = clampPin(target);
        rope.pts[size_t(k)] = rope.pins[k];
        rope.old[size_t(k)] = rope.pins[k];
        if (k == 0 || k == n - 1)
            updateLength();
        savePins();
    }
    pressed = nullptr;
    dragged = nullptr;
    grabbed.reset();
    motion = 1;
    event->accept();
}
