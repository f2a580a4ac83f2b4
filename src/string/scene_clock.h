#pragma once

#include "almanac/festival.h"

#include <QDateTime>
#include <QString>

#include <optional>

/// The scene's own clock and what it knows of the world outside: the day, whether it is night,
/// whether the user is idle or away, whether the pointer was near lately, and the lights' and the
/// breeze's fade. The simulation advances `time`; the rest is refreshed about once a second.
struct SceneClock
{
    /// The pointer this close to the string (or a card) wakes it up.
    static constexpr double nearDistance = 80;
    /// Lights and decorations animate this long after the pointer was last near.
    static constexpr double awakeSeconds = 20;

    double time = 0;       ///< the scene's own clock, seconds
    double lastClock = 0;  ///< uptime at the last refresh
    double lastSky = -999; ///< `time` of the last night check
    bool night = false;
    bool idle = false;   ///< no input for 40 s (and not yet 240 s): the breeze blows
    bool away = false;   ///< no input for ten minutes
    double lastNear = 0; ///< `time` the pointer was last near the string
    bool awake = true;
    std::optional<Festival> festival;
    QString todayMD;          ///< today as "MM-dd"
    double lightLevel = 0;    ///< fairy light fade, 0…1
    double breeze = 0;        ///< idle breeze strength, 0…1
    bool pendingSave = false; ///< the records changed and are written at the next refresh

    /// Takes in the wall-clock `now`, the seconds since the user's last input and the setting of
    /// `festivalSetting`: a new day (or `force`) looks up the festival again, and every 30 s of
    /// scene time (or `force`) the night is checked at `now`.
    void refresh(const QDateTime& now, double secondsSinceInput, const QString& festivalSetting, bool force);
    /// Whether lights set to `lights` ("always", "sunset", "off") should be on now.
    double lightTarget(const QString& lights) const;
    /// How strong the breeze should blow with the breeze setting `on`: full while the user is
    /// idle, else none.
    double breezeTarget(bool on) const { return on && idle ? 1 : 0; }
    /// One step of the breeze's ease toward its target: a full fade takes about 4.2 s.
    void easeBreeze(bool on);
    /// The breeze is still easing toward its target. A string at rest runs no steps, and only
    /// a step eases the breeze: so while this holds, the frame must step, or a breeze could
    /// never start on a settled string.
    bool breezeEasing(bool on) const;
};
