/*
 * Keeps turned card images in two stores: a list ordered by last use with a hash of iterators into
 * it, and one reusable canvas per photo. A caller asks `find` first. After a miss it either hands
 * an image to `store`, or draws on what `canvas` returns and then calls `keepSpare`. The frame
 * counter stamps both stores, and those stamps decide what may be dropped.
 */
#include "cards/turned_cards.h"

const TurnedCards::Image* TurnedCards::find(const Key& key)
{
    // The spare first: a plain image is the quicker to copy. A kept image it shows as well
    // counts as used.
    const auto it = index_.constFind(key);
    if (it != index_.constEnd()) {
        (*it)->lastUsed = frame_;
        // Splicing moves the node without copying it, so the iterators in `index_` stay valid.
        used_.splice(used_.begin(), used_, *it);
    }
    if (const auto spare = spares_.find(key.id); spare != spares_.end() && spare->kept && spare->key == key) {
        ++hits_;
        spare->lastUsed = frame_;
        return &spare->image;
    }
    if (it == index_.constEnd()) {
        ++misses_;
        return nullptr;
    }
    ++hits_;
    return &(*it)->image;
}

bool TurnedCards::missedBefore(const Key& key)
{
    // A second miss also forgets the key, so a third counts as a first again.
    if (missed_.remove(key)) return true;
    if (missed_.size() >= 4096) missed_.clear();
    missed_.insert(key);
    return false;
}

bool TurnedCards::hasRoomFor(qint64 bytes) const
{
    qint64 free = budget_ - bytes_;
    for (auto it = used_.rbegin(); it != used_.rend() && free < bytes; ++it) {
        // The list is in order of use, so the first image too fresh to drop ends the search: last
        // used in frame 100, it counts as room from frame 340.
        if (frame_ - it->lastUsed < staleFrames) break;
        free += it->image.sizeInBytes();
    }
    return free >= bytes;
}

const TurnedCards::Image* TurnedCards::store(const Key& key, Image image)
{
    const qint64 size = image.sizeInBytes();
    if (image.isNull() || !hasRoomFor(size)) return nullptr;
    if (const auto old = index_.constFind(key); old != index_.constEnd()) drop(*old);
    // `hasRoomFor` has counted these same images from the back, so the loop meets only stale ones
    // and ends before the list is empty.
    while (bytes_ + size > budget_)
        drop(std::prev(used_.end()));
    used_.push_front(Slot{key, std::move(image), frame_});
    index_.insert(key, used_.begin());
    bytes_ += size;
    return &used_.front().image;
}

QImage TurnedCards::canvas(const PhotoId& id, QSize size, bool cleared)
{
    if (size.isEmpty()) return {};
    Spare& spare = spares_[id];
    spare.kept = false;
    // Made anew when too small, or an eighth larger than wanted (after a wide swing): a card's
    // images differ by a few pixels from one step to the next.
    const qint64 wanted = qint64(size.width()) * size.height(), has = qint64(spare.pixels.size());
    // With a canvas of 10000 pixels, 8700 wanted remakes it (69600 < 70000) and 8800 does not.
    const bool oversized = wanted * 8 < has * 7;
    if (size.width() > spare.size.width() || size.height() > spare.size.height() || oversized) {
        const QSize made = oversized ? size : size.expandedTo(spare.size);
        spare.pixels = std::vector<QRgb>(size_t(made.width()) * size_t(made.height()));
        spare.size = made;
    }
    // Not kept here while it is drawn on: a QImage shared with another detaches (copies its
    // pixels) when painted.
    spare.image.plain = QImage();
    spare.drawn = size;
    QImage canvas = spare.view();
    if (cleared) canvas.fill(Qt::transparent);
    return canvas;
}

QImage TurnedCards::Spare::view()
{
    // The stride is the whole canvas's width, so the part drawn on is its top-left corner. The
    // image borrows the pixels and must not be used once they are remade or erased.
    return QImage(reinterpret_cast<uchar*>(pixels.data()), drawn.width(), drawn.height(),
                  qsizetype(size.width()) * qsizetype(sizeof(QRgb)), QImage::Format_ARGB32_Premultiplied);
}

const TurnedCards::Image* TurnedCards::keepSpare(const Key& key, QPoint corner)
{
    const auto spare = spares_.find(key.id);
    if (spare == spares_.end() || spare->drawn.isEmpty()) return nullptr;
    spare->image.plain = spare->view();
    spare->kept = true;
    spare->key = key;
    spare->image.corner = corner;
    spare->lastUsed = frame_;
    return &spare->image;
}

void TurnedCards::setBudget(qint64 atDensityOne)
{
    atDensityOne_ = atDensityOne;
    // At density 2, 3.5 MB becomes 14 MB.
    budget_ = qint64(double(atDensityOne) * density_ * density_);
    while (bytes_ > budget_)
        drop(std::prev(used_.end()));
}

void TurnedCards::setDensity(double density)
{
    if (density == density_ || density <= 0) return;
    density_ = density;
    setBudget(atDensityOne_);
}

qint64 TurnedCards::spareBytes() const
{
    qint64 bytes = 0;
    for (const Spare& spare : spares_)
        bytes += qint64(spare.pixels.size() * sizeof(QRgb));
    return bytes;
}

void TurnedCards::keepOnly(const QList<PhotoId>& ids)
{
    for (auto it = spares_.begin(); it != spares_.end();)
        it = ids.contains(it.key()) ? std::next(it) : spares_.erase(it);
    for (auto it = used_.begin(); it != used_.end();) {
        const auto next = std::next(it);
        if (!ids.contains(it->key.id)) drop(it);
        it = next;
    }
}

void TurnedCards::keepLastFrameOnly()
{
    for (auto it = used_.begin(); it != used_.end();) {
        const auto next = std::next(it);
        // Run this before `nextFrame`, or the images just used count as old too.
        if (it->lastUsed < frame_) drop(it);
        it = next;
    }
    for (auto it = spares_.begin(); it != spares_.end();)
        it = it->lastUsed < frame_ ? spares_.erase(it) : std::next(it);
    missed_.clear();
    missed_.squeeze();
}

void TurnedCards::drop(std::list<Slot>::iterator it)
{
    // The size and key are read from the slot, so it is erased last.
    bytes_ -= it->image.sizeInBytes();
    index_.remove(it->key);
    used_.erase(it);
}
