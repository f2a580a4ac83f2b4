#include "interaction/resize.h"

#include "string/string_state.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double smallestChange = 0.001; // a change too small to see isn't worth a write
constexpr double touchpadStep = 0.004;   // scale change per point a touchpad reports
constexpr double notchStep = 0.06;       // scale change per wheel notch

} // namespace

void resizePhoto(StringState& s, Photo& photo, double to)
{
    const double v = std::clamp(to, smallestScale, largestScale);
    if (std::abs(v - photo.r.scale.value_or(1.0)) <= smallestChange) return;
    photo.r.scale = v;
    s.clock.pendingSave = true;
    emit s.changed();
}

void wheelResize(StringState& s, QWheelEvent& event)
{
    Photo* ph = s.photos.at(s.rope, event.position());
    if (!ph) {
        event.ignore();
        return;
    }
    // Touchpads report precise distances in points, wheels report notches: one notch is one
    // line (15 degrees, 120 eighths of a degree).
    double dy = 0, k = 0;
    if (!event.pixelDelta().isNull()) {
        dy = event.pixelDelta().y();
        k = touchpadStep;
    } else {
        dy = event.angleDelta().y() / 8.0 / 15.0;
        k = notchStep;
    }
    if (event.inverted()) dy = -dy;
    resizePhoto(s, *ph, ph->r.scale.value_or(1.0) * (1 + dy * k));
    event.accept();
}

bool pinchResize(StringState& s, QNativeGestureEvent& event)
{
    if (event.gestureType() != Qt::ZoomNativeGesture) return false;
    Photo* ph = s.photos.at(s.rope, event.position());
    if (!ph) return false;
    // The gesture's value is the magnification since its previous event.
    resizePhoto(s, *ph, ph->r.scale.value_or(1.0) * (1 + event.value()));
    event.accept();
    return true;
}
