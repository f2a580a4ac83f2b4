#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

/// Sunrise, sunset and the night decision that drives the fairy lights in "sunset" mode.
///
/// Everything here is a pure function of its arguments: the moment, the position and the time zone
/// whose calendar decides what "the day of `date`" means. Nothing reads the clock or the settings.
namespace Sky {

/// The moment of sunrise (`rising`) or sunset on the local calendar day that `date` has in `zone`,
/// for a place at `lat` degrees north and `lon` degrees east. The sun's position comes from the
/// compact almanac formula (US Naval Observatory, 1990) with the official zenith of 90°50', which is
/// good to a minute or two away from the poles; that is plenty for fading lights in and out.
///
/// None when the sun stays above or below the horizon all that day. The result is expressed in
/// `zone` and always lies within the local day of `date`, even for zones a day away from UTC.
std::optional<QDateTime> sun(const QDateTime& date, double lat, double lon, bool rising,
                             const QTimeZone& zone = QTimeZone::systemTimeZone());

struct LatLon
{
    double lat;
    double lon;
};

/// Whether `date` counts as night. With a known position (`where`) the night runs from ten minutes
/// before sunset until sunrise of the same local day, so the lights are already up while the sky is
/// still bright. Without a position, or on a day when the sun does not rise or set, a clock rule
/// stands in: night before 06:30 and from 18:20 on, local time in `zone`.
bool isNight(const QDateTime& date, std::optional<LatLon> where,
             const QTimeZone& zone = QTimeZone::systemTimeZone());

/// A rough position for the user, worked out offline: the reference coordinates that tzdata lists
/// for the time zone `ianaZoneId` (usually the zone's principal city) in `zone1970.tab`.
///
/// This stands in for a location service. Asking one would mean a permission prompt and sending
/// something off the machine; this asks nobody and sends nothing. A time zone's city is close enough
/// for sunrise and sunset, which move by about four minutes per degree of longitude.
///
/// When the file is missing, or the zone is not listed in it (several old zones such as
/// "Europe/Oslo" were folded into a neighbour in `zone1970.tab`), the older `zone.tab` in the same
/// folder is consulted. None when neither file can be read and gives well-formed coordinates for
/// the zone.
std::optional<LatLon> approximateLocation(const QByteArray& ianaZoneId,
                                          const QString& zoneTabPath = "/usr/share/zoneinfo/zone1970.tab");

} // namespace Sky
