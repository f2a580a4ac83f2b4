#pragma once

#include "store/photo_library.h"

#include <QElapsedTimer>

/// The photo library as the user's Pictures folder (`QStandardPaths::PicturesLocation`), read
/// and never written: every photo file below it, in any subfolder, of a kind this machine can
/// decode (a picture that can't be shown is never the day's choice; names are matched in any case).
///
/// - The date taken is the Exif DateTimeOriginal, else the file's birth time, else its
///   modification time (a picture with no better date is still a picture of some day).
/// - A screenshot is a file whose name, or the name of a folder on its way from the Pictures
///   folder, contains "screenshot" (any case), as screenshot tools name them.
/// - A favourite carries an XMP rating (`xmp:Rating`) of 4 or 5, in the file or in a sidecar
///   ("photo.jpg.xmp" or "photo.xmp") as photo managers keep it; read with exiv2 (`xmpRating`), only for the
///   pictures of the day asked about.
///
/// The folder is listed and dated once and the list kept for `indexSeconds`, so the thirty
/// look-ups of one run read each file's header once.
class PicturesFolder : public PhotoLibrary
{
public:
    /// `folder` defaults to the user's Pictures folder; tests give their own.
    explicit PicturesFolder(QString folder = {});

    bool accessible() override;
    std::vector<LibraryPhoto> taken(const QDateTime& start, const QDateTime& end) override;
    std::optional<QImage> image(const LibraryPhoto& photo, int maxSide) override;

    /// Whether the path (relative to the folder) names a screenshot.
    static bool isScreenshot(const QString& relativePath);
    /// The XMP rating of the picture (in the file or a sidecar); none when it has none.
    static std::optional<int> rating(const QString& path);

    static constexpr int indexSeconds = 600;

private:
    void index();

    QString folder_;
    QStringList nameFilters_; ///< the photo file endings this machine decodes ("*.jpg", ...)
    std::vector<LibraryPhoto> index_;
    QElapsedTimer indexed_;
};
