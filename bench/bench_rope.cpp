// The cost of one simulation step of a settled string, and of a frame's tick when nothing
// happens. Run: build/bench/strandel_bench
#include "scene/rope_stroke.h"
#include "string/rope.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Hangs a rope between pins 4% in from each side of a 1440-point window (57.6 and 1382.4) and
// steps it 1200 times, so callers start from a string whose first swinging is over.
Rope settledRope()
{
    Rope r;
    r.pins = {{0, QPointF(57.6, 46)}, {Rope::n - 1, QPointF(1382.4, 46)}};
    r.layoutStraight();
    r.updateLength(1.06);
    Rope::StepInput in;
    // Far outside the bounds, so the pointer is nowhere near the string.
    in.mouse = QPointF(-9999, -9999);
    in.bounds = QSizeF(1440, 660);
    for (int i = 0; i < 1200; ++i)
        r.step(in);
    return r;
}

void BM_RopeStepSettled(benchmark::State& state)
{
    // Settling happens before the loop and stays out of the timing.
    Rope r = settledRope();
    Rope::StepInput in;
    in.mouse = QPointF(-9999, -9999);
    in.bounds = QSizeF(1440, 660);
    for (auto _ : state) {
        r.step(in);
        benchmark::DoNotOptimize(r.pts);
    }
}
BENCHMARK(BM_RopeStepSettled);

void BM_RopeStepHeldWithBreeze(benchmark::State& state)
{
    Rope r = settledRope();
    Rope::StepInput in;
    in.bounds = QSizeF(1440, 660);
    in.wind = 130;
    // Point 30 is held near the middle of the string, with the pointer starting on it.
    in.grabbed = 30;
    in.mouse = r.pts[30];
    double t = 0;
    for (auto _ : state) {
        t += Rope::dt;
        in.time = t;
        // The target circles 3 points away from where the held point is now, (3, 0) at t = π/2, so
        // it moves with every step and the string can't come to rest.
        in.heldTarget = r.pts[30] + QPointF(std::sin(t) * 3, std::cos(t) * 3);
        r.step(in);
        benchmark::DoNotOptimize(r.pts);
    }
}
BENCHMARK(BM_RopeStepHeldWithBreeze);

void BM_RopePath(benchmark::State& state)
{
    // Nothing steps the rope here, so each call works from the same points.
    Rope r = settledRope();
    for (auto _ : state)
        benchmark::DoNotOptimize(r.ropePath());
}
BENCHMARK(BM_RopePath);

// The settled string's shadow, twine and sheen as the frame draws them, into a 1440 × 660
// window, at density 1 and 2.
void BM_RopeStrokes(benchmark::State& state)
{
    const Rope r = settledRope();
    const QPolygonF line = r.ropeLine(1);
    const double ratio = double(state.range(0));
    QImage frame(QSize(1440, 660) * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so drawing stays in points: density 2 means 2880 × 1320 pixels
    // under the same coordinates.
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame isn't cleared between rounds, which keeps the fill out of the figure.
    for (auto _ : state) {
        drawRopeStrokes(p, line,
                        {{QColor::fromRgbF(0, 0, 0, 0.16f), 3.8, QPointF(0, 2.5)},
                         {QColor(139, 94, 60), 2.2, QPointF()},
                         {QColor::fromRgbF(1, 1, 1, 0.2f), 0.66, QPointF(0, -0.48)}});
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(BM_RopeStrokes)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
