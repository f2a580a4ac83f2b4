#include "store/xmp_rating.h"

#include "store/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>

#ifndef STRANDEL_XMP_MODULE_FROM_PROGRAM
#define STRANDEL_XMP_MODULE_FROM_PROGRAM ""
#endif
#ifndef STRANDEL_XMP_MODULE_BUILT
#define STRANDEL_XMP_MODULE_BUILT ""
#endif

namespace {

using ReadRating = int (*)(const char* path, int* rating);

ReadRating reader()
{
    static ReadRating read = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString path = xmpModulePath();
        if (path.isEmpty()) {
            qCWarning(lcStore) << "the XMP reader module is missing: pictures are read without their ratings";
            return;
        }
        // Kept loaded once loaded: exiv2 is not made to be unloaded.
        static QLibrary module(path);
        read = reinterpret_cast<ReadRating>(module.resolve("strandel_xmp_rating"));
        if (!read)
            qCWarning(lcStore)
                << "the XMP reader module can't be loaded, pictures are read without their ratings:"
                << module.errorString();
    });
    return read;
}

} // namespace

QString xmpModulePath()
{
    // Only these two places, never a search path: what is loaded is the program's own.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                  QStringLiteral(STRANDEL_XMP_MODULE_FROM_PROGRAM);
        if (QStringLiteral(STRANDEL_XMP_MODULE_FROM_PROGRAM).size() > 0 && QFileInfo(installed).isFile())
            return QFileInfo(installed).absoluteFilePath();
    }
    const QString built = QStringLiteral(STRANDEL_XMP_MODULE_BUILT);
    if (!built.isEmpty() && QFileInfo(built).isFile()) return built;
    return {};
}

std::optional<int> xmpRating(const QString& path)
{
    if (!QFileInfo::exists(path)) return std::nullopt;
    const ReadRating read = reader();
    if (!read) return std::nullopt;
    int rating = 0;
    if (read(QFile::encodeName(path).constData(), &rating) != 1) return std::nullopt;
    return rating;
}
