#include "almanac/festival.h"

#include <QDate>
#include <QLocale>
#include <array>
#include <string_view>

namespace {

struct RawName
{
    Festival festival;
    std::string_view raw;
};

constexpr std::array<RawName, 4> rawNames{{
    {Festival::diwali, "diwali"},
    {Festival::christmas, "christmas"},
    {Festival::holi, "holi"},
    {Festival::winter, "winter"},
}};

// Both festivals follow the lunar calendar, so their dates are listed rather than computed. Each is
// a local calendar day; the tables are searched in order.
constexpr std::array<std::string_view, 5> diwaliDates{
    "2026-11-08", "2027-10-29", "2028-10-17", "2029-11-05", "2030-10-26",
};
constexpr std::array<std::string_view, 5> holiDates{
    "2026-03-03", "2027-03-22", "2028-03-11", "2029-03-01", "2030-03-20",
};

// Days relative to the listed date during which the festival is shown, both ends included.
constexpr int diwaliFirst = -4;
constexpr int diwaliLast = 2;
constexpr int holiFirst = -1;
constexpr int holiLast = 1;

QString toQString(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Whether `today` lies within [first, last] days of any date of `table`. The dates are read with the
// C locale, so the user's language and calendar settings cannot change how they parse. Whole days are
// counted between calendar dates, not as elapsed seconds, which a daylight-saving change would skew.
template <std::size_t Size>
bool inWindow(const std::array<std::string_view, Size>& table, QDate today, int first, int last)
{
    const QLocale posix = QLocale::c();
    for (const std::string_view entry : table) {
        const QDate listed = posix.toDate(toQString(entry), QStringLiteral("yyyy-MM-dd"));
        if (!listed.isValid()) continue;
        const qint64 k = listed.daysTo(today);
        if (k >= first && k <= last) return true;
    }
    return false;
}

} // namespace

std::optional<Festival> festivalFromRaw(QStringView raw)
{
    for (const RawName& name : rawNames) {
        if (raw == QLatin1String(name.raw.data(), static_cast<qsizetype>(name.raw.size())))
            return name.festival;
    }
    return std::nullopt;
}

QString rawValue(Festival f)
{
    for (const RawName& name : rawNames) {
        if (name.festival == f) return toQString(name.raw);
    }
    return {};
}

std::optional<Festival> currentFestival(const QString& setting, const QDateTime& date, const QTimeZone& zone)
{
    if (setting == QLatin1String("off")) return std::nullopt;
    if (setting != QLatin1String("auto")) return festivalFromRaw(setting);

    const QDate today = date.toTimeZone(zone).date();
    if (inWindow(diwaliDates, today, diwaliFirst, diwaliLast)) return Festival::diwali;
    if (inWindow(holiDates, today, holiFirst, holiLast)) return Festival::holi;
    if ((today.month() == 12 && today.day() >= 18) || (today.month() == 1 && today.day() == 1))
        return Festival::christmas;
    return std::nullopt;
}
