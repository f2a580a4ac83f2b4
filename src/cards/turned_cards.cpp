#include "cards/turned_cards.h"

const TurnedCards::Image* TurnedCards::find(const Key& key)
{
    const auto it = index_.constFind(key);
    if (it == index_.constEnd()) {
        if (const auto spare = spares_.find(key.id); spare != spares_.end() && spare->key == key) {
            ++hits_;
            spare->lastUsed = frame_;
            return &spare->image;
        }
        ++misses_;
        return nullptr;
    }
    ++hits_;
    const auto slot = *it;
    slot->lastUsed = frame_;
    used_.splice(used_.begin(), used_, slot);
    return &slot->image;
}

bool TurnedCards::missedBefore(const Key& key)
{
    if (missed_.remove(key)) return true;
    if (missed_.size() >= 4096) missed_.clear();
    missed_.insert(key);
    return false;
}

bool TurnedCards::hasRoomFor(qint64 bytes) const
{
    qint64 free = budget_ - bytes_;
    for (auto it = used_.rbegin(); it != used_.rend() && free < bytes; ++it) {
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
    while (bytes_ + size > budget_)
        drop(std::prev(used_.end()));
    used_.push_front(Slot{key, std::move(image), frame_});
    index_.insert(key, used_.begin());
    bytes_ += size;
    return &used_.front().image;
}

const TurnedCards::Image* TurnedCards::keepSpare(const Key& key, Image image)
{
    if (image.isNull()) return nullptr;
    Slot& spare = spares_[key.id];
    spare = Slot{key, std::move(image), frame_};
    return &spare.image;
}

void TurnedCards::setBudget(qint64 budget)
{
    budget_ = budget;
    while (bytes_ > budget_)
        drop(std::prev(used_.end()));
}

qint64 TurnedCards::spareBytes() const
{
    qint64 bytes = 0;
    for (const Slot& spare : spares_)
        bytes += spare.image.sizeInBytes();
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
    bytes_ -= it->image.sizeInBytes();
    index_.remove(it->key);
    used_.erase(it);
}
