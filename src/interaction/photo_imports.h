#pragma once

#include "store/photo_record.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

/// Reads the photos that come onto the string (dropped, chosen, fetched, handed over by another
/// launch) on a worker thread of their own, so a large picture or a decompression bomb never
/// holds up the string: a 24-megapixel JPEG takes about 0.35 s to decode at the stored size on
/// this class of machine, some twenty frames. One worker, so the photos of one drop are read and
/// hung in the order they came; it is not Qt's global pool, which the painter uses.
///
/// Each answer comes back on the main thread, in order, and only while the object it was tied to
/// still exists. `cancelAll` (on the way out) drops what is queued and cuts a decode under way
/// off at its next read, so quitting never waits for a picture.
class PhotoImports : public QObject
{
    Q_OBJECT

public:
    struct Decoded
    {
        std::optional<QImage> image; ///< reduced to the import size; nothing when it isn't a photo
        std::optional<ReferenceSeconds> date;
    };
    using Done = std::function<void(const Decoded&)>;

    static PhotoImports& shared();

    /// Reads the picture in `path` (and when it was taken); `done` runs on the main thread unless
    /// `context` is gone by then. A `temporary` copy (a download, dropped picture data) is dated
    /// by its Exif tag only, never by its file's times, and is deleted once read, with its folder
    /// when that is left empty.
    void load(const QString& path, QObject* context, Done done, bool temporary = false);
    /// Reads still queued or under way.
    int pending() const { return pending_; }
    /// Drops the queued reads, cuts off the one under way and waits at most `wait` for it. Later
    /// loads are refused (their `done` never runs).
    void cancelAll(std::chrono::milliseconds wait);

signals:
    /// The last pending read has been answered.
    void idle();

private:
    PhotoImports();
    ~PhotoImports() override;

    QThreadPool pool_;
    std::atomic_bool cancelled_{false};
    int pending_ = 0; // main thread only
};
