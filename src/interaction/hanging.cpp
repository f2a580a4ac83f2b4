#include "almanac/sound.h"
#include "store/config.h"
#include "store/image_import.h"
#include "store/library.h"
#include "string/string_view.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>

// Photos come onto the string here and go off it here: the user's own, the samples that keep
// their place until the user's own arrive, and the demonstration string of the welcome window.

namespace {

// Where the samples hang, by their place in the sample table: near these rope points when they
// are hung for real, exactly at these points on the demonstration string.
constexpr std::array<int, 5> sampleSpots{12, 22, 31, 40, 49};
constexpr std::array<int, 5> demoSpots{11, 21, 30, 39, 49};
constexpr int maxSamples = 5;

double uniform(double lo, double hi)
{
    return lo + QRandomGenerator::global()->generateDouble() * (hi - lo);
}

} // namespace

int StringView::roomLeft() const
{
    const auto own = std::count_if(photos.begin(), photos.end(),
                                   [](const auto& ph) { return !ph->r.isSample() && !ph->r.onThisDay; });
    return maxPhotos - int(own);
}

int StringView::samplesHung() const
{
    return int(std::count_if(photos.begin(), photos.end(), [](const auto& ph) { return ph->r.isSample(); }));
}

bool StringView::add(const QImage& image, std::optional<ReferenceSeconds> date, QPointF p, bool onThisDay,
                     bool isSample, const std::function<void(PhotoRecord&)>& edit)
{
    if (!onThisDay && !isSample && roomLeft() < 1) {
        showToast(QStringLiteral("Your string is full. Take one down to hang another."));
        return false;
    }
    // Every photo of the user's own (or of the day) pushes one sample off the string.
    if (!isSample) {
        auto sample =
            std::find_if(photos.begin(), photos.end(), [](const auto& ph) { return ph->r.isSample(); });
        if (sample != photos.end()) remove(sample->get());
    }

    const std::optional<QString> file = saveJPEG(image);
    if (!file) return false;
    PhotoRecord record;
    record.file = *file;
    record.at = freeIndex(p);
    record.date = date;
    record.added = wallNow();
    record.onThisDay = onThisDay;
    if (isSample) record.sample = true;
    if (edit) edit(record);

    // Reading the stored copy back proves it is usable; when it isn't, the JPEG stays behind
    // without a record rather than a record without a picture.
    std::unique_ptr<Photo> photo = Photo::make(record);
    if (!photo) return false;
    photo->spin = uniform(-3, 3); // it arrives swinging, as if just clipped on
    photos.push_back(std::move(photo));
    save();
    motion = 1;
    update();
    emit frameWanted(); // a sleeping frame clock must show it now (a link may arrive any time)
    Sound::snap(1);
    return true;
}

void StringView::addFile(const QString& path, QPointF p)
{
    const std::optional<QImage> image = loadImage(path, 1600);
    if (!image) {
        showToast(QStringLiteral("That file is not a photo"));
        return;
    }
    add(*image, photoDate(path), p);
}

void StringView::remove(Photo* photo)
{
    auto it =
        std::find_if(photos.begin(), photos.end(), [photo](const auto& ph) { return ph.get() == photo; });
    if (it == photos.end()) return;
    std::unique_ptr<Photo> gone = std::move(*it);
    photos.erase(it);
    // The gesture fields must never point at a photo that is no longer there.
    if (pressed == photo) pressed = nullptr;
    if (dragged == photo) {
        dragged = nullptr;
        grabbed.reset();
    }
    // A name given as an absolute path is one of the program's own sample pictures: never ours
    // to delete.
    if (!gone->r.file.startsWith(u'/')) QFile::remove(photoURL(gone->r.file));
    save();
    motion = 1;
    update();
    emit frameWanted(); // a sleeping frame clock must show it now (a link may arrive any time)
    Sound::rustle(0.5);
}

void StringView::hangSamples()
{
    const std::vector<SamplePhoto> samples = samplePhotos();
    const int count = std::min(int(samples.size()), maxSamples);
    for (int k = 0; k < count; ++k) {
        const SamplePhoto sample = samples[size_t(k)];
        const int spot = sampleSpots[size_t(k)];
        // The view is the timer's context: a view closed meanwhile simply gets no sample.
        QTimer::singleShot(std::chrono::milliseconds(600 + 450 * k), this, [this, sample, spot] {
            const std::optional<QImage> image = loadImage(sample.url, 1600);
            if (!image) return;
            const QPointF q = rope.pts[size_t(spot)];
            const std::optional<QString> file = saveJPEG(*image);
            if (!file) return;
            PhotoRecord record;
            record.file = *file;
            record.at = freeIndex(q);
            record.caption = sample.caption;
            record.sample = true;
            // Samples are shown to explain the string, not to be waited for: each one is
            // fully developed within six seconds.
            record.added = wallNow() - std::max(cfg().developSeconds() - 6, 0.0);
            std::unique_ptr<Photo> photo = Photo::make(record);
            if (!photo) return;
            photo->spin = uniform(-3, 3);
            photos.push_back(std::move(photo));
            save();
            motion = 1;
            update();
            emit frameWanted();
            Sound::snap(1);
        });
    }
    showToast(QStringLiteral("These are samples. Drag in your own photos and they take their place."));
}

std::unique_ptr<StringView> StringView::makeDemo(Desktop& desktop, QSize size)
{
    auto view = std::make_unique<StringView>(desktop);
    view->setGeometry(QRect(QPoint(0, 0), size));
    view->demo = true;
    view->layoutRope();
    const std::vector<SamplePhoto> samples = samplePhotos();
    const int count = std::min(int(samples.size()), maxSamples);
    for (int k = 0; k < count; ++k) {
        PhotoRecord record;
        record.file = samples[size_t(k)].url;
        record.at = demoSpots[size_t(k)];
        record.caption = samples[size_t(k)].caption;
        record.added = distantPast; // shown developed
        record.scale = 0.52;
        if (std::unique_ptr<Photo> photo = Photo::make(record)) {
            photo->angle = uniform(-0.25, 0.25);
            view->photos.push_back(std::move(photo));
        }
    }
    return view;
}
