/*
 * Checks the sun times, the day-or-night decision and the lookup of a rough position from a time
 * zone table. Sunrise and sunset are held against a second calculation, which works per UTC day
 * and is then matched to the local day. The night tests take the sun times from Sky itself and
 * probe just either side of them, or use fixed clock times where there is no position or no
 * sunrise. The lookup tests write small zone tables into a temporary directory and compare the
 * result in decimal degrees.
 */
#include "almanac/sky.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Degrees times this are radians; dividing by it goes back, as the hour angle does below.
constexpr double rad = std::numbers::pi / 180.0;

// An independent reference: NOAA's general solar position equations (fractional year, equation of
// time, declination) with the hour angle for a zenith of 90.833°. Gives the event on the UTC
// calendar day `utcDay`, refining the fractional year at the event's own time.
std::optional<QDateTime> noaaEventUtc(QDate utcDay, double lat, double lon, bool rising)
{
    const double daysInYear = utcDay.daysInYear();
    // The first guess is noon UTC. Each pass puts the event's own time back into the year angle,
    // which changes so little within a day that four passes are plenty.
    double minutes = 720.0;
    for (int pass = 0; pass < 4; ++pass) {
        const double gamma =
            2.0 * std::numbers::pi / daysInYear * (utcDay.dayOfYear() - 1 + (minutes / 60.0 - 12.0) / 24.0);
        // In minutes, whereas the declination below is in radians.
        const double eqTime = 229.18 * (0.000075 + 0.001868 * std::cos(gamma) - 0.032077 * std::sin(gamma) -
                                        0.014615 * std::cos(2 * gamma) - 0.040849 * std::sin(2 * gamma));
        const double decl = 0.006918 - 0.399912 * std::cos(gamma) + 0.070257 * std::sin(gamma) -
                            0.006758 * std::cos(2 * gamma) + 0.000907 * std::sin(2 * gamma) -
                            0.002697 * std::cos(3 * gamma) + 0.00148 * std::sin(3 * gamma);
        const double cosHa = std::cos(90.833 * rad) / (std::cos(lat * rad) * std::cos(decl)) -
                             std::tan(lat * rad) * std::tan(decl);
        // Beyond ±1 no hour angle exists: below -1 the sun stays up all day, above 1 it stays
        // down.
        if (std::abs(cosHa) > 1.0) return std::nullopt;
        const double ha = std::acos(cosHa) / rad;
        // The earth turns one degree in four minutes, and east is positive. At longitude 0 with an
        // hour angle of 90 and no equation of time, sunrise is 720 - 360 = 360 minutes, 06:00, and
        // sunset 1080, 18:00.
        minutes = 720.0 - 4.0 * (lon + (rising ? ha : -ha)) - eqTime;
    }
    // The minutes may fall outside 0 to 1440, and addMSecs carries them into the neighbouring day.
    // At longitude 140 with an hour angle of 90, sunrise is 720 - 920 = -200 minutes, or 20:40 the
    // day before.
    return QDateTime(utcDay, QTime(0, 0), QTimeZone::utc()).addMSecs(std::llround(minutes * 60000.0));
}

// The reference event that falls on `localDay` in `zone`: the UTC day of a local event can be the
// day before or after, so try all three and keep the one that lands on the local day.
std::optional<QDateTime> noaaEventLocal(QDate localDay, double lat, double lon, bool rising,
                                        const QTimeZone& zone)
{
    for (int offset = -1; offset <= 1; ++offset) {
        const auto event = noaaEventUtc(localDay.addDays(offset), lat, lon, rising);
        // A day without an event is passed over rather than ending the search.
        if (event && event->toTimeZone(zone).date() == localDay) return event;
    }
    return std::nullopt;
}

// Latitude is positive to the north and longitude to the east, both in degrees; `day` is the
// calendar day at the place itself.
struct Place
{
    const char* name;
    const char* zone;
    double lat;
    double lon;
    QDate day;
};

