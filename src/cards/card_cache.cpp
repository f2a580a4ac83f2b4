#include "cards/card_cache.h"

#include "cards/card_render.h"
#include "cards/turned_pixels.h"
#include "store/config.h"
#include "store/image_import.h"

const QImage* CardCache::gray(const Photo& photo)
{
    Entry& e = entries_[photo.id()];
    if (e.grayReleased) return nullptr;
    // Made once: a picture that can't be made grey is simply left out of development, not
    // retried on every render.
    if (!e.gray) e.gray = grayscale(photo.picture()).value_or(QImage());
    return e.gray->isNull() ? nullptr : &*e.gray;
}

namespace {

/// One side of a card rendered at the render density, with its shadow, brought to `pixelRatio`.
std::optional<QImage> makeCard(const Photo& photo, bool back, double develop, bool holi, const QImage* grey,
                               double pixelRatio)
{
    // The back shows the note, not the picture.
    const std::optional<QImage> face = renderCard(photo, photo.width(), back ? QImage() : photo.picture(),
                                                  back, develop, holi, CardCache::renderDensity, grey);
    if (!face) return std::nullopt;
    std::optional<QImage> shadowed = withShadow(*face, CardCache::renderDensity);
    if (!shadowed) return std::nullopt;
    // On a screen of another density the card is resampled once here rather than on every
    // frame, and the rendered card goes: only what the screen shows is kept.
    const QSize target = (QSizeF(shadowed->size()) * (pixelRatio / CardCache::renderDensity)).toSize();
    if (target != shadowed->size() && !target.isEmpty())
        shadowed = shadowed->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The shadow has faded to a level or three of 255 at the image's edges: made clear there, the
    // pixels a turn takes from the edges need not be worked out (see TurnedPixels::clearEdges).
    TurnedPixels::clearEdges(*shadowed);
    return shadowed;
}

} // namespace

CardCache::Job CardCache::job(const Photo& photo, bool back, bool holi, ReferenceSeconds now,
                              double pixelRatio)
{
    const Config& c = cfg();
    Job j{&photo, back, holi, photo.developed(now), pixelRatio, nullptr, {}};
    j.key = Key{c.frame, c.font, photo.width(), photo.version, photo.developStep(now), holi, pixelRatio};
    return j;
}

const QImage* CardCache::cached(const Job& j)
{
    const Side& side = entries_[j.photo->id()].sides[j.back];
    return side.key == j.key && !side.img.isNull() ? &side.img : nullptr;
}

const QImage* CardCache::keep(const Job& j, std::optional<QImage> made)
{
    Entry& e = entries_[j.photo->id()];
    ++e.renders;
    if (!made) return nullptr;
    // Once the print has fully developed, the grey stage can never be shown again.
    if (j.develop >= 1) {
        e.gray.reset();
        e.grayReleased = true;
    }
    Side& side = e.sides[j.back];
    side.key = j.key;
    side.img = std::move(*made);
    return &side.img;
}

const QImage* CardCache::card(const Photo& photo, bool back, bool holi, ReferenceSeconds now,
                              double pixelRatio)
{
    Job j = job(photo, back, holi, now, pixelRatio);
    if (const QImage* img = cached(j)) return img;
    j.grey = j.develop < 1 ? gray(photo) : nullptr;
    return keep(j, makeCard(photo, back, j.develop, holi, j.grey, pixelRatio));
}

void CardCache::prepare(const std::vector<Request>& requests, ReferenceSeconds now, double pixelRatio,
                        const InParallel& inParallel)
{
    // Every entry is made first: the grey copies' addresses must outlive the inserts.
    for (const Request& r : requests)
        entries_[r.photo->id()];
    std::vector<Job> jobs;
    for (const Request& r : requests) {
        Job j = job(*r.photo, r.back, r.holi, now, pixelRatio);
        if (cached(j)) continue;
        j.grey = j.develop < 1 ? gray(*r.photo) : nullptr;
        jobs.push_back(std::move(j));
    }
    // The cards are made apart, each into its own slot, and kept here one after another.
    std::vector<std::optional<QImage>> made(jobs.size());
    auto render = [&](size_t from) {
        for (size_t i = from; i < jobs.size(); i += 2)
            made[i] = makeCard(*jobs[i].photo, jobs[i].back, jobs[i].develop, jobs[i].holi, jobs[i].grey,
                               jobs[i].pixelRatio);
    };
    if (jobs.size() > 1 && inParallel) {
        inParallel([&] { render(0); }, [&] { render(1); });
    } else {
        render(0);
        render(1);
    }
    for (size_t i = 0; i < jobs.size(); ++i)
        keep(jobs[i], std::move(made[i]));
}

int CardCache::renders(const PhotoId& id) const
{
    const auto it = entries_.constFind(id);
    return it == entries_.constEnd() ? 0 : it->renders;
}

void CardCache::keepOnly(const QList<PhotoId>& ids)
{
    for (auto it = entries_.begin(); it != entries_.end();)
        it = ids.contains(it.key()) ? std::next(it) : entries_.erase(it);
}

qint64 CardCache::bytes() const
{
    qint64 n = 0;
    for (const Entry& e : entries_) {
        for (const Side& side : e.sides)
            n += side.img.sizeInBytes();
        if (e.gray) n += e.gray->sizeInBytes();
    }
    return n;
}
