// One step of the particles: 170 snow flakes falling across a string 1440 points wide (each
// scanning the string's 59 segments for a place to land) and three birthday confetti bursts in
// the air. Run: build/bench/strandel_bench --benchmark_filter=Particles
#include "string/particles.h"

#include "bench_app.h"

#include <cmath>

#include <benchmark/benchmark.h>

namespace {

void BM_UpdateParticles(benchmark::State& state)
{
    Rope rope;
    rope.pins[0] = QPointF(20, 40);
    rope.pins[Rope::n - 1] = QPointF(1420, 40);
    rope.layoutStraight();
    // Sag the straight string into a curve, as it hangs.
    for (int i = 0; i < Rope::n; ++i)
        rope.pts[size_t(i)].ry() += 120 * std::sin(M_PI * i / (Rope::n - 1));
    rope.old = rope.pts;

    Particles air{std::make_unique<SeededRandom>(42)};
    addSnowfall(air.particles, 170);
    for (double x : {400.0, 720.0, 1040.0})
        air.confetti(QPointF(x, 300));
    const std::vector<Particle> start = air.particles;
    const Particles::World world{&rope, 100, Festival::winter, true, QSizeF(1440, 660)};

    for (auto _ : state) {
        state.PauseTiming();
        air.particles = start; // the same 380 particles every step
        state.ResumeTiming();
        air.updateParticles(Rope::dt, world);
        benchmark::DoNotOptimize(air.particles.data());
    }
    state.counters["particles"] = double(start.size());
}
BENCHMARK(BM_UpdateParticles)->Unit(benchmark::kMicrosecond);

} // namespace
