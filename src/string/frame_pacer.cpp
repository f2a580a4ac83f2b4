/*
 * Turns a fractional frame period into whole-millisecond waits.
 */
#include "string/frame_pacer.h"

#include <algorithm>
#include <cmath>

void FramePacer::start(double hz, double nowMs)
{
    period_ = 1000.0 / hz;
    due_ = nowMs;
}

int FramePacer::next(double nowMs)
{
    // At 60 Hz from 0, calls at 0, 17 and 33 return 17, 16 and 17.
    due_ += period_;
    if (due_ < nowMs) due_ = nowMs + period_;
    return int(std::max(0L, std::lround(due_ - nowMs)));
}
