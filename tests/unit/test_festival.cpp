#include "almanac/festival.h"

#include <array>
#include <gtest/gtest.h>

namespace {

using F = std::optional<Festival>;

struct Case
{
    const char* setting;
    QDate day;
    F expected;
};

const std::array cases{
    // Diwali 2026-11-08: four days before to two days after.
    Case{"auto", QDate(2026, 11, 3), std::nullopt},
    Case{"auto", QDate(2026, 11, 4), Festival::diwali},
    Case{"auto", QDate(2026, 11, 8), Festival::diwali},
    Case{"auto", QDate(2026, 11, 10), Festival::diwali},
    Case{"auto", QDate(2026, 11, 11), std::nullopt},
    Case{"auto", QDate(2030, 10, 22), Festival::diwali},
    Case{"auto", QDate(2030, 10, 28), Festival::diwali},
    Case{"auto", QDate(2030, 10, 29), std::nullopt},
    // Holi 2027-03-22: the day before to the day after.
    Case{"auto", QDate(2027, 3, 20), std::nullopt},
    Case{"auto", QDate(2027, 3, 21), Festival::holi},
    Case{"auto", QDate(2027, 3, 22), Festival::holi},
    Case{"auto", QDate(2027, 3, 23), Festival::holi},
    Case{"auto", QDate(2027, 3, 24), std::nullopt},
    Case{"auto", QDate(2029, 2, 28), Festival::holi},
    // Holi 2028-03-11: New York's clocks go forward on 12 March, so the 13th is only 47 hours after
    // the listed midnight yet two calendar days.
    Case{"auto", QDate(2028, 3, 12), Festival::holi},
    Case{"auto", QDate(2028, 3, 13), std::nullopt},
    // Christmas: 18 December to 1 January.
    Case{"auto", QDate(2026, 12, 17), std::nullopt},
    Case{"auto", QDate(2026, 12, 18), Festival::christmas},
    Case{"auto", QDate(2026, 12, 31), Festival::christmas},
    Case{"auto", QDate(2027, 1, 1), Festival::christmas},
    Case{"auto", QDate(2027, 1, 2), std::nullopt},
    // Outside the tables only Christmas remains.
    Case{"auto", QDate(2025, 10, 20), std::nullopt},
    Case{"auto", QDate(2025, 3, 14), std::nullopt},
    Case{"auto", QDate(2025, 12, 25), Festival::christmas},
    Case{"auto", QDate(2031, 11, 1), std::nullopt},
    Case{"auto", QDate(2031, 1, 1), Festival::christmas},
    Case{"auto", QDate(2026, 7, 15), std::nullopt},
    // Explicit choices hold all year; "off" and unknown values show nothing.
    Case{"winter", QDate(2026, 7, 15), Festival::winter},
    Case{"holi", QDate(2026, 9, 1), Festival::holi},
    Case{"holi", QDate(2026, 12, 25), Festival::holi},
    Case{"diwali", QDate(2025, 2, 2), Festival::diwali},
    Case{"christmas", QDate(2031, 6, 1), Festival::christmas},
    Case{"off", QDate(2026, 12, 25), std::nullopt},
    Case{"off", QDate(2026, 11, 8), std::nullopt},
    Case{"Christmas", QDate(2026, 12, 25), std::nullopt},
    Case{"easter", QDate(2026, 12, 25), std::nullopt},
    Case{"", QDate(2026, 12, 25), std::nullopt},
};

std::string describe(F f)
{
    return f ? rawValue(*f).toStdString() : std::string("none");
}

TEST(Festival, RuleFollowsTheLocalDayInEveryZone)
{
    // The answer depends on the local calendar day only: the first and the last second of that day
    // agree, whichever zone it is and whatever the process's own zone and locale are. The moment is
    // handed over in UTC so the zone argument, not the QDateTime's own zone, has to decide the day.
    const std::array zones{"America/New_York", "Pacific/Kiritimati", "Pacific/Pago_Pago", "Asia/Kolkata"};
    for (const char* zoneId : zones) {
        const QTimeZone zone(zoneId);
        ASSERT_TRUE(zone.isValid()) << zoneId;
        for (const Case& c : cases) {
            for (const QTime time : {QTime(0, 0, 1), QTime(12, 0), QTime(23, 59, 59)}) {
                const QDateTime at = QDateTime(c.day, time, zone).toUTC();
                EXPECT_EQ(describe(currentFestival(c.setting, at, zone)), describe(c.expected))
                    << "setting \"" << c.setting << "\" on " << c.day.toString(Qt::ISODate).toStdString()
                    << " " << time.toString().toStdString() << " in " << zoneId;
            }
        }
    }
}

TEST(Festival, RawValuesRoundTrip)
{
    for (const Festival f : {Festival::diwali, Festival::christmas, Festival::holi, Festival::winter})
        EXPECT_EQ(festivalFromRaw(rawValue(f)), f);
    EXPECT_EQ(rawValue(Festival::diwali), "diwali");
    EXPECT_EQ(rawValue(Festival::christmas), "christmas");
    EXPECT_EQ(rawValue(Festival::holi), "holi");
    EXPECT_EQ(rawValue(Festival::winter), "winter");
    for (const char* other : {"auto", "off", "", "Holi", "winter "})
        EXPECT_FALSE(festivalFromRaw(QString::fromLatin1(other)).has_value()) << other;
}

} // namespace
