#pragma once

#include "store/photo_record.h"
#include "string/card_layout.h"

#include <QImage>
#include <QPointF>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

/// Photos are named by their record's id wherever a name must outlive an event-loop turn (the
/// gesture in progress, a menu item, a lift on its way back): a photo taken down meanwhile is then
/// simply not found, instead of being a dangling pointer.
using PhotoId = QUuid;

/// A photo hanging on the string: its stored record, a small decoded copy of the picture and the
/// state of its swing and turn-over. Its card images belong to whoever draws it.
///
/// Positions and lengths are view points. The card hangs 6 points below its clip point and
/// swings about it by `angle` (0 straight down, positive toward +x).
class Photo
{
public:
    /// The longer side of the copy of the picture a photo keeps for its card on the string.
    static constexpr int thumbSize = 420;
    /// Developing prints are redrawn once per this fraction of their progress, not every frame.
    static constexpr int developSteps = 40;

    /// A photo for `record`, decoding its image at most `thumbSize` pixels on the longer side;
    /// nothing when the image can't be read.
    static std::unique_ptr<Photo> make(const PhotoRecord& record);
    /// A photo for `record` around its picture decoded elsewhere; nothing without one.
    static std::unique_ptr<Photo> make(const PhotoRecord& record, std::optional<QImage> decoded);
    /// A photo around an image already decoded (tests, and pictures decoded elsewhere).
    Photo(const PhotoRecord& record, QImage thumb);

    PhotoRecord r;
    /// At most `thumbSize` pixels on its longer side; let go while the string sleeps, when the
    /// picture can be decoded again from its file (see `picture`).
    mutable QImage thumb;
    double angle = 0; ///< radians
    double spin = 0;  ///< radians per second
    QPointF lastV;    ///< the rope point's velocity at the previous step, points/s
    double flip = 0;  ///< turn-over progress: 0 front, 1 back
    double flipTarget = 0;
    bool lifted = false;   ///< shown large in the lift view (not simulated, weighed or hit)
    double lastRustle = 0; ///< scene time of the swing's last rustle
    int version = 0;       ///< raised by every saved edit, so cached cards are rebuilt

    PhotoId id() const { return r.id; }
    /// The picture: `thumb`, or, once that was let go, decoded again from the photo's file and
    /// kept again (null when the file has gone meanwhile).
    QImage picture() const;
    /// Lets `thumb` go when it can be decoded again from the photo's file: while the string
    /// sleeps, a card that has finished developing is all it shows of the picture.
    void releasePicture() const;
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
    /// The develop stage shown at `now`: 0…`developSteps`.
    int developStep(ReferenceSeconds now) const;

private:
    QSize size_;            ///< the picture's size in pixels
    bool fromFile_ = false; ///< the picture is this record's file, decoded at `thumbSize`
};

/// The pictures of the records a string starts with, decoded on worker threads from the moment
/// it is made, so that the decoding runs beside whatever the program does meanwhile (making its
/// window) and the photos hang in the first frame without waiting for one picture after another.
class PhotoDecoding
{
public:
    /// Starts decoding the picture of every record, `Photo::thumbSize` pixels on the longer side,
    /// on up to `threads` threads (at least one).
    PhotoDecoding(std::vector<PhotoRecord> records, int threads);
    /// Stops the decoding: a picture under way is cut off within one read, none is started.
    ~PhotoDecoding();
    PhotoDecoding(const PhotoDecoding&) = delete;
    PhotoDecoding& operator=(const PhotoDecoding&) = delete;

    /// The records, in their stored order.
    const std::vector<PhotoRecord>& records() const { return records_; }
    /// The picture of `records()[i]`, once it is decoded (waiting for it meanwhile); nothing when
    /// it can't be read. Each picture is handed out once.
    std::optional<QImage> take(size_t i);

private:
    void work();

    std::vector<PhotoRecord> records_;
    std::vector<std::promise<std::optional<QImage>>> done_;
    std::vector<std::future<std::optional<QImage>>> results_;
    std::atomic<size_t> next_{0};
    std::atomic_bool cancelled_{false};
    std::vector<std::thread> workers_;
};
