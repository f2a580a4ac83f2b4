#include "almanac/sky.h"
#include "platform/desktop.h"
#include "store/config.h"
#include "store/day_key.h"
#include "store/defaults.h"
#include "string/geometry.h"
#include "string/string_view.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double nearDistance = 80;   // the pointer this close to the string wakes it up
constexpr double awakeSeconds = 20;   // lights and decorations animate this long after that

std::optional<Sky::LatLon> storedLocation()
{
    const Defaults& store = Defaults::shared();
    if (!store.contains(QStringLiteral("lat")))
        return std::nullopt;
    return Sky::LatLon{store.real(QStringLiteral("lat")), store.real(QStringLiteral("lon"))};
}

} // namespace

bool StringView::interacting() const
{
    // A card in the lift view keeps the string at full rate and tracking the pointer, also on
    // its way back after the button was let go.
    return grabbed.has_value() || pressed || dragged || lift->active();
}

double StringView::tick(double hz)
{
    const double up = desktop_.uptime();
    if (up - lastClock > 1) {
        lastClock = up;
        refreshClock(false);
    }

    const bool busyHand = interacting();

    // Track the pointer only while it is over the visible string (or a gesture runs): a pointer
    // passing over other windows must not brush the string behind them.
    const QPoint global = desktop_.pointerPos();
    const quintptr own = window()->internalWinId();
    // Outside the content box the pointer is too far to touch anything, so the window stack
    // (a round trip to the X server) is only consulted when it could matter.
    const bool inBox = contentBox().contains(mapFromGlobal(QPointF(global)));
    if (busyHand || demo || (inBox && own != 0 && desktop_.topmostWindowAt(global) == own))
        mouse = mapFromGlobal(QPointF(global));
    else
        mouse = QPointF(-9999, -9999);

    bool near = nearestPoint(mouse, nearDistance).has_value();
    for (size_t i = 0; i < photos.size() && !near; ++i) {
        const Photo& ph = *photos[i];
        near = !ph.lifted && len(mouse - cardCenter(ph)) < 0.8 * ph.layout().size.height();
    }
    if (near || busyHand)
        lastNear = time;
    awake = time - lastNear < awakeSeconds;

    const double target = lightTarget();
    // Particles in flight keep the scene ambient too, once particles exist.
    bool ambient = breeze > 0.01 || toast.has_value() || std::abs(lightLevel - target) > 0.001;
    if (!ambient && awake && festival && *festival != Festival::winter)
        ambient = true;
    for (size_t i = 0; i < photos.size() && !ambient && awake; ++i)
        ambient = isBirthday(*photos[i]);

    bool swinging = false;
    for (const auto& ph : photos)
        swinging = swinging || std::abs(ph->spin) > 0.01 || std::abs(ph->flip - ph->flipTarget) > 0.001 ||
                   // At the end of a swing the card stands still for a moment: without this it
                   // would stay tilted there, since a slow spin alone counts as resting.
                   (!ph->lifted && std::abs(ph->angle) > 0.005);

    if (swinging || busyHand || near || ambient || motion > 0.01) {
        const int steps = std::max(1, int(std::lround(60.0 / hz)));
        for (int i = 0; i < steps; ++i)
            step();
        motion = rope.largestMove();
    } else {
        time += 1.0 / hz;
    }

    lift->tick();

    const bool busy = swinging || motion > 0.02;
    const bool lightsOn = awake && lightLevel > 0.01;
    // Developing prints redraw once per fortieth of their progress, not every frame.
    int devStep = 0;
    const ReferenceSeconds now = photos.empty() ? 0 : wallNow();
    for (const auto& ph : photos)
        devStep += int(40 * ph->developed(now));

    if (!busyHand && !busy && !ambient && !lightsOn && devStep == lastDevStep)
        return near ? 60 : 5;

    const QRectF box = contentBox();
    update(box.united(lastDirty).toAlignedRect());
    lastDirty = box;
    lastDevStep = devStep;

    if (busyHand || near)
        return 60;
    if (ambient)
        return 20;
    if (busy)
        return 60;
    if (lightsOn)
        return 10;
    return 5;
}

void StringView::idleTick()
{
    const double up = desktop_.uptime();
    if (up - lastClock > 1) {
        time += up - lastClock;
        lastClock = up;
        refreshClock(false);
    }
}

void StringView::refreshClock(bool force)
{
    if (pendingSave) {
        pendingSave = false;
        save();
    }

    const QDateTime now = desktop_.now();
    const QString today = dayKey(now, u"MM-dd");
    if (force || today != todayMD) {
        todayMD = today;
        festival = currentFestival(cfg().festival, now);
    }

    if (force || time - lastSky > 30) {
        lastSky = time;
        night = Sky::isNight(now, storedLocation());
    }

    const double s = desktop_.secondsSinceInput();
    idle = s > 40 && s < 240;
    away = s >= 600;
    // Birthday confetti bursts here, once photos and particles exist.
}

void StringView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!demo)
        return;
    // The demonstration string lives inside another window, where no application clock drives
    // it: it runs its own frames, at the full rate, while it can be seen.
    if (!ownTimer) {
        ownTimer = new QTimer(this);
        ownTimer->setTimerType(Qt::PreciseTimer);
        connect(ownTimer, &QTimer::timeout, this, [this] {
            if (isVisible())
                tick(60);
            else
                ownTimer->stop();
        });
    }
    ownTimer->start(1000 / 60);
}

void StringView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (ownTimer)
        ownTimer->stop();
}
