#include "string/frame_pacer.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A timer that fires each wait `late` ms after it was due, with `work` ms of frame between the
// fire and the re-arm. Returns the milliseconds that `frames` frames took, noting each wait.
double run(FramePacer& pacer, int frames, double late, double work, std::set<int>* waits = nullptr)
{
    double now = 5000;
    pacer.start(60, now);
    const double t0 = now;
    int wait = pacer.next(now);
    for (int i = 0; i < frames; ++i) {
        now += wait + late; // the frame fires
        now += work;        // the tick runs, then asks for the next wait
        wait = pacer.next(now);
        if (waits && i + 1 < frames) waits->insert(wait);
    }
    return now - t0 - work;
}

TEST(FramePacer, SixtyFramesASecondOnAverage)
{
    FramePacer pacer;
    std::set<int> waits;
    // Ten seconds of frames on a punctual timer: 600 frames in 10 s, not the 10.2 s of a fixed
    // 17 ms timer (motion 2 % slow) nor the 9.6 s of 16 ms (4 % fast).
    EXPECT_NEAR(run(pacer, 600, 0, 0, &waits), 10000, 1.0);
    EXPECT_EQ(waits, (std::set<int>{16, 17}));

    // A timer that always fires 0.4 ms late and a frame that takes 3 ms: still 60 a second.
    waits.clear();
    EXPECT_NEAR(run(pacer, 600, 0.4, 3, &waits), 10000, 1.5);
    EXPECT_LE(*waits.rbegin(), 14) << "the frame's own time comes off the wait";
}

TEST(FramePacer, AStallStartsTheCountAgain)
{
    FramePacer pacer;
    pacer.start(60, 0);
    EXPECT_EQ(pacer.next(0), 17);
    // The machine was busy for a fifth of a second: the next frame comes a whole frame later,
    // not a burst of frames at once.
    EXPECT_EQ(pacer.next(217), 17);
    EXPECT_EQ(pacer.next(234), 16);

    // Other rates keep theirs too: 20 a second is 50 ms exactly.
    pacer.start(20, 100);
    EXPECT_EQ(pacer.next(100), 50);
    EXPECT_EQ(pacer.next(150), 50);
}

} // namespace
