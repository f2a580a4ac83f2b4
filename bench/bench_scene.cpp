// The cost of one full frame of the scene: the string with 12 swinging photo cards, lit fairy
// lights and Christmas stars, drawn the way the window draws it (a 1440 × 660 translucent
// image), without particles and with 170 snow flakes falling and snow lying on the string.
// Run: build/bench/strandel_bench --benchmark_filter=Scene
#include "platform/desktop.h"
#include "scene/inline_raster.h"
#include "scene/scene_renderer.h"
#include "store/config.h"
#include "store/defaults.h"
#include "string/photo_list.h"
#include "string/view/string_view.h"

#include "alloc_count.h"
#include "bench_app.h"
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// How the turned cards were served: the share of cards copied from an image (hits), and the
// bytes the images took at the end.
void turnedCardCounters(benchmark::State& state, const TurnedCards& turned)
{
    const double looked = double(turned.hits() + turned.misses());
    state.counters["card_hits"] = looked > 0 ? double(turned.hits()) / looked : 0;
    state.counters["card_MB"] = double(turned.bytes()) / (1 << 20);
    state.counters["card_images"] = double(turned.count());
    state.counters["spare_MB"] = double(turned.spareBytes()) / (1 << 20);
}

// How many blocks the frames asked the allocator for, on average (malloc, calloc, realloc and
// operator new, on every thread).
void allocCounters(benchmark::State& state, const AllocCount::Scope& counted)
{
    state.counters["allocs_per_frame"] =
        double(counted.calls()) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// One of the sample photos, cut to `size` (a flat colour where the samples are missing): the
// turned cards' images are packed by what their pixels hold, and a photo has few runs.
QImage samplePicture(int k, QSize size)
{
    const QImage sample(QStringLiteral(STRANDEL_SAMPLES "/sample-%1.jpg").arg(2 + k % 7));
    if (sample.isNull()) {
        QImage flat(size, QImage::Format_RGB32);
        flat.fill(QColor::fromHsv(k * 30, 160, 200));
        return flat;
    }
    const QImage scaled = sample.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled
        .copy(QRect(QPoint((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2), size))
        .convertToFormat(QImage::Format_RGB32);
}

// The still desktop with a hand the benchmark moves: over the string's window and nothing
// above it, once the benchmark names the window.
class HandDesktop : public StillDesktop
{
public:
    QPoint at{-5000, -5000};
    quintptr window = 0;
    QPoint pointerPos() const override { return at; }
    quintptr topmostWindowAt(QPoint) const override { return window; }
};

struct Scene
{
    QTemporaryDir dir;
    Defaults store{dir.filePath("Strandel.conf")};
    HandDesktop desktop;
    std::unique_ptr<StringView> view;

    /// Lit and at Christmas, or (`dressed` false) with lights and festivals off, as a string
    /// usually hangs in the daytime.
    explicit Scene(bool dressed = true)
    {
        Defaults::setShared(&store);
        store.setValue("lights", dressed ? QStringLiteral("always") : QStringLiteral("off"));
        store.setValue("festival", dressed ? QStringLiteral("christmas") : QStringLiteral("off"));
        reloadConfig();
        view = std::make_unique<StringView>(desktop);
        view->setGeometry(0, 0, 1440, 660);
        view->layoutRope();
        for (int k = 0; k < 12; ++k) {
            PhotoRecord r;
            r.file = QStringLiteral("bench.jpg");
            r.at = 3 + 4 * k;
            r.caption = k % 2 ? QStringLiteral("Sunday ride") : QString();
            auto ph = std::make_unique<Photo>(r, samplePicture(k, QSize(420, k % 3 ? 280 : 420)));
            ph->spin = 2;
            view->state().photos.hang(std::move(ph));
        }
        if (dressed) {
            view->state().clock.festival = Festival::christmas;
            view->state().clock.lightLevel = 1;
        }
        for (int i = 0; i < 60; ++i)
            view->step();
    }
    /// Lets the string come to rest, then fills the air with 170 flakes and lays 2 points of
    /// snow on the string (a string still moving would shake it off in more flakes).
    void snowFall()
    {
        Particles& air = view->state().particles;
        for (int i = 0; i < 600; ++i) {
            view->step();
            air.clear();
        }
        addSnowfall(air.particles, 170);
        air.snow.fill(2);
    }
    ~Scene() { Defaults::setShared(nullptr); }
};

void BM_SceneFrame(benchmark::State& state)
{
    ensureBenchApplication();
    Scene scene;
    if (state.range(0) > 0) scene.view->renderer().turnedCards().setBudget(state.range(0) << 20);
    QImage frame(1440, 660, QImage::Format_ARGB32_Premultiplied);
    const AllocCount::Scope counted;
    for (auto _ : state) {
        scene.view->step();                    // the cards keep swinging, as at 60 frames per second
        scene.view->state().particles.clear(); // Christmas snow is the next benchmark's
        frame.fill(Qt::transparent);
        scene.view->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(frame.bits());
    }
    turnedCardCounters(state, scene.view->renderer().turnedCards());
    allocCounters(state, counted);
}
BENCHMARK(BM_SceneFrame)
    ->Arg(0)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// A frame of the idle breeze as the window runs it, 20 a second: the frame tick (three steps of
// the simulation, the regions to repaint), then the window's repaint of just those regions
// (cleared, painted, copied into the window's backing store and flushed), with lights and
// festivals off and nobody near.
namespace {

void breezeFrames(benchmark::State& state, qint64 budgetMb, bool cold)
{
    ensureBenchApplication();
    Scene scene(false);
    StringView& view = *scene.view;
    if (budgetMb > 0) view.renderer().turnedCards().setBudget(budgetMb << 20);
    SceneClock& clock = view.state().clock;
    clock.idle = true;
    clock.breeze = 1;
    clock.lastNear = clock.time - 1000;
    view.show();
    for (int i = 0; i < 200; ++i) { // the breeze under way
        view.tick(20);
        QCoreApplication::processEvents();
    }
    const RopeStrokeCache& strokes = view.renderer().strokes();
    const qint64 workedBefore = strokes.columnsWorkedOut(), keptBefore = strokes.columnsKept();
    const AllocCount::Scope counted;
    double rects = 0, pixels = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictCaches();
            state.ResumeTiming();
        }
        view.tick(20);
        QCoreApplication::processEvents();
        for (const QRect& r : view.lastRepaint()) {
            ++rects;
            pixels += double(r.width()) * r.height();
        }
    }
    // What one frame repaints: its boxes and their area, in points.
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["repaint_boxes"] = rects / frames;
    state.counters["repaint_kpt"] = pixels / frames / 1000;
    // The string's columns repainted, and the share of them copied as kept.
    const double kept = double(strokes.columnsKept() - keptBefore);
    const double columns = double(strokes.columnsWorkedOut() - workedBefore) + kept;
    state.counters["string_columns"] = columns / frames;
    state.counters["string_kept"] = columns > 0 ? kept / columns : 0;
    turnedCardCounters(state, view.renderer().turnedCards());
    allocCounters(state, counted);
}

} // namespace

