// The cost of rendering one side of a string card with its shadow: what a card costs whenever its
// key changes (each fortieth of development, an edit, a turn-over). Run: build/bench/strandel_bench
#include "cards/card_render.h"
#include "cards/fonts.h"
#include "cards/packed_image.h"
#include "cards/turned_pixels.h"
#include "scene/sprites.h"
#include "string/photo.h"

#include <benchmark/benchmark.h>

#include "bench_app.h"
#include <QImage>
#include <QPainter>
#include <QTransform>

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

// A card as a swing turns it (3.5°, density 1, with its shadow), and what the turned cards do
// with it: turn it (once a step, on a miss), pack it (once, when it is kept), and copy it onto
// a frame, packed or as a plain image through QPainter (every frame it moves).
void BM_TurnedCard(benchmark::State& state)
{
    ensureApplication();
    PhotoRecord rec;
    rec.caption = QStringLiteral("Chai o'clock");
    Photo photo(rec, stringPicture());
    // Its edges made clear, as the card cache makes them.
    QImage card = *withShadow(*renderCard(photo, 144, photo.thumb, false, 1, false, 1), 1);
    TurnedPixels::clearEdges(card);
    auto turn = [&] {
        QTransform t;
        t.rotate(-3.5);
        const QRect px = t.mapRect(QRectF(card.rect())).toAlignedRect().adjusted(-1, -1, 1, 1);
        QImage img(px.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(-px.topLeft());
        p.rotate(-3.5);
        p.drawImage(0, 0, card);
        return img;
    };
    // The same turn eight pixels at a time, as a swinging card is turned.
    auto turnQuickly = [&] {
        QTransform t;
        t.rotate(-3.5);
        const QRect px = t.mapRect(QRectF(card.rect())).toAlignedRect().adjusted(-1, -1, 1, 1);
        QImage img(px.size(), QImage::Format_ARGB32_Premultiplied);
        TurnedPixels::draw(card, t * QTransform::fromTranslate(-px.left(), -px.top()), img);
        return img;
    };
    const QImage turned = turn();
    const PackedImage packed(turned);
    QImage frame(400, 400, QImage::Format_ARGB32_Premultiplied);
    frame.fill(qRgba(40, 30, 20, 120));
    // As in a window's frame: clipped to the region it repaints.
    DeviceClip clip;
    clip.clipped = clip.usable = true;
    clip.region = QRegion(frame.rect());
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(turn());
            break;
        case 1:
            benchmark::DoNotOptimize(PackedImage(turned));
            break;
        case 2: {
            QPainter p(&frame);
            copyClipped(p, QPoint(20, 20), packed, clip);
            break;
        }
        case 3: {
            QPainter p(&frame);
            copyClipped(p, QPoint(20, 20), turned, clip);
            break;
        }
        case 4:
            benchmark::DoNotOptimize(turnQuickly());
            break;
        case 5:
            // The same from a cold cache, as a breeze meets it.
            state.PauseTiming();
            evictCaches();
            state.ResumeTiming();
            benchmark::DoNotOptimize(turnQuickly());
            break;
        }
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["pixels"] = double(turned.width()) * turned.height();
    state.counters["packed_share"] = double(packed.sizeInBytes()) / double(turned.sizeInBytes());
}
// Turn, pack, copy packed, copy plain, turn eight pixels at a time, the same from a cold cache
// (a few hundred times: each eviction takes milliseconds).
BENCHMARK(BM_TurnedCard)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurnedCard)->Arg(5)->Iterations(400)->Unit(benchmark::kMicrosecond);
