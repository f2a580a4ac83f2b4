#include "store/config.h"
#include "string/geometry.h"
#include "string/string_view.h"

#include <algorithm>
#include <cmath>

namespace {

double toward(double value, double target, double maxStep)
{
    return value + std::clamp(target - value, -maxStep, maxStep);
}

} // namespace

double StringView::lightTarget() const
{
    const QString& lights = cfg().lights;
    return (lights == u"always" || (lights == u"sunset" && night)) ? 1 : 0;
}

void StringView::step()
{
    if (!rope.laidOut)
        return;
    const Config& c = cfg();
    time += Rope::dt;

    const QPointF d = mouse - lastMouse;
    lastMouse = mouse;

    // Fairy lights fade fully in about 2.8 s, the breeze in about 4.2 s.
    lightLevel = toward(lightLevel, lightTarget(), 0.006);
    breeze = toward(breeze, c.breeze && idle ? 1 : 0, 0.004);

    // A press held still lifts the photo. Should the lift not show (no screen), the photo stays
    // pressed and the next step asks again.
    if (pressed && !pressed->lifted && moved <= 5 && time - pressTime > 0.45)
        startLift(*pressed);

    // A slid photo hangs from whichever free point is nearest the pointer, and that point is
    // what the pointer holds.
    if (dragged) {
        const int k = index(mouse + grabOffset);
        dragged->r.at = k;
        grabbed = k;
    }

    std::array<double, n> load{};
    bool loaded = false;
    for (const auto& ph : photos) {
        if (ph->lifted)
            continue;
        const QSizeF s = ph->layout().size;
        load[size_t(ph->r.at)] += s.width() * s.height() / 24500;
        loaded = true;
    }

    const double t = time;
    const double wind = c.breezeStrength * breeze * 260 *
                        (0.55 * std::sin(0.55 * t) + 0.3 * std::sin(1.33 * t + 1.2) +
                         0.35 * std::sin(0.21 * t + 2));

    Rope::StepInput in;
    in.time = t;
    in.wind = wind;
    in.mouse = mouse;
    in.mouseMove = d;
    in.grabbed = grabbed;
    in.heldTarget = mouse + grabOffset;
    in.bounds = size();
    in.lengthFactor = demo ? 1.025 : 1 + c.sag;
    in.snow = &snow;
    in.load = loaded ? &load : nullptr;
    rope.step(in);

    const double speed = len(d);
    for (const auto& ph : photos)
        if (!ph->lifted)
            swing(*ph, wind, d, speed);
    // Particles move here, once they exist.

    if (toast && toast->until < time)
        toast.reset();
}
