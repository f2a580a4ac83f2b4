#include "store/image_import.h"

#include "store/library.h"
#include "store/logging.h"
#include "store/resources.h"

#include <QColorSpace>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <array>
#include <cstring>
#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>
#include <mutex>

namespace {

struct SampleRow
{
    int number;
    const char* caption;
};

// The demonstration string's photos, in the order they hang.
constexpr std::array<SampleRow, 7> sampleTable{{{3, "Pepper"},
                                                {2, "Road trip"},
                                                {6, "By Lumi, age 6"},
                                                {4, "Chai o'clock"},
                                                {7, "Sunday ride"},
                                                {5, "Up north"},
                                                {8, "Night market"}}};

void configureImageLimits()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(imageAllocationLimitMB); });
}

// The size that fits `max` on the longer side, truncated like `scaled`, never below one pixel.
QSize fitted(QSize size, int max)
{
    const double s = double(max) / std::max(size.width(), size.height());
    if (s >= 1) return size;
    return {std::max(1, static_cast<int>(s * size.width())),
            std::max(1, static_cast<int>(s * size.height()))};
}

// Qt paints without colour management, so everything is brought into sRGB once, here.
QImage inSRgb(QImage image)
{
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

std::optional<QString> exifDateTimeOriginal(const QString& path)
{
    ExifLoader* loader = exif_loader_new();
    if (!loader) return std::nullopt;
    exif_loader_write_file(loader, QFile::encodeName(path).constData());
    const unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_loader_get_buf(loader, &bytes, &size);
    std::optional<QString> text;
    if (bytes && size > 0) {
        if (ExifData* data = exif_data_new()) {
            // Only reading: the library's repair of missing mandatory tags would be wasted work.
            exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
            exif_data_load_data(data, bytes, size);
            const ExifEntry* entry =
                exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
            if (entry && entry->format == EXIF_FORMAT_ASCII && entry->data && entry->size > 0) {
                const char* chars = reinterpret_cast<const char*>(entry->data);
                text = QString::fromLatin1(chars, static_cast<qsizetype>(strnlen(chars, entry->size)));
            }
            exif_data_unref(data);
        }
    }
    exif_loader_unref(loader);
    return text;
}

// The eight bytes every PNG file begins with.
constexpr QByteArrayView pngSignature("\x89PNG\r\n\x1a\n", 8);

// The PNG decoder makes (and clears) room for each chunk at the length the chunk claims before it
// reads a byte of it, so a file of a few hundred bytes claiming a 1 GB text chunk would take 1 GB
// of memory for a moment. The chunks are walked here first: the first that claims more bytes
// than the file still holds is named, and the file is refused. Not a PNG, or fine: nothing.
std::optional<QString> pngChunkPastTheEnd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    if (size < pngSignature.size() || file.read(pngSignature.size()) != pngSignature) return std::nullopt;
    const uchar* bytes = file.map(0, size);
    if (!bytes) return std::nullopt;
    qint64 at = pngSignature.size();
    while (size - at >= 8) {
        const quint32 length = quint32(bytes[at]) << 24 | quint32(bytes[at + 1]) << 16 |
                               quint32(bytes[at + 2]) << 8 | quint32(bytes[at + 3]);
        const QByteArray type(reinterpret_cast<const char*>(bytes + at + 4), 4);
        if (qint64(length) > size - at - 12)
            return QStringLiteral("its \"%1\" chunk claims %2 bytes, more than the file holds")
                .arg(QString::fromLatin1(type.toPercentEncoding()))
                .arg(length);
        if (type == "IEND") break;
        at += 12 + qint64(length);
    }
    return std::nullopt;
}

// A file that reads nothing more once the flag is set: the decoder then fails as it would on a
// truncated file, wherever it is in the picture.
class CancellableFile : public QFile
{
public:
    CancellableFile(const QString& path, const std::atomic_bool* cancelled)
        : QFile(path), cancelled_(cancelled)
    {
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (cancelled_ && cancelled_->load(std::memory_order_relaxed)) {
            setErrorString(QStringLiteral("cancelled"));
            return -1;
        }
        return QFile::readData(data, maxSize);
    }

private:
    const std::atomic_bool* cancelled_;
};

