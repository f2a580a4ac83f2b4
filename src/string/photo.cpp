#include "string/photo.h"

#include "store/config.h"
#include "store/image_import.h"
#include "store/library.h"

#include <cmath>

std::unique_ptr<Photo> Photo::make(const PhotoRecord& record)
{
    auto image = loadImage(photoURL(record.file), 420);
    if (!image || image->isNull())
        return nullptr;
    return std::make_unique<Photo>(record, std::move(*image));
}

Photo::Photo(const PhotoRecord& record, QImage picture) : r(record), thumb(std::move(picture))
{
}

double Photo::aspect() const
{
    return thumb.height() > 0 ? double(thumb.width()) / double(thumb.height()) : 1.0;
}

double Photo::width() const
{
    return std::round(cfg().cardWidth() * r.scale.value_or(1.0));
}

CardLayout Photo::layout() const
{
    return cardLayout(cfg().frame, width(), aspect(), !r.caption.isEmpty());
}

const QImage& Photo::onScreen(bool back, const QImage& card, double pixelRatio)
{
    ScreenCard& c = screenCache_[back];
    if (c.source != card.cacheKey() || c.pixelRatio != pixelRatio) {
        // Cards are rendered at density 2; on a screen of another density they are resampled
        // once here rather than on every frame.
        const QSize target = (QSizeF(card.size()) * (pixelRatio / 2)).toSize();
        c.img = target == card.size() || target.isEmpty()
                    ? card
                    : card.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        c.source = card.cacheKey();
        c.pixelRatio = pixelRatio;
    }
    return c.img;
}
