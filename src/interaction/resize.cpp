#include "string/string_view.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

// Resizing a photo with the scroll wheel or a pinch. Neither plays a sound nor swings the card;
// the records are written by the next scene-clock refresh rather than on every wheel notch.

namespace {
constexpr double smallest = 0.6;
constexpr double largest = 1.7;
} // namespace

void StringView::resize(Photo& photo, double to)
{
    const double v = std::clamp(to, smallest, largest);
    // A change too small to see isn't worth a write.
    if (std::abs(v - photo.r.scale.value_or(1.0)) <= 0.001) return;
    photo.r.scale = v;
    pendingSave = true;
    update();
}

void StringView::wheelEvent(QWheelEvent* event)
{
    Photo* ph = photo(event->position());
    if (!ph) {
        event->ignore(); // away from the cards the wheel keeps its ordinary meaning
        return;
    }
    // Touchpads report precise distances in points, wheels report notches: one notch is one
    // line (15 degrees, 120 eighths of a degree).
    double dy = 0, k = 0;
    if (!event->pixelDelta().isNull()) {
        dy = event->pixelDelta().y();
        k = 0.004;
    } else {
        dy = event->angleDelta().y() / 8.0 / 15.0;
        k = 0.06;
    }
    if (event->inverted()) dy = -dy;
    resize(*ph, ph->r.scale.value_or(1.0) * (1 + dy * k));
    event->accept();
}

bool StringView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            if (Photo* ph = photo(gesture->position())) {
                // The gesture's value is the magnification since its previous event.
                resize(*ph, ph->r.scale.value_or(1.0) * (1 + gesture->value()));
                event->accept();
                return true;
            }
        }
    }
    // Anything else, and a pinch away from the cards, goes the ordinary way.
    return QWidget::event(event);
}
