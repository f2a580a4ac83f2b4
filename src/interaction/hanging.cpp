#include "interaction/hanging.h"

#include "almanac/sound.h"
#include "interaction/photo_imports.h"
#include "interaction/string_host.h"
#include "store/config.h"
#include "store/day_key.h"
#include "store/image_import.h"
#include "store/library.h"
#include "string/string_state.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>

namespace {

// Where the samples hang, by their place in the sample table: near these rope points when they
// are hung for real, exactly at these points on the demonstration string.
constexpr std::array<int, 5> sampleSpots{12, 22, 31, 40, 49};
constexpr std::array<int, 5> demoSpots{11, 21, 30, 39, 49};
constexpr int maxSamples = 5;
// Samples are shown to explain the string, not to be waited for: each one is fully developed
// within this many seconds.
constexpr double sampleDevelopSeconds = 6;
constexpr double demoScale = 0.52;

double uniform(double lo, double hi)
{
    return lo + QRandomGenerator::global()->generateDouble() * (hi - lo);
}

int sampleCount(const std::vector<SamplePhoto>& samples)
{
    return std::min(int(samples.size()), maxSamples);
}

} // namespace

namespace Hanging {

bool add(StringHost& host, const QImage& image, std::optional<ReferenceSeconds> date, QPointF p,
         bool onThisDay, bool isSample, const std::function<void(PhotoRecord&)>& edit)
{
    StringState& s = host.state();
    if (!onThisDay && !isSample && s.photos.roomLeft() < 1) {
        s.showToast(QStringLiteral("Your string is full. Take one down to hang another."));
        return false;
    }
    // Every photo of the user's own (or of the day) pushes one sample off the string.
    if (!isSample)
        if (const Photo* sample = s.photos.firstSample()) remove(s, sample->id());

    const std::optional<QString> file = saveJPEG(image);
    if (!file) return false;
    PhotoRecord record;
    record.file = *file;
    record.at = s.photos.freeIndex(s.rope, p);
    record.date = date;
    record.added = host.wallNow();
    record.onThisDay = onThisDay;
    if (isSample) record.sample = true;
    if (edit) edit(record);

    // Reading the stored copy back proves it is usable; when it isn't, the JPEG stays behind
    // without a record rather than a record without a picture.
    std::unique_ptr<Photo> photo = Photo::make(record);
    if (!photo) return false;
    photo->spin = uniform(-3, 3); // it arrives swinging, as if just clipped on
    s.photos.hang(std::move(photo));
    s.save();
    s.motion = 1;
    emit s.changed(); // a sleeping frame clock must show it now (a link may arrive any time)
    Sound::snap(1);
    return true;
}

void addFile(StringHost& host, const QString& path, QPointF p, bool temporary)
{
    // The view is the answer's context: a view closed meanwhile gets no photo.
    PhotoImports::shared().load(
        path, host.context(),
        [&host, p](const PhotoImports::Decoded& decoded) {
            if (!decoded.image) {
                host.state().showToast(QStringLiteral("That file is not a photo"));
                return;
            }
            add(host, *decoded.image, decoded.date, p);
        },
        temporary);
}

void remove(StringState& s, const PhotoId& id)
{
    const std::unique_ptr<Photo> gone = s.photos.takeDown(id);
    if (!gone) return;
    // The gesture must never name a photo that is no longer there.
    if (s.gesture.pressed == id) s.gesture.pressed.reset();
    if (s.gesture.dragged == id) {
        s.gesture.dragged.reset();
        s.gesture.grabbed.reset();
    }
    // A name given as an absolute path is one of the program's own sample pictures: never ours
    // to delete. A picture another record still names (a hand-edited file may name one twice)
    // stays until the last of them goes.
    if (!gone->r.file.startsWith(u'/') && !s.namesPicture(photoURL(gone->r.file)))
        QFile::remove(photoURL(gone->r.file));
    s.save();
    s.motion = 1;
    emit s.changed();
    Sound::rustle(0.5);
}

void hangSamples(StringHost& host)
{
    const std::vector<SamplePhoto> samples = samplePhotos();
    for (int k = 0; k < sampleCount(samples); ++k) {
        const SamplePhoto sample = samples[size_t(k)];
        const int spot = sampleSpots[size_t(k)];
        // The view is the timer's context: a view closed meanwhile simply gets no sample.
        QTimer::singleShot(std::chrono::milliseconds(600 + 450 * k), host.context(), [&host, sample, spot] {
            const std::optional<QImage> image = loadImage(sample.url, importSize);
            if (!image) return;
            const ReferenceSeconds added =
                host.wallNow() - std::max(cfg().developSeconds() - sampleDevelopSeconds, 0.0);
            add(host, *image, std::nullopt, host.state().rope.pts[size_t(spot)], false, true,
                [&](PhotoRecord& r) {
                    r.caption = sample.caption;
                    r.added = added;
                });
        });
    }
    host.state().showToast(
        QStringLiteral("These are samples. Drag in your own photos and they take their place."));
}

bool addOnThisDay(StringHost& host, const QImage& image, std::optional<QDateTime> date, int years)
{
    const QString caption = date ? dayKey(*date, u"d MMM yy") : QString();
    const QString note = years == 1 ? QStringLiteral("On this day, one year ago.")
                                    : QStringLiteral("On this day, %1 years ago.").arg(years);
    std::optional<ReferenceSeconds> taken;
    if (date && date->isValid()) taken = toReferenceSeconds(*date);
    return add(host, image, taken, host.state().rope.pts[Rope::middle], true, false, [&](PhotoRecord& r) {
        r.caption = caption;
        r.note = note;
    });
}

void removeOnThisDay(StringState& s)
{
    std::vector<PhotoId> gone;
    for (const auto& ph : s.photos)
        if (ph->r.onThisDay) gone.push_back(ph->id());
    for (const PhotoId& id : gone)
        remove(s, id);
}

void hangDemoSamples(StringState& s)
{
    const std::vector<SamplePhoto> samples = samplePhotos();
    for (int k = 0; k < sampleCount(samples); ++k) {
        PhotoRecord record;
        record.file = samples[size_t(k)].url;
        record.at = demoSpots[size_t(k)];
        record.caption = samples[size_t(k)].caption;
        record.added = distantPast; // shown developed
        record.scale = demoScale;
        if (std::unique_ptr<Photo> photo = Photo::make(record)) {
            photo->angle = uniform(-0.25, 0.25);
            s.photos.hang(std::move(photo));
        }
    }
}

} // namespace Hanging
