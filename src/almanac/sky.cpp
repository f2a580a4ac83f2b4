#include "almanac/sky.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cmath>
#include <numbers>

namespace Sky {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
// cos 90.833°: the sun's centre 50 arc minutes below the horizon, which accounts for refraction and
// the sun's radius, so "sunrise" is when the upper limb appears.
constexpr double cosZenith = -0.014538080502496963;
constexpr qint64 secondsPerDay = 86400;
// Night begins this long before sunset.
constexpr qint64 duskLeadSeconds = 600;
// The clock rule: night before 06:30 and from 18:20 on (minutes after local midnight).
constexpr int morningMinute = 6 * 60 + 30;
constexpr int eveningMinute = 18 * 60 + 20;

double sinDeg(double x)
{
    return std::sin(x * degree);
}
double cosDeg(double x)
{
    return std::cos(x * degree);
}
double tanDeg(double x)
{
    return std::tan(x * degree);
}
double asinDeg(double x)
{
    return std::asin(x) / degree;
}
double acosDeg(double x)
{
    return std::acos(x) / degree;
}
double atanDeg(double x)
{
    return std::atan(x) / degree;
}

// x reduced into [0, m), also for negative x.
double norm(double x, double m)
{
    return std::fmod(std::fmod(x, m) + m, m);
}

// One angle of an ISO 6709 pair as tzdata writes it: a sign, then degrees (`degreeDigits` digits),
// minutes and optionally seconds, two digits each.
std::optional<double> parseAngle(QByteArrayView text, qsizetype degreeDigits)
{
    const qsizetype shortForm = 1 + degreeDigits + 2;
    if (text.size() != shortForm && text.size() != shortForm + 2) return std::nullopt;
    if (text[0] != '+' && text[0] != '-') return std::nullopt;
    int fields[3] = {0, 0, 0};
    qsizetype pos = 1;
    for (int field = 0; pos < text.size(); ++field) {
        const qsizetype width = field == 0 ? degreeDigits : 2;
        for (qsizetype i = 0; i < width; ++i, ++pos) {
            const char c = text[pos];
            if (c < '0' || c > '9') return std::nullopt;
            fields[field] = fields[field] * 10 + (c - '0');
        }
    }
    if (fields[1] >= 60 || fields[2] >= 60) return std::nullopt;
    const double value = fields[0] + fields[1] / 60.0 + fields[2] / 3600.0;
    return text[0] == '-' ? -value : value;
}

// "+DDMM+DDDMM" or "+DDMMSS+DDDMMSS".
std::optional<LatLon> parseCoordinates(QByteArrayView text)
{
    qsizetype split = 1;
    while (split < text.size() && text[split] != '+' && text[split] != '-')
        ++split;
    const auto lat = parseAngle(text.first(split), 2);
    const auto lon = parseAngle(text.sliced(split), 3);
    if (!lat || !lon || std::abs(*lat) > 90.0 || std::abs(*lon) > 180.0) return std::nullopt;
    return LatLon{*lat, *lon};
}

// The coordinates listed for `zoneId` in the zone table at `path`; none when the file cannot be read,
// the zone is not listed, or its coordinates do not parse.
std::optional<LatLon> lookUpZone(const QByteArray& zoneId, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray content = file.readAll();
    for (const QByteArray& rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        // Columns: country codes, coordinates, zone id, comments (optional). A line that does not
        // have that shape says nothing about our zone; skip it rather than give up on the file.
        const QList<QByteArray> columns = line.split('\t');
        if (columns.size() >= 3 && columns[2].trimmed() == zoneId)
            return parseCoordinates(columns[1].trimmed());
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> sun(const QDateTime& date, double lat, double lon, bool rising,
                             const QTimeZone& zone)
{
    const QDate day = date.toTimeZone(zone).date();
    const double n = day.dayOfYear();
    const double lngHour = lon / 15.0;
    // Approximate time of the event, in days into the year.
    const double t = n + ((rising ? 6.0 : 18.0) - lngHour) / 24.0;

    const double meanAnomaly = 0.9856 * t - 3.289;
    const double trueLongitude =
        norm(meanAnomaly + 1.916 * sinDeg(meanAnomaly) + 0.020 * sinDeg(2.0 * meanAnomaly) + 282.634, 360.0);

    double rightAscension = norm(atanDeg(0.91764 * tanDeg(trueLongitude)), 360.0);
    // atan only knows two quadrants; the right ascension lies in the same quadrant as the longitude.
    rightAscension += std::floor(trueLongitude / 90.0) * 90.0 - std::floor(rightAscension / 90.0) * 90.0;
    rightAscension /= 15.0;

    const double sinDec = 0.39782 * sinDeg(trueLongitude);
    const double cosDec = cosDeg(asinDeg(sinDec));

    const double cosH = (cosZenith - sinDec * sinDeg(lat)) / (cosDec * cosDeg(lat));
    if (std::abs(cosH) > 1.0) return std::nullopt; // Midnight sun or polar night: no crossing today.

    const double hourAngle = (rising ? 360.0 - acosDeg(cosH) : acosDeg(cosH)) / 15.0;
    const double localMeanTime = hourAngle + rightAscension - 0.06571 * t - 6.622;
    const double universalHours = norm(localMeanTime - lngHour, 24.0);

    const QDateTime base(day, QTime(0, 0), QTimeZone::utc());
    QDateTime result = base.addMSecs(std::llround(universalHours * 3600.0 * 1000.0));

    // The formula only knows the time of day in UTC; for a zone far from UTC that can land on the
    // neighbouring local day, so move it onto the day that was asked about.
    const QDateTime dayStart = day.startOfDay(zone);
    if (result < dayStart)
        result = result.addSecs(secondsPerDay);
    else if (result >= dayStart.addSecs(secondsPerDay))
        result = result.addSecs(-secondsPerDay);
    return result.toTimeZone(zone);
}

bool isNight(const QDateTime& date, std::optional<LatLon> where, const QTimeZone& zone)
{
    if (where) {
        const auto rise = sun(date, where->lat, where->lon, true, zone);
        const auto set = rise ? sun(date, where->lat, where->lon, false, zone) : std::nullopt;
        if (rise && set) return date < *rise || date >= set->addSecs(-duskLeadSeconds);
    }
    const QTime local = date.toTimeZone(zone).time();
    const int minute = local.hour() * 60 + local.minute();
    return minute < morningMinute || minute >= eveningMinute;
}

std::optional<LatLon> approximateLocation(const QByteArray& ianaZoneId, const QString& zoneTabPath)
{
    if (ianaZoneId.isEmpty()) return std::nullopt;
    if (const auto where = lookUpZone(ianaZoneId, zoneTabPath)) return where;

    // zone1970.tab lists one zone per region that has agreed on its clocks since 1970, so a zone
    // that a neighbour absorbed is only in the older zone.tab, which keeps one line per country.
    const QFileInfo info(zoneTabPath);
    if (info.fileName() != QLatin1String("zone1970.tab")) return std::nullopt;
    return lookUpZone(ianaZoneId, info.dir().filePath(QStringLiteral("zone.tab")));
}

} // namespace Sky
