// The cost of the window's input shape: worked out from the scene after every paint that moves
// something (12 swinging cards, each its own turned outline, the string in short pieces).
// Run: build/bench/strandel_bench --benchmark_filter=InputShape
#include "platform/desktop.h"
#include "scene/scene_renderer.h"
#include "store/config.h"
#include "store/defaults.h"
#include "string/view/string_view.h"

#include "bench_app.h"
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_InputShape(benchmark::State& state)
{
    ensureBenchApplication();
    QTemporaryDir dir;
    Defaults store{dir.filePath("Strandel.conf")};
    Defaults::setShared(&store);
    reloadConfig();
    StillDesktop desktop;
    StringView view(desktop);
    view.setGeometry(0, 0, 1440, 660);
    view.layoutRope();
    for (int k = 0; k < 12; ++k) {
        PhotoRecord r;
        r.at = 3 + 4 * k;
        QImage img(420, k % 3 ? 280 : 420, QImage::Format_RGB32);
        img.fill(Qt::gray);
        auto ph = std::make_unique<Photo>(r, img);
        ph->spin = 2;
        view.state().photos.hang(std::move(ph));
    }
    view.state().inFront = state.range(0) != 0;
    for (int i = 0; i < 60; ++i)
        view.step();
    qsizetype rects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.step(); // the cards keep swinging, so every shape is a new one
        state.ResumeTiming();
        const QRegion r = SceneRenderer::drawnRegion(view.state());
        rects = r.rectCount();
        benchmark::DoNotOptimize(rects);
    }
    state.counters["rects"] = double(rects);
    Defaults::setShared(nullptr);
}
BENCHMARK(BM_InputShape)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
