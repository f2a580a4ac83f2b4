#pragma once

/// Keeps a frame timer at its rate on average. A timer counts whole milliseconds, and 1000/60
/// is not one: a fixed 17 ms runs the scene about 2 % slow, 16 ms about 4 % fast, while every
/// frame advances it by exactly 1/60 s. The pacer keeps the time each frame is due to the
/// fraction of a millisecond and gives the wait until the next one, so the waits come out as 16,
/// 17, 17, … and a frame that fired late is made up by a shorter wait.
class FramePacer
{
public:
    /// Starts counting frames at `hz` per second from `nowMs` (any steady clock, milliseconds).
    void start(double hz, double nowMs);
    /// The frame that was due has fired; `nowMs` is the time now. Returns the whole
    /// milliseconds to wait for the next one. After a stall of more than a frame the count
    /// starts again from now: the frames missed are not rushed through.
    int next(double nowMs);
    double period() const { return period_; }

private:
    double period_ = 1000.0 / 60;
    double due_ = 0;
};
