/*
 * Checks how nail positions on the rope are read from and written to a stored map whose keys are
 * rope indices and whose values are pairs of fractions of the view. Reading has two levels of
 * failure: a value that isn't numeric discards the whole map, while a well-formed but unusable
 * entry is dropped alone. Either way the end points 0 and 59 are filled in when absent.
 */
#include "string/nails.h"

#include <gtest/gtest.h>

namespace {

const QSizeF view(1000, 600);

TEST(NailStore, RopeIndexKeys)
{
    struct Case
    {
        const char* key;
        std::optional<int> index;
    };
    // A sign and leading zeros are accepted, spaces are not. The last key is too large for an int
    // and must be rejected, not wrapped into range.
    for (const Case& c : {Case{"0", 0}, Case{"59", 59}, Case{"+17", 17}, Case{"-0", 0}, Case{"007", 7},
                          Case{"60", std::nullopt}, Case{"-1", std::nullopt}, Case{"", std::nullopt},
                          Case{"+", std::nullopt}, Case{"abc", std::nullopt}, Case{"1.5", std::nullopt},
                          Case{" 3", std::nullopt}, Case{"99999999999", std::nullopt}}) {
        EXPECT_EQ(parseRopeIndex(QString::fromLatin1(c.key)), c.index) << c.key;
    }
}

TEST(NailStore, StoredFractionsArePlacedAndPulledInside)
{
    const QVariantMap stored{
        {"0", QStringList{"0.5", "0.1"}}, {"59", QStringList{"2.0", "0.9"}}, {"25", QVariantList{0.3, 0.2}}};
    const auto pins = pinsFromStored(stored, view);
    ASSERT_EQ(pins.size(), 3u);
    EXPECT_EQ(pins.at(0), QPointF(500, 60));
    // The stored place is (2000, 540), outside the allowed area on both axes, so each coordinate
    // is pulled in separately.
    EXPECT_EQ(pins.at(59), QPointF(992, 330));
    EXPECT_EQ(pins.at(25), QPointF(300, 120));
}

TEST(NailStore, MissingOrUnreadableMapsGiveTheDefaultEnds)
{
    const std::map<int, QPointF> ends{{0, QPointF(40, 46)}, {59, QPointF(960, 46)}};
    EXPECT_EQ(pinsFromStored(std::nullopt, view), ends);
    EXPECT_EQ(pinsFromStored(QVariantMap{{"abc", QStringList{"0.5", "0.5"}}}, view), ends);
    // One value that isn't a list of numbers spoils the whole map.
    EXPECT_EQ(pinsFromStored(QVariantMap{{"0", QStringList{"0.1", "0.1"}}, {"30", QString("abc")}}, view),
              ends);
    EXPECT_EQ(
        pinsFromStored(QVariantMap{{"0", QStringList{"0.1", "x"}}, {"59", QStringList{"0.9", "0.1"}}}, view),
        ends);
}

TEST(NailStore, BadEntriesAreSkippedOneByOne)
{
    const QVariantMap stored{{"0", QStringList{"0.1", "0.1"}},
                             {"30", QStringList{"0.5", "0.2", "0.3"}}, // three numbers
                             {"31", QString("0.5")},                   // one number
                             {"77", QStringList{"0.5", "0.2"}},        // beyond the rope
                             {"40", QStringList{"nan", "0.2"}},        // not a place
                             {"45", QStringList{"0.45", "0.2"}}};
    const auto pins = pinsFromStored(stored, view);
    ASSERT_EQ(pins.size(), 3u);
    EXPECT_EQ(pins.at(0), QPointF(100, 60));
    EXPECT_EQ(pins.at(45), QPointF(450, 120));
    // Point 59 was not stored, so it gets its default place.
    EXPECT_EQ(pins.at(59), QPointF(960, 46));
}

TEST(NailStore, RoundTrip)
{
    const std::map<int, QPointF> pins{{0, QPointF(100, 60)}, {17, QPointF(250, 200)}, {59, QPointF(900, 50)}};
    const QVariantMap stored = pinsToStored(pins, view);
    EXPECT_EQ(stored.keys(), (QStringList{"0", "17", "59"}));
    EXPECT_EQ(stored.value("17").toList(), (QVariantList{0.25, 200.0 / 600}));
    // `QPointF` compares with a tolerance, so rounding in 200 / 600 * 600 does no harm.
    EXPECT_EQ(pinsFromStored(stored, view), pins);
}

} // namespace
