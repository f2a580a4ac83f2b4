/*
 * Turns stored records into photos and works out their card size and developing progress. A photo
 * measures its picture once, when built, so its layout still works after the pixels are let go.
 * PhotoDecoding prepares the pictures beforehand: its workers draw indexes from a shared atomic
 * counter and fulfil one promise per record, and `take` waits on the matching future.
 */
#include "string/photo.h"

#include "store/config.h"
#include "store/image_import.h"
#include "store/library.h"

#include <algorithm>
#include <cmath>

std::unique_ptr<Photo> Photo::make(const PhotoRecord& record, std::optional<QImage> decoded)
{
    if (!decoded || decoded->isNull()) return nullptr;
    auto photo = std::make_unique<Photo>(record, std::move(*decoded));
    // Only photos made here may drop their pixels; one built directly from an image keeps them,
    // having no file to reload.
    photo->fromFile_ = true;
    return photo;
}

std::unique_ptr<Photo> Photo::make(const PhotoRecord& record)
{
    return make(record, loadImage(photoURL(record.file), thumbSize));
}

// `size_` is declared after `thumb`, so it measures the picture already moved in.
Photo::Photo(const PhotoRecord& record, QImage picture)
    : r(record), thumb(std::move(picture)), size_(thumb.size())
{
}

QImage Photo::picture() const
{
    // Read again once and kept: a card being resized is made anew at every step.
    if (thumb.isNull() && fromFile_) thumb = loadImage(photoURL(r.file), thumbSize).value_or(QImage());
    return thumb;
}

void Photo::releasePicture() const
{
    if (fromFile_) thumb = QImage();
}

double Photo::aspect() const
{
    return size_.height() > 0 ? double(size_.width()) / double(size_.height()) : 1.0;
}

double Photo::width() const
{
    return std::round(cfg().cardWidth() * r.scale.value_or(1.0));
}

CardLayout Photo::layout() const
{
    return cardLayout(cfg().frame, width(), aspect(), !r.caption.isEmpty());
}

double Photo::developed(ReferenceSeconds now) const
{
    const double seconds = cfg().developSeconds();
    // Developing switched off counts as finished, and the division below never meets zero.
    if (seconds == 0) return 1;
    return std::clamp((now - r.added) / seconds, 0.0, 1.0);
}

int Photo::developStep(ReferenceSeconds now) const
{
    // With 60 seconds to develop, 15 seconds give 0.25 and step 10; step 40 comes only at full
    // development.
    return int(std::floor(developSteps * developed(now)));
}

PhotoDecoding::PhotoDecoding(std::vector<PhotoRecord> records, int threads)
    : records_(std::move(records)), done_(records_.size())
{
    // Every future is taken before a worker starts, so `results_` is complete and no longer
    // changes size while they run.
    results_.reserve(done_.size());
    for (auto& d : done_)
        results_.push_back(d.get_future());
    const int n = std::clamp(threads, 1, std::max(1, int(records_.size())));
    for (int k = 0; k < n && !records_.empty(); ++k)
        workers_.emplace_back([this] { work(); });
}

PhotoDecoding::~PhotoDecoding()
{
    // Workers still run through the remaining indexes, answering each with nothing, and must be
    // joined before the members they use are destroyed.
    cancelled_ = true;
    for (std::thread& t : workers_)
        t.join();
}

void PhotoDecoding::work()
{
    // Each worker takes the next picture not yet taken, so a slow one holds up no other.
    for (size_t i = next_++; i < records_.size(); i = next_++)
        done_[i].set_value(cancelled_ ? std::nullopt
                                      : loadImage(photoURL(records_[i].file), Photo::thumbSize, cancelled_));
}

std::optional<QImage> PhotoDecoding::take(size_t i)
{
    // `get` empties the future, so a second call for the same index ends here instead of reading
    // an invalid one.
    if (i >= results_.size() || !results_[i].valid()) return std::nullopt;
    return results_[i].get();
}
