#include "interaction/pointer_input.h"

#include "almanac/sound.h"
#include "interaction/lift_controller.h"
#include "interaction/string_host.h"
#include "string/geometry.h"
#include "string/string_state.h"

#include <algorithm>

namespace {

constexpr double nailReach = 12;     // a press this close to a nail takes the nail
constexpr double stringReach = 25;   // a press this close to the string takes its nearest point
constexpr double slideAfter = 5;     // a press moved farther than this becomes a slide
constexpr double dropLiftAfter = 24; // a lifted photo dragged farther than this flies back

} // namespace

namespace PointerInput {

void press(StringHost& host, QPointF p, int clicks)
{
    StringState& s = host.state();
    Gesture& g = s.gesture;
    g.downAt = p;
    g.moved = 0;
    if (auto nail = s.pinNear(p, nailReach)) {
        g.grabbed = *nail;
        g.grabOffset = s.rope.pins[*nail] - p;
    } else if (Photo* ph = s.photos.at(s.rope, p)) {
        if (clicks == 2) {
            ph->flipTarget = ph->flip > 0.5 ? 0 : 1;
            Sound::rustle(0.6);
        } else {
            g.pressed = ph->id();
            g.pressTime = s.clock.time;
            g.grabOffset = s.rope.pts[size_t(ph->r.at)] - p;
        }
    } else if (auto point = s.rope.nearestPoint(p, stringReach)) {
        g.grabbed = *point;
        g.grabOffset = QPointF(0, 0);
    } else {
        return;
    }
    s.motion = 1;
}

void move(StringHost& host, QPointF p)
{
    StringState& s = host.state();
    Gesture& g = s.gesture;
    g.moved = std::max(g.moved, len(p - g.downAt));
    // A press that moves becomes a slide. A lifted photo stays up through small wobbles of the
    // hand; dragged further, its card flies back to the string and the photo slides from there.
    Photo* pressed = s.pressedPhoto();
    if (pressed && !pressed->lifted && g.moved > slideAfter) {
        g.dragged = g.pressed;
        g.pressed.reset();
    } else if (pressed && pressed->lifted && g.moved > dropLiftAfter) {
        host.lift().release(host.toScreen(PhotoList::cardCenter(s.rope, *pressed)), pressed->angle);
        g.dragged = g.pressed;
        g.pressed.reset();
    }
}

void release(StringHost& host, QPointF p)
{
    StringState& s = host.state();
    Gesture& g = s.gesture;
    Photo* pressed = s.pressedPhoto();
    if (pressed && pressed->lifted) {
        // Let go of a lifted photo: its card flies back to where the photo hangs now.
        host.lift().release(host.toScreen(PhotoList::cardCenter(s.rope, *pressed)), pressed->angle);
    } else if (pressed) {
        // A tap: the card swings away from the side it was tapped on.
        pressed->spin += g.downAt.x() < s.rope.pts[size_t(pressed->r.at)].x() ? 3.5 : -3.5;
        const QPointF centre = PhotoList::cardCenter(s.rope, *pressed);
        if (s.isBirthday(*pressed)) s.particles.confetti(centre);
        if (s.clock.festival == Festival::holi) s.particles.puff(centre);
    }
    // What is saved is where the pointer let go, even when the last frame ran before its last
    // move (a slow frame, a quick release).
    const QPointF target = p + g.grabOffset;
    if (Photo* dragged = s.draggedPhoto()) {
        dragged->r.at = PhotoList::index(s.rope, target);
        Sound::snap(0.8);
        s.save();
    }
    if (g.grabbed && s.rope.isNail(*g.grabbed)) {
        const int k = *g.grabbed;
        s.rope.pins[k] = s.clampPin(target);
        s.rope.pts[size_t(k)] = s.rope.pins[k];
        s.rope.old[size_t(k)] = s.rope.pins[k];
        if (k == 0 || k == StringState::n - 1) s.updateLength();
        s.savePins();
    }
    g.end();
    s.motion = 1;
}

} // namespace PointerInput
