#pragma once

#include "cards/card_layout.h"
#include "store/photo_record.h"

#include <QImage>
#include <QPointF>

#include <map>
#include <memory>
#include <optional>

/// A photo hanging on the string: its stored record, a small decoded copy of the picture, the
/// state of its swing and turn-over, and its rendered card images.
///
/// Positions and lengths are view points. The card hangs 6 points below its clip point and
/// swings about it by `angle` (0 straight down, positive toward +x).
class Photo
{
public:
    /// A photo for `record`, decoding its image at most 420 pixels on the longer side; nothing
    /// when the image can't be read.
    static std::unique_ptr<Photo> make(const PhotoRecord& record);
    /// A photo around an image already decoded (tests, and pictures decoded elsewhere).
    Photo(const PhotoRecord& record, QImage thumb);

    PhotoRecord r;
    QImage thumb;            ///< at most 420 pixels on its longer side
    double angle = 0;        ///< radians
    double spin = 0;         ///< radians per second
    QPointF lastV;           ///< the rope point's velocity at the previous step, points/s
    double flip = 0;         ///< turn-over progress: 0 front, 1 back
    double flipTarget = 0;
    bool lifted = false;     ///< shown large in the lift view (not simulated, weighed or hit)
    double lastRustle = 0;   ///< scene time of the swing's last rustle
    int version = 0;         ///< raised by every saved edit, so cached cards are rebuilt

    /// Picture width over height.
    double aspect() const;
    /// The card width: the size setting's width × the record's scale, rounded.
    double width() const;
    /// The card's shape for the current frame style.
    CardLayout layout() const;
    /// The card shows its back once it has turned more than halfway.
    bool showsBack() const { return flip > 0.5; }

    /// How far the print has developed (0…1) at `now` (seconds since 2001, like stored dates).
    double developed(ReferenceSeconds now) const;
    /// The grey copy the develop effect starts from; made on first use, none once released.
    const QImage* gray();
    /// The card image of one side, with its shadow, for the string (cached per side and key).
    /// Null when rendering fails.
    const QImage* card(bool back, bool holi, ReferenceSeconds now);

    /// One side's last rendered image and what it was made for.
    struct CachedCard
    {
        QString key;
        QImage img;
    };
    std::map<bool, CachedCard> cache;
    /// How many times a card side was rendered (not served from the cache).
    int renders = 0;

    /// The card image of one side brought to the screen's pixel density once, so that each
    /// frame only rotates it instead of also shrinking it.
    const QImage& onScreen(bool back, const QImage& card, double pixelRatio);

private:
    struct ScreenCard
    {
        qint64 source = 0;
        double pixelRatio = 0;
        QImage img;
    };
    std::map<bool, ScreenCard> screenCache_;
    std::optional<QImage> gray_;
    bool grayReleased_ = false;
};
