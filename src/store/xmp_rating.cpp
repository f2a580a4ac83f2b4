/*
 * Asks a separately loaded module for a picture's rating and turns its status code into an
 * optional.
 */
#include "store/xmp_rating.h"

#include "store/resources.h"

#include <QFile>
#include <QFileInfo>

std::optional<int> xmpRating(const QString& path)
{
    using ReadRating = int (*)(const char* path, int* rating);
    // Looked up once per run; a failed lookup is kept too, so later calls return none.
    static const auto read = reinterpret_cast<ReadRating>(
        moduleFunction(QStringLiteral("strandel-xmp.so"), "strandel_xmp_rating"));
    if (!read || !QFileInfo::exists(path)) return std::nullopt;
    int rating = 0;
    if (read(QFile::encodeName(path).constData(), &rating) != 1) return std::nullopt;
    return rating;
}