void BM_BreezeFrame(benchmark::State& state)
{
    breezeFrames(state, state.range(0), false);
}

// The same frames from a cold cache, as a window meets them 50 ms apart (a few hundred of them:
// each eviction takes milliseconds). With the default budget.
void BM_BreezeFrameCold(benchmark::State& state)
{
    breezeFrames(state, 0, true);
}
BENCHMARK(BM_BreezeFrameCold)->Iterations(400)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK(BM_BreezeFrame)
    ->Arg(0)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The pointer sweeping along the string at 60 frames a second, a little above the cards' tops,
// as the measuring script sweeps it: 12 points a frame, from the first card to the last and
// back. Each frame ticks (three steps a frame are one here), repaints where the string and the
// cards it brushes move, and works out the input shape.
void BM_HandAlongString(benchmark::State& state)
{
    ensureBenchApplication();
    Scene scene(false);
    StringView& view = *scene.view;
    view.show();
    scene.desktop.window = view.window()->internalWinId();
    StringState& s = view.state();
    double left = 1e9, right = -1e9, top = 1e9;
    for (const auto& ph : s.photos) {
        const QPointF c = PhotoList::cardCenter(s.rope, *ph);
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y() - ph->layout().size.height() / 2);
    }
    const int y = int(top) - 14;
    int x = int(left), dx = 12;
    auto move = [&] {
        x += dx;
        if (x > right || x < left) dx = -dx;
        scene.desktop.at = QPoint(x, y);
        view.tick(60);
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 120; ++i)
        move();
    const AllocCount::Scope counted;
    double pixels = 0;
    for (auto _ : state) {
        move();
        for (const QRect& r : view.lastRepaint())
            pixels += double(r.width()) * r.height();
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["repaint_kpt"] = pixels / frames / 1000;
    turnedCardCounters(state, view.renderer().turnedCards());
    allocCounters(state, counted);
}
BENCHMARK(BM_HandAlongString)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same frame with the string at rest, without particles (0) and in a snowfall (170): about
// 170 flakes in the air (new ones come while there is room) and snow lying along the string.
// Process CPU time: Qt's raster engine hands large fills to its thread pool, whose work the main
// thread's CPU time leaves out.
void BM_SceneFrameSnowfall(benchmark::State& state)
{
    ensureBenchApplication();
    Scene scene;
    const bool snowing = state.range(0) > 0;
    scene.snowFall();
    if (!snowing) scene.view->state().particles.clear();
    QImage frame(1440, 660, QImage::Format_ARGB32_Premultiplied);
    double inTheAir = 0;
    for (auto _ : state) {
        scene.view->step();
        if (!snowing) scene.view->state().particles.clear();
        inTheAir += double(scene.view->state().particles.particles.size());
        frame.fill(Qt::transparent);
        scene.view->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["particles"] =
        inTheAir / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_SceneFrameSnowfall)->Arg(0)->Arg(170)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The scene alone, painted the way the window paints it (off the main thread, inline).
void BM_SceneFrameOnPoolThread(benchmark::State& state)
{
    ensureBenchApplication();
    Scene scene;
    QImage frame(1440, 660, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        scene.view->step();
        scene.view->state().particles.clear();
        paintInline([&] {
            frame.fill(Qt::transparent);
            QPainter p(&frame);
            scene.view->renderer().paint(p, scene.view->state(), scene.view->wallNow());
        });
        benchmark::DoNotOptimize(frame.bits());
    }
    turnedCardCounters(state, scene.view->renderer().turnedCards());
}
BENCHMARK(BM_SceneFrameOnPoolThread)->Unit(benchmark::kMillisecond);

} // namespace
