// What one look at the Pictures folder costs: listing and dating every picture (Exif date read
// with libexif), then the thirty day look-ups of a run, each reading the XMP rating of the few
// pictures of that day. This runs on a worker thread, never on the string's; the figure says how
// long a large folder keeps the worker busy. Run: build/bench/strandel_bench
// --benchmark_filter=PicturesFolder
#include "store/pictures_folder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

namespace {

/// A folder of `count` small JPEGs with Exif dates spread over twenty years, one a day.
const QTemporaryDir& folderOf(int count)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[count];
    if (dir) return *dir;
    dir = std::make_unique<QTemporaryDir>();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QDate first(2005, 1, 1);
    for (int i = 0; i < count; ++i) {
        const QString path =
            dir->filePath(QStringLiteral("%1/IMG_%2.jpg").arg(i / 500).arg(i, 5, 10, QChar('0')));
        QDir().mkpath(QFileInfo(path).absolutePath());
        image.save(path, "JPEG");
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        const QDate day = first.addDays(i * 7300 / count);
        file->exifData()["Exif.Photo.DateTimeOriginal"] =
            day.toString(u"yyyy:MM:dd").toStdString() + " 12:00:00";
        if (i % 10 == 0) file->xmpData()["Xmp.xmp.Rating"] = "5";
        file->writeMetadata();
    }
    return *dir;
}

void BM_PicturesFolderRun(benchmark::State& state)
{
    const QTemporaryDir& dir = folderOf(int(state.range(0)));
    const QDate today(2026, 6, 15);
    for (auto _ : state) {
        PicturesFolder folder(dir.path()); // a fresh index, as the first look of a day builds
        size_t found = 0;
        for (int k = 1; k <= 30; ++k) {
            const QDate day = today.addYears(-k);
            found += folder.taken(day.startOfDay(), day.addDays(1).startOfDay()).size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PicturesFolderRun)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
