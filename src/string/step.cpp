// The simulation step: the breeze and the lights' fade, the gesture applied to the rope, the
// rope's own step, and each card swinging from its point.
#include "almanac/sound.h"
#include "store/config.h"
#include "string/geometry.h"
#include "string/string_state.h"

#include <algorithm>
#include <cmath>

namespace {

// A press held this still (points) for this long (seconds) lifts the photo.
constexpr double liftStillness = 5;
constexpr double liftHold = 0.45;

double toward(double value, double target, double maxStep)
{
    return value + std::clamp(target - value, -maxStep, maxStep);
}

} // namespace

Photo* StringState::step()
{
    if (!rope.laidOut) return nullptr;
    const Config& c = cfg();
    clock.time += Rope::dt;

    const QPointF d = gesture.mouse - gesture.lastMouse;
    gesture.lastMouse = gesture.mouse;

    // Fairy lights fade fully in about 2.8 s, the breeze in about 4.2 s.
    clock.lightLevel = toward(clock.lightLevel, clock.lightTarget(c.lights), 0.006);
    clock.easeBreeze(c.breeze);

    // A press held still lifts the photo. Should the lift not show (no screen), the photo stays
    // pressed and the next step asks again.
    Photo* lift = nullptr;
    if (Photo* pressed = pressedPhoto(); pressed && !pressed->lifted && gesture.moved <= liftStillness &&
                                         clock.time - gesture.pressTime > liftHold)
        lift = pressed;

    // A slid photo hangs from whichever free point is nearest the pointer, and that point is
    // what the pointer holds.
    if (Photo* dragged = draggedPhoto()) {
        const int k = PhotoList::index(rope, gesture.mouse + gesture.grabOffset);
        dragged->r.at = k;
        gesture.grabbed = k;
    }

    std::array<double, n> load{};
    bool loaded = false;
    for (const auto& ph : photos) {
        if (ph->lifted) continue;
        const QSizeF s = ph->layout().size;
        load[size_t(ph->r.at)] += s.width() * s.height() / 24500;
        loaded = true;
    }

    const double t = clock.time;
    const double wind =
        c.breezeStrength * clock.breeze * 260 *
        (0.55 * std::sin(0.55 * t) + 0.3 * std::sin(1.33 * t + 1.2) + 0.35 * std::sin(0.21 * t + 2));

    Rope::StepInput in;
    in.time = t;
    in.wind = wind;
    in.mouse = gesture.mouse;
    in.mouseMove = d;
    in.grabbed = gesture.grabbed;
    in.heldTarget = gesture.mouse + gesture.grabOffset;
    in.bounds = size;
    in.lengthFactor = demo ? demoSlack : 1 + c.sag;
    in.snow = &particles.snow;
    in.load = loaded ? &load : nullptr;
    rope.step(in);

    const double speed = len(d);
    for (const auto& ph : photos)
        if (!ph->lifted) swing(*ph, wind, d, speed);
    particles.updateParticles(Rope::dt, {&rope, clock.time, clock.festival, clock.awake, size});

    if (toast && toast->until < clock.time) toast.reset();
    return lift;
}

// Each card is a pendulum hanging from its rope point, swung in the frame of that moving point:
// gravity less the point's acceleration, plus most of the breeze pushing the card sideways.
void StringState::swing(Photo& ph, double wind, QPointF d, double speed)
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
    if (!gesture.dragged && speed < 250 && PhotoList::hits(rope, ph, gesture.mouse)) ph.spin += d.x() * 0.012;
    ph.spin *= 0.986;
    ph.angle = std::clamp(ph.angle + ph.spin * dt, -1.4, 1.4);

    if (std::abs(ph.spin) > 2.4 && clock.time - ph.lastRustle > 1.2) {
        ph.lastRustle = clock.time;
        Sound::rustle(std::min(std::abs(ph.spin) / 6, 1.0));
    }
    ph.flip += std::clamp(ph.flipTarget - ph.flip, -1.0 / 27, 1.0 / 27);
}
