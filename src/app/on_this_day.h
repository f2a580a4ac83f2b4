#pragma once

#include "store/photo_library.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

#include <optional>

/// The photo of the day: each morning, one picture from the user's Pictures folder taken on this
/// calendar day in an earlier year hangs on the string until the next day's photo replaces it.
///
/// The job is built whole but switched off: `onThisDayReady` is false in this build, so the job
/// returns at once and the Settings window shows no switch for it. The rules below are what it
/// does once switched on; the tests run them with the switch on.
inline constexpr bool onThisDayReady = false;

namespace OnThisDay {

/// How far back the job looks, in years.
inline constexpr int maxYears = 30;
/// The photo of the day arrives from this local hour on.
inline constexpr int firstHour = 6;
/// How often the job looks again, seconds (it runs at most once a day).
inline constexpr int intervalSeconds = 300;
/// How long after launch the first look comes, seconds.
inline constexpr int launchDelaySeconds = 6;
/// The longer side of the picture fetched for the string, pixels.
inline constexpr int imageSize = 1600;

/// Whether a run at local time `now` goes ahead: the job is switched on and the program
/// welcomed (`enabled`), it has not run today (`lastDay`, the stored "yyyy-MM-dd"), and it is
/// 06:00 or later.
bool due(bool enabled, const QString& lastDay, const QDateTime& now);

/// Today's key as the job stores it.
QString dayOf(const QDateTime& now);

struct Pick
{
    LibraryPhoto photo;
    int years = 0;
};

/// One picture taken on today's calendar day 1 to 30 years ago: a favourite when there is any
/// (from whichever year), else any picture; each of the chosen group equally likely. Screenshots
/// never. A year without today's date (29 February) is skipped. None when nothing matches.
std::optional<Pick> pickOnThisDay(PhotoLibrary& library, const QDateTime& now, QRandomGenerator& random);

} // namespace OnThisDay
