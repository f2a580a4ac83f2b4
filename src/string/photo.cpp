#include "string/photo.h"

#include "store/config.h"
#include "store/image_import.h"
#include "store/library.h"

#include <algorithm>
#include <cmath>

std::unique_ptr<Photo> Photo::make(const PhotoRecord& record)
{
    auto image = loadImage(photoURL(record.file), thumbSize);
    if (!image || image->isNull()) return nullptr;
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

double Photo::developed(ReferenceSeconds now) const
{
    const double seconds = cfg().developSeconds();
    if (seconds == 0) return 1;
    return std::clamp((now - r.added) / seconds, 0.0, 1.0);
}

int Photo::developStep(ReferenceSeconds now) const
{
    return int(std::floor(developSteps * developed(now)));
}
