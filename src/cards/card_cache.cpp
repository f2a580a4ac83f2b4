#include "cards/card_cache.h"

#include "cards/card_render.h"
#include "store/config.h"
#include "store/image_import.h"

namespace {

// The string's cards are always rendered at this density, whatever the screen's.
constexpr double stringDensity = 2;

} // namespace

const QImage* CardCache::gray(const Photo& photo)
{
    Entry& e = entries_[photo.id()];
    if (e.grayReleased) return nullptr;
    // Made once: a picture that can't be made grey is simply left out of development, not
    // retried on every render.
    if (!e.gray) e.gray = grayscale(photo.thumb).value_or(QImage());
    return e.gray->isNull() ? nullptr : &*e.gray;
}

const QImage* CardCache::card(const Photo& photo, bool back, bool holi, ReferenceSeconds now)
{
    const double d = photo.developed(now);
    const Config& c = cfg();
    const QString key = c.frame + QLatin1Char('|') + QString::number(photo.width()) + QLatin1Char('|') +
                        c.font + QLatin1Char('|') + QString::number(photo.version) + QLatin1Char('|') +
                        QString::number(photo.developStep(now)) + QLatin1Char('|') +
                        (holi ? QLatin1String("true") : QLatin1String("false"));

    Side& side = entries_[photo.id()].sides[back];
    if (side.key == key && !side.img.isNull()) return &side.img;

    const QImage* grey = d < 1 ? gray(photo) : nullptr;
    Entry& e = entries_[photo.id()];
    ++e.renders;
    const std::optional<QImage> face =
        renderCard(photo, photo.width(), photo.thumb, back, d, holi, stringDensity, grey);
    if (!face) return nullptr;
    std::optional<QImage> shadowed = withShadow(*face, stringDensity);
    if (!shadowed) return nullptr;

    // Once the print has fully developed, the grey stage can never be shown again.
    if (d >= 1) {
        e.gray.reset();
        e.grayReleased = true;
    }
    side.key = key;
    side.img = std::move(*shadowed);
    return &side.img;
}

const QImage& CardCache::onScreen(const Photo& photo, bool back, const QImage& card, double pixelRatio)
{
    Side& c = entries_[photo.id()].sides[back];
    if (c.screenSource != card.cacheKey() || c.pixelRatio != pixelRatio) {
        // Cards are rendered at density 2; on a screen of another density they are resampled
        // once here rather than on every frame.
        const QSize target = (QSizeF(card.size()) * (pixelRatio / stringDensity)).toSize();
        c.screenImg = target == card.size() || target.isEmpty()
                          ? card
                          : card.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        c.screenSource = card.cacheKey();
        c.pixelRatio = pixelRatio;
    }
    return c.screenImg;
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
