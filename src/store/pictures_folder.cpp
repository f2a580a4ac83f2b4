#include "store/pictures_folder.h"

#include "store/image_import.h"
#include "store/xmp_rating.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace {

// The kinds of file that are photos, by their ending; of these, the ones this machine can decode
// are looked at (a picture that can't be shown must never be the day's choice). Drawings and
// icons (svg, ico, xpm, ...) are passed by even where Qt reads them.
constexpr std::array<const char*, 12> photoSuffixes = {"jpg", "jpeg", "png", "webp", "heic", "heif",
                                                       "tif", "tiff", "bmp", "gif",  "avif", "jxl"};

} // namespace

PicturesFolder::PicturesFolder(QString folder) : folder_(std::move(folder))
{
    if (folder_.isEmpty()) folder_ = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

bool PicturesFolder::accessible()
{
    const QFileInfo info(folder_);
    return !folder_.isEmpty() && info.isDir() && info.isReadable();
}

bool PicturesFolder::isScreenshot(const QString& relativePath)
{
    return relativePath.contains(QStringLiteral("screenshot"), Qt::CaseInsensitive);
}

std::optional<int> PicturesFolder::rating(const QString& path)
{
    if (auto own = xmpRating(path)) return own;
    if (auto sidecar = xmpRating(path + QStringLiteral(".xmp"))) return sidecar;
    const QFileInfo info(path);
    return xmpRating(info.dir().filePath(info.completeBaseName() + QStringLiteral(".xmp")));
}

void PicturesFolder::index()
{
    if (indexed_.isValid() && indexed_.elapsed() < indexSeconds * 1000) return;
    index_.clear();
    // What this machine decodes is asked when the folder is first listed, not at start-up: the
    // question loads every image format plugin Qt has, and most runs never list the folder.
    if (nameFilters_.isEmpty()) {
        const QList<QByteArray> decodable = QImageReader::supportedImageFormats();
        for (const char* suffix : photoSuffixes)
            if (decodable.contains(QByteArray(suffix)))
                nameFilters_.append(QStringLiteral("*.") + QLatin1String(suffix));
    }
    const QDir root(folder_);
    // Symbolic links are not followed: a link back up the tree would never end.
    QDirIterator it(folder_, nameFilters_, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        LibraryPhoto photo;
        photo.path = path;
        if (const std::optional<ReferenceSeconds> date = photoDate(path))
            photo.taken = fromReferenceSeconds(*date);
        else
            photo.taken = QFileInfo(path).lastModified();
        if (!photo.taken.isValid()) continue;
        photo.screenshot = isScreenshot(root.relativeFilePath(path));
        index_.push_back(std::move(photo));
    }
    indexed_.start();
}

std::vector<LibraryPhoto> PicturesFolder::taken(const QDateTime& start, const QDateTime& end)
{
    if (!accessible()) return {};
    index();
    std::vector<LibraryPhoto> found;
    for (const LibraryPhoto& photo : index_) {
        if (photo.taken < start || photo.taken >= end) continue;
        LibraryPhoto p = photo;
        p.favourite = rating(p.path).value_or(0) >= 4;
        found.push_back(std::move(p));
    }
    return found;
}

std::optional<QImage> PicturesFolder::image(const LibraryPhoto& photo, int maxSide)
{
    return loadImage(photo.path, maxSide);
}
