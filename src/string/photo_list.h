#pragma once

#include "string/photo.h"

#include <QPointF>
#include <QRectF>

#include <memory>
#include <vector>

class Rope;

/// The photos hanging on the string, in hanging order (later ones drawn on top), with what is
/// asked of them as a group: where a new one may go, which one is under the pointer, how many
/// more fit, and their records for saving.
///
/// Where a card is depends on the rope; those questions take the rope as it is now.
class PhotoList
{
public:
    using Items = std::vector<std::unique_ptr<Photo>>;

    Items::const_iterator begin() const { return items_.begin(); }
    Items::const_iterator end() const { return items_.end(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    Photo& operator[](size_t i) const { return *items_[i]; }
    Photo& front() const { return *items_.front(); }
    Photo& back() const { return *items_.back(); }

    /// Puts `photo` at the end of the hanging order; returns it.
    Photo& hang(std::unique_ptr<Photo> photo);
    /// Takes the photo off the list (the caller decides what becomes of its file); none when it
    /// doesn't hang.
    std::unique_ptr<Photo> takeDown(const PhotoId& id);
    void clear() { items_.clear(); }

    /// The photo with `id`, if it still hangs.
    Photo* find(const PhotoId& id) const;
    /// The first sample in hanging order, if any.
    Photo* firstSample() const;
    /// How many more of the user's own photos fit (`maxPhotos`; samples and photos of the day
    /// don't count).
    int roomLeft() const;
    int samplesHung() const;
    /// Every photo's record, in hanging order.
    std::vector<PhotoRecord> records() const;

    /// A good free place to hang a photo near `p`: off the nails and their neighbours, and at
    /// least four points from other photos when there is such a place.
    int freeIndex(const Rope& rope, QPointF p) const;
    /// The rope index nearest `p` that isn't a nail (where a slid photo goes).
    static int index(const Rope& rope, QPointF p);
    /// The card in its photo's own frame: below the clip, rotated with the swing.
    static QRectF cardRect(const Photo& photo);
    /// The card's centre in view coordinates.
    static QPointF cardCenter(const Rope& rope, const Photo& photo);
    /// Whether view point `p` is on the card (with a small margin).
    static bool hits(const Rope& rope, const Photo& photo, QPointF p);
    /// The topmost photo under `p` that isn't lifted.
    Photo* at(const Rope& rope, QPointF p) const;

private:
    Items items_;
};