// Chosen for both hemispheres, the equator, a clock change, a new year and zones far from UTC.
// Kiritimati lies at a western longitude but keeps a clock 14 hours ahead, so its date can't be
// worked out from longitude. The size must match the rows: with fewer, the last entries would have
// a null name and an invalid date.
const std::array<Place, 11> places{{
    {"London winter", "Europe/London", 51.5074, -0.1278, QDate(2026, 12, 21)},
    {"London summer", "Europe/London", 51.5074, -0.1278, QDate(2026, 6, 21)},
    {"London clocks go forward", "Europe/London", 51.5074, -0.1278, QDate(2026, 3, 29)},
    {"Sydney summer", "Australia/Sydney", -33.8688, 151.2093, QDate(2026, 1, 15)},
    {"Reykjavik spring", "Atlantic/Reykjavik", 64.1466, -21.9426, QDate(2026, 3, 20)},
    {"Quito", "America/Guayaquil", -0.1807, -78.4678, QDate(2026, 9, 10)},
    {"Anchorage autumn", "America/Anchorage", 61.2181, -149.9003, QDate(2026, 10, 15)},
    {"Tokyo summer", "Asia/Tokyo", 35.6762, 139.6503, QDate(2026, 7, 1)},
    {"Tokyo new year", "Asia/Tokyo", 35.6762, 139.6503, QDate(2027, 1, 1)},
    {"Kiritimati", "Pacific/Kiritimati", 1.87, -157.43, QDate(2026, 5, 5)},
    {"Pago Pago", "Pacific/Pago_Pago", -14.28, -170.70, QDate(2026, 8, 20)},
}};

constexpr qint64 toleranceSeconds = 3 * 60;

TEST(SkySun, AgreesWithNoaaEquationsAndStaysOnTheLocalDay)
{
    for (const Place& place : places) {
        const QTimeZone zone(place.zone);
        // An id that the system's time zone data lacks gives an invalid zone, and the comparisons
        // after it would mean nothing.
        ASSERT_TRUE(zone.isValid()) << place.zone;
        // Ask just after local midnight and just before the next one, handing over the moment in UTC:
        // both must answer for the same local day.
        const std::array<QDateTime, 2> asks{
            QDateTime(place.day, QTime(0, 0, 30), zone).toUTC(),
            QDateTime(place.day, QTime(23, 59, 30), zone).toUTC(),
        };
        for (const bool rising : {true, false}) {
            const auto expected = noaaEventLocal(place.day, place.lat, place.lon, rising, zone);
            ASSERT_TRUE(expected.has_value()) << place.name;
            for (const QDateTime& ask : asks) {
                SCOPED_TRACE(std::string(place.name) + (rising ? " sunrise, " : " sunset, ") +
                             ask.toString(Qt::ISODate).toStdString());
                // The zone decides which day is meant, not the date of the UTC moment: in Tokyo,
                // half a minute into 1 January 2027 is still 15:00:30 on 31 December 2026 in UTC.
                const auto got = Sky::sun(ask, place.lat, place.lon, rising, zone);
                ASSERT_TRUE(got.has_value());
                EXPECT_EQ(got->toTimeZone(zone).date(), place.day);
                // secsTo is signed, so the absolute value allows three minutes either way.
                EXPECT_LE(std::abs(got->secsTo(*expected)), toleranceSeconds)
                    << "got " << got->toTimeZone(zone).toString(Qt::ISODate).toStdString() << ", NOAA "
                    << expected->toTimeZone(zone).toString(Qt::ISODate).toStdString();
            }
        }
    }
}

TEST(SkySun, SunriseComesBeforeSunsetOnTheSameLocalDay)
{
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const QTimeZone zone(place.zone);
        const QDateTime noon(place.day, QTime(12, 0), zone);
        const auto rise = Sky::sun(noon, place.lat, place.lon, true, zone);
        const auto set = Sky::sun(noon, place.lat, place.lon, false, zone);
        ASSERT_TRUE(rise && set);
        // Compares moments, not clock readings, so it holds even where sunrise falls on the
        // previous UTC day, as in Sydney.
        EXPECT_LT(*rise, *set);
    }
}

