// The photo of the day: when it comes, and which picture it is.
#include "support/fake_photo_library.h"

#include "app/on_this_day.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <map>

namespace {

// The hour defaults to noon, well away from midnight, for cases where only the date matters.
QDateTime at(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

TEST(OnThisDay, ComesOncePerDayFromSixInTheMorning)
{
    struct Case
    {
        const char* what;
        bool enabled;
        const char* lastDay;
        QDateTime now;
        bool due;
    };
    // An empty last day stands for never having run. The 23:59 case shows that the day stays open
    // until midnight once six has passed.
    const Case cases[] = {
        {"05:59 is too early", true, "", at(2026, 6, 15, 5, 59), false},
        {"06:00 is the first minute", true, "", at(2026, 6, 15, 6, 0), true},
        {"late in the evening", true, "2026-06-14", at(2026, 6, 15, 23, 59), true},
        {"it already ran today", true, "2026-06-15", at(2026, 6, 15, 9, 0), false},
        {"yesterday's run does not count", true, "2026-06-14", at(2026, 6, 15, 9, 0), true},
        {"switched off or not welcomed", false, "", at(2026, 6, 15, 9, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OnThisDay::due(c.enabled, QString::fromLatin1(c.lastDay), c.now), c.due);
    }
    EXPECT_EQ(OnThisDay::dayOf(at(2026, 1, 5)), "2026-01-05");
}

TEST(OnThisDay, AFavouriteFromAnyYearWinsOverEveryOtherPicture)
{
    FakePhotoLibrary library;
    // Ten ordinary pictures, taken from 8:00 to 17:00, outnumber the favourite. An even draw over
    // all of them would almost surely miss it at least once in 20 tries.
    for (int i = 0; i < 10; ++i)
        library.add(QStringLiteral("last-year-%1.jpg").arg(i), at(2025, 6, 15, 8 + i));
    library.add(QStringLiteral("favourite.jpg"), at(1997, 6, 15, 18), true);
    // Also a favourite on the right day, so only its age can rule it out. 29 years is accepted and
    // 31 is not.
    library.add(QStringLiteral("too-old.jpg"), at(1995, 6, 15), true); // 31 years back
    QRandomGenerator random(7);
    for (int i = 0; i < 20; ++i) {
        const auto pick = OnThisDay::pickOnThisDay(library, at(2026, 6, 15, 7), random);
        ASSERT_TRUE(pick.has_value());
        EXPECT_EQ(pick->photo.path, "favourite.jpg");
        EXPECT_EQ(pick->years, 29);
    }
}

TEST(OnThisDay, WithoutFavouritesEveryPictureOfTheDayIsEquallyLikelyWhateverItsYear)
{
    FakePhotoLibrary library;
    library.add(QStringLiteral("a.jpg"), at(2025, 6, 15, 0, 0));   // the day's first minute
    library.add(QStringLiteral("b.jpg"), at(2025, 6, 15, 23, 59)); // and its last
    library.add(QStringLiteral("c.jpg"), at(2016, 6, 15, 9));
    library.add(QStringLiteral("other-day.jpg"), at(2025, 6, 16, 0, 0));
    library.add(QStringLiteral("eve.jpg"), at(2025, 6, 14, 23, 59));
    // Marked both as a favourite and as a screenshot: if the favourite rule were applied first,
    // this picture would win every draw.
    library.add(QStringLiteral("Screenshot-1.png"), at(2024, 6, 15, 10), true, true);
    QRandomGenerator random(11);
    std::map<QString, int> seen;
    std::map<QString, int> years;
    // Three candidates share 600 draws, about 200 each. Choosing a year first and then a picture
    // would give `c.jpg` about 300 and the other two about 150, which the bounds below reject. The
    // fixed seed keeps the counts the same from run to run.
    for (int i = 0; i < 600; ++i) {
        const auto pick = OnThisDay::pickOnThisDay(library, at(2026, 6, 15, 7), random);
        ASSERT_TRUE(pick.has_value());
        ++seen[pick->photo.path];
        years[pick->photo.path] = pick->years;
    }
    ASSERT_EQ(seen.size(), 3u) << "only pictures of this calendar day, and never a screenshot";
    for (const auto& [path, count] : seen) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_GT(count, 150);
        EXPECT_LT(count, 250);
    }
    EXPECT_EQ(years["a.jpg"], 1);
    EXPECT_EQ(years["c.jpg"], 10);
}

TEST(OnThisDay, AScreenshotIsNeverChosenEvenAsTheOnlyFavourite)
{
    FakePhotoLibrary library;
    library.add(QStringLiteral("Screenshot.png"), at(2025, 6, 15), true, true);
    QRandomGenerator random(3);
    EXPECT_FALSE(OnThisDay::pickOnThisDay(library, at(2026, 6, 15, 7), random).has_value());
    // An ordinary picture now wins although the screenshot is still the only favourite, so
    // screenshots must be removed before favourites are preferred.
    library.add(QStringLiteral("beach.jpg"), at(2020, 6, 15));
    const auto pick = OnThisDay::pickOnThisDay(library, at(2026, 6, 15, 7), random);
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->photo.path, "beach.jpg");
}

TEST(OnThisDay, TheTwentyNinthOfFebruaryIsLookedForOnlyInLeapYears)
{
    FakePhotoLibrary library;
    // Qt's `addYears` turns 29 February into the 28th in a common year, so plain date arithmetic
    // would wrongly pick this picture.
    library.add(QStringLiteral("2023-02-28.jpg"), at(2023, 2, 28));
    library.add(QStringLiteral("2023-03-01.jpg"), at(2023, 3, 1));
    QRandomGenerator random(5);
    // 29 Feb 2024: 2023 has no such day, so neither of its neighbours stands in for it.
    EXPECT_FALSE(OnThisDay::pickOnThisDay(library, at(2024, 2, 29, 8), random).has_value());
    library.add(QStringLiteral("2020-02-29.jpg"), at(2020, 2, 29, 15));
    const auto pick = OnThisDay::pickOnThisDay(library, at(2024, 2, 29, 8), random);
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->photo.path, "2020-02-29.jpg");
    // The search has to go on past 2023, 2022 and 2021, none of which has the day.
    EXPECT_EQ(pick->years, 4);
}

} // namespace
