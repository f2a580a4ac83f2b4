#pragma once

#include "store/image_import.h"
#include "store/photo_record.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

/// A picture of one colour saved into the library as the import saves one; its file name, or
/// nothing when it could not be saved.
inline QString storedPicture(QColor color, QSize size = QSize(400, 300))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    return saveJPEG(img).value_or(QString());
}

/// A record of the picture `file` hung at the string's point `at`.
inline PhotoRecord recordFor(const QString& file, int at)
{
    PhotoRecord r;
    r.file = file;
    r.at = at;
    return r;
}
