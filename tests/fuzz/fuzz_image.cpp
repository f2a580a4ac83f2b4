// Image import on any file: `loadImage` either refuses it or gives an upright picture no larger
// than asked for, and `photoDate` reads whatever Exif block it holds without harm.

#include "fuzz_support.h"

#include "store/image_import.h"

#include <QFile>

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchFolder() + QStringLiteral("/input");
    writeInput(path, inputBytes(data, size));
    // The size a dropped photo is reduced to, and a small one that makes every decoder reduce.
    for (const int max : {importSize, 24}) {
        const std::optional<QImage> image = loadImage(path, max);
        if (!image) continue;
        require(!image->isNull() && image->width() > 0 && image->height() > 0, "a loaded picture has pixels");
        require(std::max(image->width(), image->height()) <= max, "a loaded picture is no larger than asked");
    }
    (void)photoDate(path);
    return 0;
}
