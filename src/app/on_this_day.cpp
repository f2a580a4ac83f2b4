/*
 * Decides when the daily look may run and picks its photo. due compares the stored day key with
 * the one dayOf makes from the given time, and pickOnThisDay gathers candidates year by year
 * before drawing one at random.
 */
#include "app/on_this_day.h"

#include "store/day_key.h"

#include <vector>

namespace OnThisDay {

QString dayOf(const QDateTime& now)
{
    return dayKey(now, u"yyyy-MM-dd");
}

bool due(bool enabled, const QString& lastDay, const QDateTime& now)
{
    if (!enabled) return false;
    if (lastDay == dayOf(now)) return false;
    return now.time().hour() >= firstHour;
}

std::optional<Pick> pickOnThisDay(PhotoLibrary& library, const QDateTime& now, QRandomGenerator& random)
{
    std::vector<Pick> candidates;
    const QDate today = now.date();
    for (int k = 1; k <= maxYears; ++k) {
        // Not QDate::addYears, which turns 29 February into the 28th: a year without the day
        // has no photo of it.
        const QDate day(today.year() - k, today.month(), today.day());
        if (!day.isValid()) continue;
        // Both ends are a day's first moment in local time, so a day that a clock change makes 23
        // or 25 hours long is still covered whole.
        const QDateTime start = day.startOfDay();
        const QDateTime end = day.addDays(1).startOfDay();
        for (LibraryPhoto& photo : library.taken(start, end)) {
            if (photo.screenshot) continue;
            candidates.push_back({std::move(photo), k});
        }
    }
    // These point into candidates, which must not grow from here on.
    std::vector<const Pick*> favourites;
    for (const Pick& c : candidates)
        if (c.photo.favourite) favourites.push_back(&c);
    if (!favourites.empty()) return *favourites[size_t(random.bounded(int(favourites.size())))];
    if (!candidates.empty()) return candidates[size_t(random.bounded(int(candidates.size())))];
    return std::nullopt;
}

} // namespace OnThisDay