std::optional<QImage> load(const QString& path, int max, const std::atomic_bool* cancelled)
{
    configureImageLimits();
    if (max < 1) return std::nullopt;
    auto refuse = [&path](const QString& reason) -> std::optional<QImage> {
        qCWarning(lcStore, "Refused image %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
        return std::nullopt;
    };
    const QFileInfo file(path);
    if (!file.exists()) return refuse(QStringLiteral("no such file"));
    if (!file.isFile()) return refuse(QStringLiteral("not a file"));
    if (!file.isReadable()) return refuse(QStringLiteral("not readable"));
    if (const std::optional<QString> damage = pngChunkPastTheEnd(path)) return refuse(*damage);
    CancellableFile device(path, cancelled);
    if (!device.open(QIODevice::ReadOnly)) return refuse(device.errorString());
    QImageReader reader(&device);
    // A signature we know names the decoder, and only that one is loaded; any other file is
    // offered to every decoder (which loads them all), as a last resort. Either way the content
    // decides, not the name: a file called .jpg holding a PNG loads as the PNG it is.
    if (const QByteArray format = sniffedFormat(device.peek(12)); !format.isEmpty()) {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    } else {
        reader.setDecideFormatFromContent(true);
    }
    reader.setAutoTransform(true);
    // The scaled size is asked for before reading so that JPEG decodes at a reduced DCT scale;
    // it is given in the stored orientation, which the reader turns upright afterwards.
    const QSize stored = reader.size();
    const bool sized = stored.isValid() && !stored.isEmpty();
    if (sized) {
        if (qint64(stored.width()) * stored.height() > maxImagePixels)
            return refuse(QStringLiteral("%1 x %2 pixels, more than the %3 megapixels allowed")
                              .arg(stored.width())
                              .arg(stored.height())
                              .arg(maxImagePixels / 1'000'000));
        reader.setScaledSize(fitted(stored, max));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        // Some files are decoded whole before they are reduced (counted at 4 bytes a pixel); the
        // decoder then gives up without saying that the limit was the reason.
        if (sized && qint64(stored.width()) * stored.height() * 4 >
                         qint64(QImageReader::allocationLimit()) * 1024 * 1024)
            return refuse(QStringLiteral("%1 (decoded whole, %2 x %3 pixels need more than the %4 MB "
                                         "a decoder may use)")
                              .arg(reader.errorString())
                              .arg(stored.width())
                              .arg(stored.height())
                              .arg(QImageReader::allocationLimit()));
        return refuse(reader.errorString());
    }
    // Formats that report no size up front come back whole; bring them down here.
    return inSRgb(scaled(image, max));
}

} // namespace

std::optional<QImage> loadImage(const QString& path, int max)
{
    return load(path, max, nullptr);
}

std::optional<QImage> loadImage(const QString& path, int max, const std::atomic_bool& cancelled)
{
    return load(path, max, &cancelled);
}

QByteArray sniffedFormat(const QByteArray& head)
{
    // Bytes a format's files begin with, and for some a second run further on.
    struct Mark
    {
        qsizetype at;
        QByteArrayView bytes;
    };
    struct Signature
    {
        Mark first;
        Mark then;
        const char* format;
    };
    static constexpr Signature signatures[] = {
        {{0, "\xff\xd8\xff"}, {}, "jpeg"},
        {{0, pngSignature}, {}, "png"},
        {{0, "GIF87a"}, {}, "gif"},
        {{0, "GIF89a"}, {}, "gif"},
        {{0, "BM"}, {}, "bmp"},
        {{0, QByteArrayView("II*\0", 4)}, {}, "tiff"},
        {{0, QByteArrayView("MM\0*", 4)}, {}, "tiff"},
        {{0, "RIFF"}, {8, "WEBP"}, "webp"},
        // An ISO media file whose major brand is a HEIF image's.
        {{4, "ftypheic"}, {}, "heic"},
        {{4, "ftypheix"}, {}, "heic"},
        {{4, "ftypmif1"}, {}, "heic"},
        {{4, "ftypmsf1"}, {}, "heic"},
    };
    const QByteArrayView bytes(head);
    const auto holds = [&bytes](const Mark& m) {
        return bytes.size() >= m.at + m.bytes.size() && bytes.sliced(m.at, m.bytes.size()) == m.bytes;
    };
    for (const Signature& s : signatures)
        if (holds(s.first) && holds(s.then)) return s.format;
    return {};
}

