#include "cards/card_cache.h"

#include "cards/card_render.h"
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

const QImage* CardCache::card(const Photo& photo, bool back, bool holi, ReferenceSeconds now, double pixelRatio)
{
    const double d = photo.developed(now);
    const Config& c = cfg();
    const QString key = c.frame + QLatin1Char('|') + QString::number(photo.width()) + QLatin1Char('|') +
                        c.font + QLatin1Char('|') + QString::number(photo.version) + QLatin1Char('|') +
                        QString::number(photo.developStep(now)) + QLatin1Char('|') +
                        (holi ? QLatin1String("true") : QLatin1String("false")) + QLatin1Char('|') +
                        QString::number(pixelRatio);

    Side& side = entries_[photo.id()].sides[back];
    if (side.key == key && !side.img.isNull()) return &side.img;

    const QImage* grey = d < 1 ? gray(photo) : nullptr;
    Entry& e = entries_[photo.id()];
    ++e.renders;
    // The back shows the note, not the picture.
    const std::optional<QImage> face =
        renderCard(photo, photo.width(), back ? QImage() : photo.picture(), back, d, holi, renderDensity, grey);
    if (!face) return nullptr;
    std::optional<QImage> shadowed = withShadow(*face, renderDensity);
    if (!shadowed) return nullptr;

    // Once the print has fully developed, the grey stage can never be shown again, and the
    // picture is not needed again until something about the card changes.
    if (d >= 1) {
        e.gray.reset();
        e.grayReleased = true;
        photo.releasePicture();
    }
    // On a screen of another density the card is resampled once here rather than on every
    // frame, and the rendered card goes: only what the screen shows is kept.
    const QSize target = (QSizeF(shadowed->size()) * (pixelRatio / renderDensity)).toSize();
    side.key = key;
    side.img = target == shadowed->size() || target.isEmpty()
                   ? std::move(*shadowed)
                   : shadowed->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return &side.img;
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
