#include "string/scene_clock.h"

#include <gtest/gtest.h>

namespace {

// Steps the clock's breeze (one step is 1/60 s) until it stops easing; returns the seconds taken.
double easeUntilArrived(SceneClock& clock, bool on)
{
    int steps = 0;
    while (clock.breezeEasing(on) && steps < 10000) {
        clock.easeBreeze(on);
        ++steps;
    }
    return steps / 60.0;
}

TEST(Breeze, StartsFromRestOnceIdleAndFadesWhenIdlenessEnds)
{
    SceneClock clock;
    // A settled string: no breeze and none wanted, so nothing asks the frame to step.
    EXPECT_FALSE(clock.breezeEasing(true));
    for (int i = 0; i < 600; ++i)
        clock.easeBreeze(true);
    EXPECT_EQ(clock.breeze, 0);

    // The user goes idle: the breeze has somewhere to go, and the frame must step to get it there.
    clock.idle = true;
    EXPECT_TRUE(clock.breezeEasing(true));
    EXPECT_NEAR(easeUntilArrived(clock, true), 4.2, 0.1) << "eases in over about 4.2 s of steps";
    EXPECT_GT(clock.breeze, 0.99);
    clock.easeBreeze(true);
    clock.easeBreeze(true);
    EXPECT_DOUBLE_EQ(clock.breeze, 1) << "full strength, and it stays there";
    EXPECT_FALSE(clock.breezeEasing(true));

    // Input again (or 240 s of idleness): the breeze dies down over the same time.
    clock.idle = false;
    EXPECT_TRUE(clock.breezeEasing(true));
    EXPECT_NEAR(easeUntilArrived(clock, true), 4.2, 0.1);
    EXPECT_LT(clock.breeze, 0.01);
}

TEST(Breeze, SwitchedOffNeverBlows)
{
    SceneClock clock;
    clock.idle = true;
    EXPECT_EQ(clock.breezeTarget(false), 0);
    EXPECT_FALSE(clock.breezeEasing(false)) << "a settled string stays settled with the breeze off";
    // Switched off while blowing: it eases out rather than stopping dead.
    clock.breeze = 0.5;
    EXPECT_TRUE(clock.breezeEasing(false));
    clock.easeBreeze(false);
    EXPECT_NEAR(clock.breeze, 0.496, 1e-12);
}

} // namespace
