#include "string/scene_clock.h"

#include "almanac/sky.h"
#include "store/day_key.h"
#include "store/defaults.h"
#include "store/settings_table.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double skySeconds = 30;    // the night is looked up again after this much scene time
constexpr double idleAfter = 40;     // seconds without input before the breeze blows
constexpr double idleUntil = 240;    // and after which it stops again
constexpr double awayAfter = 600;    // seconds without input after which the user is away
constexpr double breezeRate = 0.004; // per step: a full fade in 250 steps, about 4.2 s
constexpr double breezeSlack = 0.01; // closer than this to its target, the breeze has arrived

std::optional<Sky::LatLon> storedLocation()
{
    // Both halves or nothing: a hand-edited latitude of 91 is no place on Earth.
    const Defaults& store = Defaults::shared();
    const QVariant lat = readSetting(store, Key::lat), lon = readSetting(store, Key::lon);
    if (!lat.isValid() || !lon.isValid()) return std::nullopt;
    return Sky::LatLon{lat.toDouble(), lon.toDouble()};
}

} // namespace

void SceneClock::refresh(const QDateTime& now, double secondsSinceInput, const QString& festivalSetting,
                         bool force)
{
    const QString today = dayKey(now, u"MM-dd");
    if (force || today != todayMD) {
        todayMD = today;
        festival = currentFestival(festivalSetting, now);
    }

    if (force || time - lastSky > skySeconds) {
        lastSky = time;
        night = Sky::isNight(now, storedLocation());
    }

    const double s = secondsSinceInput;
    idle = s > idleAfter && s < idleUntil;
    away = s >= awayAfter;
}

double SceneClock::lightTarget(const QString& lights) const
{
    return (lights == u"always" || (lights == u"sunset" && night)) ? 1 : 0;
}

void SceneClock::easeBreeze(bool on)
{
    breeze += std::clamp(breezeTarget(on) - breeze, -breezeRate, breezeRate);
}

bool SceneClock::breezeEasing(bool on) const
{
    return std::abs(breeze - breezeTarget(on)) > breezeSlack;
}
