#pragma once

#include "cards/packed_image.h"
#include "string/photo.h"

#include <QHash>
#include <QPoint>
#include <QSet>

#include <list>
#include <vector>

/// The cards as they hang turned with their swing, each with its clip, as images at the
/// screen's pixel density, so that a frame copies a card instead of turning and resampling it
/// again. A swinging card comes back to the same few angles over and over: its images are kept
/// per step of its angle (see `angleStep`); a card at rest gets one image for its exact angle
/// and place.
///
/// The images kept are packed (see `PackedImage`): a little over half the bytes of a plain
/// image. They are bounded by a byte budget. An image not used for `staleFrames` frames may make
/// room for a new one; while every image is in use (twelve cards swinging through many angles)
/// nothing is dropped, rather than remaking images that are dropped again before their next
/// use. A card whose image has no room (or whose step is seen for the first time) is drawn into
/// a spare image of its own beside the budget, one per card: a card swinging slowly stays at a
/// step for a few frames, and those after the first copy the spare. A card's images are all
/// drawn on its canvas, the spare's pixels, kept from one image to the next: a swing makes
/// dozens of images a second, and each of them a fresh block of the heap would leave the heap
/// full of holes.
class TurnedCards
{
public:
    /// Half a degree: a card's corner 200 points from its clip moves under a pixel and a half
    /// per step, while it swings.
    static constexpr double angleStep = 0.5;
    /// 3.5 MB of packed images at density 1, about 49 of photo cards at the usual size: in a
    /// breeze of twelve, four cards in five are copied from an image or a spare (with 12 MB,
    /// nineteen in twenty, and the frame paints in about a fifth less time; with 4 MB in no
    /// less time than with 3), and the program stays within 48 MB as it swings, the clips'
    /// images at their steps of turn included.
    static constexpr qint64 defaultBudget = qint64(7) << 19;
    /// Four seconds at 60 frames a second.
    static constexpr qint64 staleFrames = 240;

    struct Key
    {
        PhotoId id;
        bool back = false;
        qint64 source = 0; ///< the card image it was made from (its cache key)
        qint64 turn = 0;   ///< the angle's step, or its exact value for a card at rest
        qint64 place = 0;  ///< the sub-pixel offset of the clip for a card at rest, else 0
        qint64 look = 0;   ///< the clip's style and the pixel density
        bool operator==(const Key&) const = default;
    };
    /// Device pixels: packed when kept within the budget, as drawn when kept as a spare (made
    /// for a frame or two, it is not worth packing).
    struct Image
    {
        PackedImage packed;
        QImage plain;
        QPoint corner; ///< where its top-left pixel lies from the clip's pixel

        bool isNull() const { return packed.isNull() && plain.isNull(); }
        qint64 sizeInBytes() const { return packed.sizeInBytes() + plain.sizeInBytes(); }
    };

    /// `budget` bytes at density 1; at density d, d² times as many (see `setDensity`).
    explicit TurnedCards(qint64 budget = defaultBudget) : atDensityOne_(budget), budget_(budget) {}

    /// Counts a frame: images used before it age.
    void nextFrame() { ++frame_; }
    /// The image for `key` (kept within the budget or as a spare), counted as a hit; none counts
    /// a miss.
    const Image* find(const Key& key);
    /// Keeps `image` for `key` when it fits the budget, dropping images unused for
    /// `staleFrames` to make room; null when it does not fit (the card is drawn afresh).
    const Image* store(const Key& key, Image image);
    /// Where `id`'s card draws its next image: `size` pixels, premultiplied ARGB32, on the card's
    /// canvas (grown when it is smaller), made transparent unless `cleared` is false (for a
    /// drawing that writes every pixel). Its spare image is gone until `keepSpare`; the canvas
    /// stays until the card's spare goes.
    QImage canvas(const PhotoId& id, QSize size, bool cleared = true);
    /// Keeps what was last drawn on the canvas of `key`'s card as its spare image for `key`, its
    /// top-left pixel at `corner` from the clip's pixel; null when the card has no canvas.
    const Image* keepSpare(const Key& key, QPoint corner);
    /// Whether an image of `bytes` could be kept now: it fits, or stale images make room.
    bool hasRoomFor(qint64 bytes) const;
    /// Whether `key` was asked for and missed before (since the last few thousand misses), and
    /// remembers it now. A swinging card's image is made only when its angle comes round again:
    /// a card flung through wide angles once is drawn afresh rather than copied from an image
    /// made for that one frame.
    bool missedBefore(const Key& key);
    /// Drops every image (and spare) of photos not in `ids`.
    void keepOnly(const QList<PhotoId>& ids);
    /// Drops every image (and spare) the last frame did not use: a string come to rest needs only
    /// the images of its cards as they hang now, and its swing's images would wait for their
    /// budget to be wanted again.
    void keepLastFrameOnly();

    qint64 hits() const { return hits_; }
    qint64 misses() const { return misses_; }
    qint64 bytes() const { return bytes_; }
    /// The bytes of the cards' canvases (their spare images), beside the budget.
    qint64 spareBytes() const;
    /// The budget now, at the density of the images.
    qint64 budget() const { return budget_; }
    /// A new budget at density 1, dropping the least recently used images over it.
    void setBudget(qint64 atDensityOne);
    /// The density the images are drawn at: the budget holds as many of them at any (a card at
    /// density 2 has four times the pixels).
    void setDensity(double density);
    qsizetype count() const { return index_.size(); }

private:
    struct Slot
    {
        Key key;
        Image image;
        qint64 lastUsed = 0;
    };
    friend size_t qHash(const Key& k, size_t seed)
    {
        return qHashMulti(seed, k.id, k.back, k.source, k.turn, k.place, k.look);
    }
    void drop(std::list<Slot>::iterator it);
    /// A card's canvas and the spare image drawn on it.
    struct Spare
    {
        Key key;
        Image image;       ///< `plain` shows the canvas's pixels as last drawn
        bool kept = false; ///< whether they are the spare image for `key`
        qint64 lastUsed = 0;
        std::vector<QRgb> pixels;
        QSize size;  ///< of the canvas
        QSize drawn; ///< the part of it last drawn on
        /// The part drawn on, as an image over the canvas's pixels.
        QImage view();
    };

    qint64 atDensityOne_;
    double density_ = 1;
    qint64 budget_;
    qint64 bytes_ = 0;
    qint64 frame_ = 0;
    qint64 hits_ = 0, misses_ = 0;
    std::list<Slot> used_; ///< most recently used first
    QHash<Key, std::list<Slot>::iterator> index_;
    QSet<Key> missed_;
    QHash<PhotoId, Spare> spares_;
};
