#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

/// One picture of the user's photo library, as the photo-of-the-day job sees it.
struct LibraryPhoto
{
    QString path;
    QDateTime taken;         ///< when it was taken (local time)
    bool screenshot = false; ///< a screenshot: never the photo of the day
    bool favourite = false;  ///< marked as a favourite by the user
};

/// The user's photo library, read-only. The photo-of-the-day job asks it from a worker thread,
/// one call at a time, so an implementation may take its time (a large folder, a slow disk)
/// without ever holding up the string; it must not touch widgets or the settings store.
class PhotoLibrary
{
public:
    virtual ~PhotoLibrary() = default;

    /// Whether the library may be read at all (it exists and the user lets the program in).
    virtual bool accessible() = 0;
    /// The pictures taken from `start` up to, not including, `end`.
    virtual std::vector<LibraryPhoto> taken(const QDateTime& start, const QDateTime& end) = 0;
    /// The picture upright, at most `maxSide` pixels on its longer side; none when unreadable.
    virtual std::optional<QImage> image(const LibraryPhoto& photo, int maxSide) = 0;
};
