#include "almanac/sound.h"
#include "string/string_view.h"

#include <algorithm>
#include <cmath>

// Each card is a pendulum hanging from its rope point, swung in the frame of that moving point:
// gravity less the point's acceleration, plus most of the breeze pushing the card sideways.
void StringView::swing(Photo& ph, double wind, QPointF d, double speed)
{
    constexpr double dt = Rope::dt;
    const size_t i = size_t(ph.r.at);
    const QPointF v = (rope.pts[i] - rope.old[i]) * 60.0;
    QPointF a = (v - ph.lastV) * 60.0;
    // A sudden jump of the point (a fast nail drag, a new layout) must not fling the card.
    a = QPointF(std::clamp(a.x(), -5000.0, 5000.0), std::clamp(a.y(), -5000.0, 5000.0));
    ph.lastV = v;

    const double reach = ph.layout().size.height() / 2 + 6;
    const double th = ph.angle;
    ph.spin += -((1400 - a.y()) * std::sin(th) + (a.x() - 0.7 * wind) * std::cos(th)) / reach * dt;
    if (!dragged && speed < 250 && hits(ph, mouse))
        ph.spin += d.x() * 0.012;
    ph.spin *= 0.986;
    ph.angle = std::clamp(ph.angle + ph.spin * dt, -1.4, 1.4);

    if (std::abs(ph.spin) > 2.4 && time - ph.lastRustle > 1.2) {
        ph.lastRustle = time;
        Sound::rustle(std::min(std::abs(ph.spin) / 6, 1.0));
    }
    ph.flip += std::clamp(ph.flipTarget - ph.flip, -1.0 / 27, 1.0 / 27);
}
