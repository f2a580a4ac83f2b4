// The frame tick: the pointer as the string sees it, the fixed simulation steps, and the frame
// rate the scene asks for next.
#include "interaction/lift.h"
#include "platform/desktop.h"
#include "store/config.h"
#include "string/frame_rate.h"
#include "string/geometry.h"
#include "string/view/string_view.h"

#include <algorithm>
#include <cmath>

namespace {

// Where the string takes the pointer to be while it can't see it: too far to touch anything.
const QPointF farAway(-9999, -9999);

} // namespace

QPointF StringView::trackedPointer(bool busyHand) const
{
    // Track the pointer only while it is over the visible string (or a gesture runs): a pointer
    // passing over other windows must not brush the string behind them.
    // The gate is the window itself, not the content box: "near" reaches 80 points from the
    // string, farther than the box reaches above it. Outside the window the pointer is too far
    // to touch anything, so the window stack is only consulted inside it.
    const QPoint global = desktop_.pointerPos();
    const quintptr own = window()->internalWinId();
    // A window of its own maps the pointer again only when it or the window moved: a breeze
    // asks at every frame with the pointer standing still, and Qt maps it through the window
    // and its screen.
    if (!isWindow() || !mappedPointer_ || mappedPointer_->pointer != global ||
        mappedPointer_->window != geometry().topLeft())
        mappedPointer_ = MappedPointer{global, geometry().topLeft(), mapFromGlobal(QPointF(global))};
    const QPointF local = mappedPointer_->local;
    const bool inWindow = rect().contains(local.toPoint());
    if (busyHand || state_.demo || (inWindow && own != 0 && desktop_.topmostWindowAt(global) == own))
        return local;
    return farAway;
}

double StringView::tick(double hz)
{
    StringState& s = state_;
    // A hidden widget hears of a new geometry only when it is shown: the size is taken as it is.
    s.size = size();
    SceneClock& clock = s.clock;
    const double up = desktop_.uptime();
    if (up - clock.lastClock > 1) {
        clock.lastClock = up;
        refreshClock(false);
    }

    const bool busyHand = s.interacting(lift_->active());
    s.gesture.mouse = trackedPointer(busyHand);

    // A pointer the string does not see is near nothing (a breeze's frames ask every time).
    const bool unseen = s.gesture.mouse == farAway;
    bool near = !unseen && s.rope.nearestPoint(s.gesture.mouse, SceneClock::nearDistance).has_value();
    for (size_t i = 0; i < s.photos.size() && !near && !unseen; ++i) {
        const Photo& ph = s.photos[i];
        near = !ph.lifted &&
               len(s.gesture.mouse - PhotoList::cardCenter(s.rope, ph)) < 0.8 * ph.layout().size.height();
    }
    if (near || busyHand) clock.lastNear = clock.time;
    clock.awake = clock.time - clock.lastNear < SceneClock::awakeSeconds;
    relaxedRegion_ = !clock.awake;

    const double target = clock.lightTarget(cfg().lights);
    bool ambient = !s.particles.particles.empty() || clock.breeze > 0.01 || s.toast.has_value() ||
                   std::abs(clock.lightLevel - target) > 0.001;
    if (!ambient && clock.awake && clock.festival && *clock.festival != Festival::winter) ambient = true;
    for (size_t i = 0; i < s.photos.size() && !ambient && clock.awake; ++i)
        ambient = s.isBirthday(s.photos[i]);
    // A breeze on its way in or out steps the string like lights still fading: on a string at
    // rest nothing else would step, and the breeze eases only in the step.
    if (clock.breezeEasing(cfg().breeze)) ambient = true;

    bool swinging = false;
    for (const auto& ph : s.photos)
        swinging = swinging || std::abs(ph->spin) > 0.01 || std::abs(ph->flip - ph->flipTarget) > 0.001 ||
                   // At the end of a swing the card stands still for a moment: without this it
                   // would stay tilted there, since a slow spin alone counts as resting.
                   (!ph->lifted && std::abs(ph->angle) > 0.005);

    if (swinging || busyHand || near || ambient || s.motion > 0.01) {
        const int steps = std::max(1, int(std::lround(FrameRate::full / hz)));
        for (int i = 0; i < steps; ++i)
            step();
        s.motion = s.rope.largestMove();
    } else {
        clock.time += 1.0 / hz;
    }

    lift_->tick();

    const bool busy = swinging || s.motion > 0.02;
    const bool lightsOn = clock.awake && clock.lightLevel > 0.01;
    // Developing prints redraw once per step of their progress, not every frame.
    int devStep = 0;
    const ReferenceSeconds now = s.photos.empty() ? 0 : wallNow();
    for (const auto& ph : s.photos)
        devStep += ph->developStep(now);

    if (!busyHand && !busy && !ambient && !lightsOn && devStep == s.lastDevStep) {
        // The window shows swinging cards at the nearest step of their angle: now that they
        // have stopped, one more frame draws them exactly where they rest.
        // The same for the string, drawn a little off where it hangs while it moved.
        if (renderer_.showsStepped() || renderer_.showsStringOff(s)) {
            const double ratio = devicePixelRatioF();
            lastRepaint_ = renderer_.changedCards(s, ratio, now) | renderer_.changedString(s, ratio, true);
            present(lastRepaint_);
        }
        // The region of the frames that lagged behind, now that they have stopped.
        if (regionPending_) updateDrawnRegion();
        return near ? FrameRate::full : FrameRate::quiet;
    }

    // Only where something may have moved: where the scene paints now and where it painted at
    // the last frame (what moved away from there is cleared), and where the string or a card
    // is drawn differently now (its old place and its new one).
    const QRegion painted = SceneRenderer::paintedRegion(s, false, false);
    // Asked once: the widget asks its window and screen each time.
    const double ratio = devicePixelRatioF();
    const QRegion others = painted | lastPainted_ | renderer_.changedCards(s, ratio, now);
    lastRepaint_ = others | renderer_.changedString(s, ratio, false, !others.isEmpty());
    lastPainted_ = painted;
    s.lastDirty = s.contentBox();
    s.lastDevStep = devStep;
    // Painted right away: the frame is due now, and an update would only post itself to come
    // back round the event loop (a wake-up of the loop, at every frame).
    present(lastRepaint_);

    if (busyHand || near) return FrameRate::full;
    if (ambient) return FrameRate::ambient;
    if (busy) return FrameRate::full;
    if (lightsOn) return FrameRate::lit;
    return FrameRate::quiet;
}

void StringView::step()
{
    Photo* ph = state_.step();
    if (!ph) return;
    // A print still developing lifts with its grey stage; a developed one needs no grey copy.
    const bool developing = ph->developed(wallNow()) < 1;
    startLift(*this, *ph, developing ? renderer_.cards().gray(*ph) : nullptr);
}

void StringView::idleTick()
{
    SceneClock& clock = state_.clock;
    const double up = desktop_.uptime();
    if (up - clock.lastClock > 1) {
        clock.time += up - clock.lastClock;
        clock.lastClock = up;
        state_.refreshClock(desktop_.now(), desktop_.secondsSinceInput(), false, false);
    }
}

void StringView::refreshClock(bool force)
{
    state_.refreshClock(desktop_.now(), desktop_.secondsSinceInput(), force);
}
