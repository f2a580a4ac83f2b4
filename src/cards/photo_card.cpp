// The photo's rendered card: how far its print has developed, its grey copy, and the per-side
// cache that lets the scene draw every card on every frame without repainting it.
#include "cards/card_render.h"
#include "store/config.h"
#include "store/image_import.h"
#include "string/photo.h"

#include <algorithm>
#include <cmath>

namespace {

// The string's cards are always rendered at this density, whatever the screen's.
constexpr double stringDensity = 2;
// Development re-renders the card in this many steps, not on every frame.
constexpr double developSteps = 40;

} // namespace

double Photo::developed(ReferenceSeconds now) const
{
    const double seconds = cfg().developSeconds();
    if (seconds == 0)
        return 1;
    return std::clamp((now - r.added) / seconds, 0.0, 1.0);
}

const QImage* Photo::gray()
{
    if (grayReleased_)
        return nullptr;
    // Made once: a picture that can't be made grey is simply left out of development, not
    // retried on every render.
    if (!gray_)
        gray_ = grayscale(thumb).value_or(QImage());
    return gray_->isNull() ? nullptr : &*gray_;
}

const QImage* Photo::card(bool back, bool holi, ReferenceSeconds now)
{
    const double d = developed(now);
    const Config& c = cfg();
    const QString key = c.frame + QLatin1Char('|') + QString::number(width()) + QLatin1Char('|') + c.font +
                        QLatin1Char('|') + QString::number(version) + QLatin1Char('|') +
                        QString::number(int(std::floor(d * developSteps))) + QLatin1Char('|') +
                        (holi ? QLatin1String("true") : QLatin1String("false"));

    if (auto it = cache.find(back); it != cache.end() && it->second.key == key)
        return &it->second.img;

    ++renders;
    const std::optional<QImage> face = renderCard(*this, width(), thumb, back, d, holi, stringDensity);
    if (!face)
        return nullptr;
    std::optional<QImage> shadowed = withShadow(*face, stringDensity);
    if (!shadowed)
        return nullptr;

    // Once the print has fully developed, the grey stage can never be shown again.
    if (d >= 1) {
        gray_.reset();
        grayReleased_ = true;
    }

    CachedCard& entry = cache[back];
    entry.key = key;
    entry.img = std::move(*shadowed);
    return &entry.img;
}
