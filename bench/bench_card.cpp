// The cost of rendering one side of a string card with its shadow: what a card costs whenever its
// key changes (each fortieth of development, an edit, a turn-over). Run: build/bench/strandel_bench
#include "cards/card_render.h"
#include "cards/fonts.h"
#include "string/photo.h"

#include <benchmark/benchmark.h>

#include "bench_app.h"
#include <QImage>

namespace {

// Fonts and painting need an application object; the benchmark library owns main().
void ensureApplication()
{
    ensureBenchApplication();
    registerFonts();
}

// A picture the size of a string image, with some detail so scaling isn't a flat fill.
QImage stringPicture()
{
    QImage img(420, 280, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 255) / img.width(), (y * 255) / img.height(), (x ^ y) & 0xff));
    return img;
}

void BM_CardWithShadow(benchmark::State& state)
{
    ensureApplication();
    PhotoRecord rec;
    rec.caption = QStringLiteral("Chai o'clock");
    rec.note = QStringLiteral("The first warm afternoon of the year, on the balcony");
    Photo photo(rec, stringPicture());
    const bool back = state.range(0) == 1;
    const double develop = double(state.range(1)) / 100.0;
    for (auto _ : state) {
        auto card = renderCard(photo, 144, photo.thumb, back, develop, false, 2);
        auto shadowed = withShadow(*card, 2);
        benchmark::DoNotOptimize(shadowed);
    }
}
// Front fully developed, front halfway through developing, back.
BENCHMARK(BM_CardWithShadow)->Args({0, 100})->Args({0, 50})->Args({1, 100})->Unit(benchmark::kMillisecond);

void BM_Shadow(benchmark::State& state)
{
    ensureApplication();
    QImage card(288, 342, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::white);
    for (auto _ : state) {
        auto shadowed = withShadow(card, 2);
        benchmark::DoNotOptimize(shadowed);
    }
}
BENCHMARK(BM_Shadow)->Unit(benchmark::kMillisecond);

} // namespace
