#pragma once

#include "store/photo_record.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <optional>
#include <vector>

/// Image decoding, dating and storing for photos that are hung on the string. Free functions,
/// main thread only, except `loadImage` and `photoDate`, which share no state and are also called
/// from the worker thread that reads the Pictures folder; failure is reported by returning nothing, and a
/// refused image or a picture that can't be stored leaves one warning in the store's log (logging.h) naming
/// the file and why.

/// Two guards keep a hostile or broken file from taking the program's memory or time.
///
/// `imageAllocationLimitMB` is the most a decoder may allocate for one image, counted as Qt
/// counts it (at least 32 bits per pixel). 256 MB holds a full decode of a 64-megapixel picture,
/// so every ordinary photograph up to 50 MP loads even where the decoder must build the whole
/// image before reducing it (16-bit, palette, grey or interlaced PNG, TIFF), while a larger one of
/// those is refused before its buffer is allocated.
///
/// `maxImagePixels` refuses, from the header alone, any image claiming more than 250 megapixels
/// (the largest phone and medium-format cameras stay below 205). JPEG and 8-bit PNG decode
/// straight to the reduced size with small buffers, so the allocation limit never meets them;
/// without this cap a small file claiming 30000 x 30000 pixels would still be worked through
/// for seconds.
///
/// A PNG whose chunk claims more bytes than the file holds is refused before it is decoded: the
/// PNG decoder makes room for a chunk at its claimed length before reading it, so a 300-byte file
/// could otherwise take a gigabyte of memory for a moment.
inline constexpr int imageAllocationLimitMB = 256;
inline constexpr qint64 maxImagePixels = 250'000'000;

/// The first image in the file, turned upright by its orientation tag, at most `max` pixels on
/// its longer side (never enlarged), or nothing when the file isn't a decodable image. JPEG is
/// decoded straight at the smaller size, never at full resolution first.
std::optional<QImage> loadImage(const QString& path, int max);
/// The same, read through a file that stops giving bytes once `cancelled` is set, so a decode
/// under way on a worker thread fails within one read of the cancellation.
std::optional<QImage> loadImage(const QString& path, int max, const std::atomic_bool& cancelled);

/// A picture format taken as a photo: Qt's name for its reader, and the file name patterns
/// Add Photos offers for it.
struct PhotoFormat
{
    const char* format;
    const char* patterns;
};

/// JPEG, PNG, WebP, TIFF, BMP and GIF (its first frame), through Qt's image plugins
/// (qt6-image-formats-plugins brings WebP and TIFF), each decoded with the guards above. HEIC is
/// listed for a Qt with a HEIF plugin; Debian 12 has none for Qt 6.
inline constexpr PhotoFormat photoFormatTable[] = {
    {"jpeg", "*.jpg *.jpeg *.jpe"}, {"png", "*.png"}, {"webp", "*.webp"},
    {"tiff", "*.tif *.tiff"},       {"bmp", "*.bmp"}, {"gif", "*.gif"},
    {"heic", "*.heic *.heif"},
};

/// The format of `photoFormatTable` whose signature `head` (a file's first bytes, 12 are
/// enough) begins with, or empty when it has none of theirs. The decoder is chosen by this, the
/// file's content, and never by its name: asking each of Qt's image plugins in turn whether it
/// can read a file would load every plugin (and the libraries they bring) for every picture.
QByteArray sniffedFormat(const QByteArray& head);

/// Those of `photoFormatTable` this Qt can read.
QList<QByteArray> photoFormats();
/// Their file name patterns, for a file dialog's filter.
QStringList photoFilePatterns();

/// The longer side, in pixels, that every picture is reduced to when it comes onto the string
/// (dropped, chosen, fetched or a sample) and when it is stored.
inline constexpr int importSize = 1600;

/// Whether a file's own times may date the photo in it: not for a copy the program made itself.
enum class FileTimes { count, ignore };

/// When the picture was taken: the Exif DateTimeOriginal read as a time of the user's time zone,
/// else (when `times` count) the file's creation (birth) time from the file system. Nothing when
/// the file has no such date: the modification time is not a stand-in, because copying a file
/// resets it and a wrong date is worse than none.
std::optional<ReferenceSeconds> photoDate(const QString& path, FileTimes times = FileTimes::count);

/// A copy at most `max` pixels on its longer side, sizes truncated (3001 x 2000 at 1600 gives
/// 1600 x 1066) but never below one pixel, smoothly resampled, 8 bits per channel premultiplied
/// ARGB in sRGB; the image itself when it is already small enough or when the copy can't be made.
QImage scaled(const QImage& image, int max);

/// A single-channel grey copy of the same size (transparent parts over black), or nothing.
std::optional<QImage> grayscale(const QImage& image);

/// Stores the image, reduced to at most `importSize` pixels, as a JPEG of quality 88 without metadata
/// (no Exif, no orientation tag, no comments) in the library folder under a new upper-case UUID
/// name. Returns that bare name ("<UUID>.jpg"), or nothing when it couldn't be written. The file
/// is written beside its final name and renamed into place, so a failure leaves no partial file.
std::optional<QString> saveJPEG(const QImage& image);

struct SamplePhoto
{
    QString url; ///< absolute path of the JPEG among the program's resources
    QString caption;
};

/// The sample photos that exist in the resource folder's "Samples", in their fixed order.
std::vector<SamplePhoto> samplePhotos();