QList<QByteArray> photoFormats()
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QList<QByteArray> out;
    for (const PhotoFormat& f : photoFormatTable)
        if (readable.contains(QByteArray(f.format))) out.append(QByteArray(f.format));
    return out;
}

QStringList photoFilePatterns()
{
    const QList<QByteArray> formats = photoFormats();
    QStringList out;
    for (const PhotoFormat& f : photoFormatTable)
        if (formats.contains(QByteArray(f.format))) out += QString::fromLatin1(f.patterns).split(u' ');
    return out;
}

std::optional<ReferenceSeconds> photoDate(const QString& path, FileTimes times)
{
    if (const std::optional<QString> text = exifDateTimeOriginal(path)) {
        // A numeric pattern parsed by QDateTime is locale-independent; the result is local time.
        const QDateTime taken = QDateTime::fromString(text->trimmed(), u"yyyy:MM:dd HH:mm:ss");
        if (taken.isValid()) return toReferenceSeconds(taken);
    }
    if (times == FileTimes::ignore) return std::nullopt;
    // Some file systems answer zero instead of "unknown" for the birth time.
    const QDateTime born = QFileInfo(path).birthTime();
    if (born.isValid() && born.toMSecsSinceEpoch() != 0) return toReferenceSeconds(born);
    return std::nullopt;
}

QImage scaled(const QImage& image, int max)
{
    if (image.isNull()) return image;
    const double s = double(max) / std::max(image.width(), image.height());
    if (s >= 1) return image;
    // A side that truncates to nothing keeps one pixel: a strip a thousand times longer than it
    // is wide is still brought down to `max`.
    const int width = std::max(1, static_cast<int>(s * image.width()));
    const int height = std::max(1, static_cast<int>(s * image.height()));
    QImage out = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return image;
    return inSRgb(std::move(out));
}

std::optional<QImage> grayscale(const QImage& image)
{
    if (image.isNull()) return std::nullopt;
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull()) return std::nullopt;
    flat.fill(Qt::black);
    {
        QPainter painter(&flat);
        painter.drawImage(flat.rect(), image, image.rect());
    }
    QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    return grey;
}

std::optional<QString> saveJPEG(const QImage& image)
{
    if (image.isNull()) return std::nullopt;
    const QString name =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg");
    QSaveFile out(Library::store() + u'/' + name);
    auto failed = [&out](const QString& reason) -> std::optional<QString> {
        qCWarning(lcStore, "Could not save %s: %s", qUtf8Printable(out.fileName()), qUtf8Printable(reason));
        return std::nullopt;
    };
    const QImage reduced = inSRgb(scaled(image, importSize));
    // A fresh opaque image carries none of the source's text keys or colour profile, so the
    // writer has no metadata to put in the file.
    QImage pixels(reduced.size(), QImage::Format_RGB32);
    if (pixels.isNull()) return failed(QStringLiteral("no memory for the picture"));
    pixels.fill(Qt::black);
    {
        QPainter painter(&pixels);
        painter.drawImage(pixels.rect(), reduced, reduced.rect());
    }
    if (!out.open(QIODevice::WriteOnly)) return failed(out.errorString());
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(88);
    if (!writer.write(pixels)) {
        const QString reason = writer.errorString();
        out.cancelWriting();
        return failed(reason);
    }
    // Checked before the commit: a full disk can fail the flush and still let commit() succeed.
    if (!out.flush()) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return failed(reason);
    }
    if (!out.commit()) return failed(out.errorString());
    qCDebug(lcStore, "Stored a %d x %d picture as %s", pixels.width(), pixels.height(),
            qUtf8Printable(out.fileName()));
    return name;
}

std::vector<SamplePhoto> samplePhotos()
{
    const QString resources = resourceFolder();
    if (resources.isEmpty()) return {};
    const QString folder = resources + QStringLiteral("/Samples");
    if (!QFileInfo(folder).isDir()) return {};
    std::vector<SamplePhoto> found;
    for (const SampleRow& row : sampleTable) {
        const QString path = folder + QStringLiteral("/sample-%1.jpg").arg(row.number);
        if (QFileInfo(path).isFile()) found.push_back({path, QString::fromUtf8(row.caption)});
    }
    return found;
}
