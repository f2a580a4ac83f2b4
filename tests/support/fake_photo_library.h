#pragma once

#include "store/photo_library.h"

#include <QColor>
#include <QSemaphore>

#include <atomic>
#include <vector>

/// A photo library the test fills: pictures with their date and marks, access granted or not,
/// and a count of the questions asked (from whichever thread asks).
class FakePhotoLibrary : public PhotoLibrary
{
public:
    std::vector<LibraryPhoto> photos;
    bool granted = true;
    bool readable = true; ///< whether `image` delivers a picture
    std::atomic<int> asked{0};
    /// When set, the library answers only once the test releases it: a slow disk, a huge folder.
    QSemaphore* hold = nullptr;

    /// Adds a picture taken at `taken`.
    LibraryPhoto& add(const QString& path, const QDateTime& taken, bool favourite = false,
                      bool screenshot = false)
    {
        photos.push_back({path, taken, screenshot, favourite});
        return photos.back();
    }

    bool accessible() override
    {
        if (hold) hold->acquire();
        ++asked;
        return granted;
    }
    std::vector<LibraryPhoto> taken(const QDateTime& start, const QDateTime& end) override
    {
        ++asked;
        std::vector<LibraryPhoto> found;
        for (const LibraryPhoto& p : photos)
            if (p.taken >= start && p.taken < end) found.push_back(p);
        return found;
    }
    std::optional<QImage> image(const LibraryPhoto&, int maxSide) override
    {
        ++asked;
        if (!readable) return std::nullopt;
        QImage picture(std::min(maxSide, 320), std::min(maxSide, 240), QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 90));
        return picture;
    }
};