TEST(SkySun, NoneWhenTheSunNeitherRisesNorSets)
{
    const QTimeZone zone("Arctic/Longyearbyen");
    for (const QDate day : {QDate(2026, 6, 25), QDate(2026, 12, 24)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const QDateTime noon(day, QTime(12, 0), zone);
        EXPECT_FALSE(Sky::sun(noon, 80.0, 15.0, true, zone).has_value());
        EXPECT_FALSE(Sky::sun(noon, 80.0, 15.0, false, zone).has_value());
        // The reference agrees that these are polar day and polar night.
        EXPECT_FALSE(noaaEventUtc(day, 80.0, 15.0, true).has_value());
    }
}

// --- Night ---------------------------------------------------------------------------------------

TEST(SkyNight, ClockRuleWithoutAPosition)
{
    struct Case
    {
        QTime time;
        bool night;
    };
    // Night runs from 18:20 through midnight up to 06:30. Both limits belong to the period they
    // begin, hence the probes one second before each.
    const std::array<Case, 6> cases{{
        {QTime(0, 0), true},
        {QTime(6, 29, 59), true},
        {QTime(6, 30), false},
        {QTime(18, 19, 59), false},
        {QTime(18, 20), true},
        {QTime(23, 59), true},
    }};
    // The clock rule reads the local time of the given zone, not the process's zone or UTC.
    for (const char* zoneId : {"Europe/London", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        const QTimeZone zone(zoneId);
        for (const Case& c : cases) {
            // Handed over in UTC to tell the zones apart: midnight on Kiritimati is 10:00 UTC the
            // day before, which would count as day if UTC were read.
            const QDateTime at = QDateTime(QDate(2026, 4, 14), c.time, zone).toUTC();
            EXPECT_EQ(Sky::isNight(at, std::nullopt, zone), c.night)
                << zoneId << " " << c.time.toString().toStdString();
        }
    }
}

TEST(SkyNight, FollowsTheSunWithAPosition)
{
    const QTimeZone zone("Europe/London");
    const Sky::LatLon london{51.5074, -0.1278};
    for (const QDate day : {QDate(2026, 6, 21), QDate(2026, 12, 21)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const QDateTime noon(day, QTime(12, 0), zone);
        const auto rise = Sky::sun(noon, london.lat, london.lon, true, zone);
        const auto set = Sky::sun(noon, london.lat, london.lon, false, zone);
        ASSERT_TRUE(rise && set);

        // Night ends at the very second of sunrise, but begins ten minutes before sunset: 601
        // seconds ahead is still day, 599 is night.
        EXPECT_TRUE(Sky::isNight(rise->addSecs(-1), london, zone));
        EXPECT_FALSE(Sky::isNight(*rise, london, zone));
        EXPECT_FALSE(Sky::isNight(noon, london, zone));
        EXPECT_FALSE(Sky::isNight(set->addSecs(-601), london, zone));
        EXPECT_TRUE(Sky::isNight(set->addSecs(-599), london, zone));
        EXPECT_TRUE(Sky::isNight(*set, london, zone));
    }
    // Where the sun and the clock disagree, the sun wins: a June evening at 20:30 is still day, a
    // December afternoon at 17:00 is already night.
    EXPECT_FALSE(Sky::isNight(QDateTime(QDate(2026, 6, 21), QTime(20, 30), zone), london, zone));
    EXPECT_TRUE(Sky::isNight(QDateTime(QDate(2026, 12, 21), QTime(17, 0), zone), london, zone));
    // The same moment asked twice: at 06:00 the clock rule still says night, while with a position
    // the June sun is already up.
    EXPECT_TRUE(Sky::isNight(QDateTime(QDate(2026, 6, 21), QTime(6, 0), zone), std::nullopt, zone));
    EXPECT_FALSE(Sky::isNight(QDateTime(QDate(2026, 6, 21), QTime(6, 0), zone), london, zone));
}

TEST(SkyNight, PolarDayAndNightFallBackToTheClock)
{
    const QTimeZone zone("Arctic/Longyearbyen");
    const Sky::LatLon north{80.0, 15.0};
    for (const QDate day : {QDate(2026, 6, 25), QDate(2026, 12, 24)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        // A position is given, but there is no sunrise to go by, so the limits are those of the
        // clock rule in both seasons: 06:29 is night even under the midnight sun, and 06:30 is day
        // in the polar night.
        EXPECT_TRUE(Sky::isNight(QDateTime(day, QTime(6, 29), zone), north, zone));
        EXPECT_FALSE(Sky::isNight(QDateTime(day, QTime(6, 30), zone), north, zone));
        EXPECT_FALSE(Sky::isNight(QDateTime(day, QTime(18, 19), zone), north, zone));
        EXPECT_TRUE(Sky::isNight(QDateTime(day, QTime(18, 20), zone), north, zone));
    }
}

// --- Approximate location ------------------------------------------------------------------------

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Comparing the count catches a short write. The file is closed when the helper returns, so
    // the lookup that follows sees all of it.
    ASSERT_EQ(file.write(content), content.size());
}

// Coordinates come with or without seconds, latitude with two digits of degrees and longitude with
// three: +513030-0000731 is 51°30'30" north, 0°07'31" west. The rows with no coordinates, a
// latitude of 99°30' or no tabs must be skipped without ending the search, since Auckland and
// Tokyo come after them. Auckland's row also ends in a carriage return, which falls in the
// comments column.
const QByteArray fixture = "# tzdata-style zone table\n"
                           "#codes\tcoordinates\tTZ\tcomments\n"
                           "GB,GG,IM,JE\t+513030-0000731\tEurope/London\n"
                           "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\tBuenos Aires (BA, CF)\n"
                           "XX\tnot-a-place\tEtc/Garbled\n"
                           "XX\t+9930+01000\tEtc/TooFarNorth\n"
                           "just one column\n"
                           "NZ\t-3652+17446\tPacific/Auckland\tNew Zealand time\r\n"
                           "JP\t+353916+1394441\tAsia/Tokyo\n";

TEST(ApproximateLocation, ReadsBothCoordinateFormsFromTheZoneTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("zone1970.tab");
    writeFile(path, fixture);

    struct Case
    {
        const char* zone;
        double lat;
        double lon;
    };
    // The sign covers degrees, minutes and seconds together: -3436 is -(34 + 36/60) = -34.6, not
    // -33.4. London's longitude has zero degrees, so its minus has to be taken from the character;
    // a number read from -000 would lose it.
    const std::array<Case, 4> cases{{
        {"Europe/London", 51 + 30 / 60.0 + 30 / 3600.0, -(7 / 60.0 + 31 / 3600.0)},
        {"America/Argentina/Buenos_Aires", -(34 + 36 / 60.0), -(58 + 27 / 60.0)},
        {"Pacific/Auckland", -(36 + 52 / 60.0), 174 + 46 / 60.0},
        {"Asia/Tokyo", 35 + 39 / 60.0 + 16 / 3600.0, 139 + 44 / 60.0 + 41 / 3600.0},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const auto where = Sky::approximateLocation(c.zone, path);
        ASSERT_TRUE(where.has_value());
        // Tight enough to allow only rounding error; a dropped seconds field would show.
        EXPECT_NEAR(where->lat, c.lat, 1e-9);
        EXPECT_NEAR(where->lon, c.lon, 1e-9);
    }
}

TEST(ApproximateLocation, NoneForUnlistedOrGarbledZonesAndMissingFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("zone1970.tab");
    writeFile(path, fixture);

    // The directory holds just this one table, so there is no zone.tab to answer in its place.
    EXPECT_FALSE(Sky::approximateLocation("Europe/Paris", path).has_value());
    EXPECT_FALSE(Sky::approximateLocation("Etc/Garbled", path).has_value());
    EXPECT_FALSE(Sky::approximateLocation("Etc/TooFarNorth", path).has_value());
    EXPECT_FALSE(Sky::approximateLocation("", path).has_value());
    // A zone id is matched whole, never as a prefix.
    EXPECT_FALSE(Sky::approximateLocation("Europe/Lond", path).has_value());
    // The directory itself doesn't exist, so neither table can be found there.
    EXPECT_FALSE(Sky::approximateLocation("Europe/London", dir.filePath("missing/zone1970.tab")).has_value());
}

TEST(ApproximateLocation, FallsBackToTheOlderZoneTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString primary = dir.filePath("zone1970.tab");
    // Only the path of zone1970.tab is passed to the lookup, so it has to find this file beside it
    // by itself. London is put at 50° here on purpose, unlike in the fixture, to show which table
    // answered.
    writeFile(dir.filePath("zone.tab"), "NO\t+5955+01045\tEurope/Oslo\n"
                                        "GB\t+5000+00000\tEurope/London\n");

    // zone1970.tab missing altogether.
    auto oslo = Sky::approximateLocation("Europe/Oslo", primary);
    ASSERT_TRUE(oslo.has_value());
    EXPECT_NEAR(oslo->lat, 59 + 55 / 60.0, 1e-9);
    EXPECT_NEAR(oslo->lon, 10 + 45 / 60.0, 1e-9);

    // zone1970.tab present: it wins where it lists the zone, and zone.tab fills in the zones it
    // folded into a neighbour.
    writeFile(primary, fixture);
    const auto london = Sky::approximateLocation("Europe/London", primary);
    ASSERT_TRUE(london.has_value());
    // 51 + 30/60 + 30/3600 is about 51.508, the fixture's value; an answer from zone.tab would be
    // 50.
    EXPECT_NEAR(london->lat, 51.508, 1e-3);
    oslo = Sky::approximateLocation("Europe/Oslo", primary);
    ASSERT_TRUE(oslo.has_value());
    EXPECT_NEAR(oslo->lat, 59 + 55 / 60.0, 1e-9);
    // In neither table: the fallback must not turn an unknown zone into some position.
    EXPECT_FALSE(Sky::approximateLocation("Europe/Paris", primary).has_value());
}

TEST(ApproximateLocation, SystemZoneTableKnowsLondon)
{
    const QString path = "/usr/share/zoneinfo/zone1970.tab";
    // Not every system installs this table, so its absence skips the test instead of failing it.
    if (!QFile::exists(path)) GTEST_SKIP() << path.toStdString() << " is not installed";
    const auto where = Sky::approximateLocation("Europe/London", path);
    ASSERT_TRUE(where.has_value());
    // Wide margins, as the figures come from whatever table the machine has; they still catch
    // swapped coordinates or a wrong sign on the longitude.
    EXPECT_NEAR(where->lat, 51.5, 0.1);
    EXPECT_NEAR(where->lon, -0.12, 0.05);
}

} // namespace
