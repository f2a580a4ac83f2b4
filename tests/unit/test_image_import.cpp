#include "store/image_import.h"
#include "store/library.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/test_images.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- fixtures built in the test: JPEG with an Exif block, PNG chunks -------------------------

void put16(QByteArray& out, int v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
void put32(QByteArray& out, quint32 v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += char((v >> shift) & 0xff);
}
void put32BigEndian(QByteArray& out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xff);
}

// A little-endian TIFF block as cameras write it: IFD0 with the orientation and a pointer to the
// Exif IFD, which holds DateTimeOriginal.
QByteArray exifBlock(std::optional<int> orientation, std::optional<QByteArray> dateTimeOriginal)
{
    const int ifd0Entries = (orientation ? 1 : 0) + (dateTimeOriginal ? 1 : 0);
    const quint32 exifIfd = 8 + 2 + 12 * quint32(ifd0Entries) + 4;
    const quint32 dateData = exifIfd + 2 + 12 + 4;

    QByteArray tiff = "II";
    put16(tiff, 42);
    put32(tiff, 8);
    put16(tiff, ifd0Entries);
    if (orientation) {
        put16(tiff, 0x0112); // Orientation, SHORT
        put16(tiff, 3);
        put32(tiff, 1);
        put16(tiff, *orientation);
        put16(tiff, 0);
    }
    if (dateTimeOriginal) {
        put16(tiff, 0x8769); // Exif IFD pointer, LONG
        put16(tiff, 4);
        put32(tiff, 1);
        put32(tiff, exifIfd);
    }
    put32(tiff, 0);
    if (dateTimeOriginal) {
        const QByteArray text = *dateTimeOriginal + '\0';
        put16(tiff, 1);
        put16(tiff, 0x9003); // DateTimeOriginal, ASCII
        put16(tiff, 2);
        put32(tiff, quint32(text.size()));
        put32(tiff, dateData);
        put32(tiff, 0);
        tiff += text;
    }
    return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray jpegBytes(const QImage& image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// The JPEG with an APP1 Exif segment placed after its JFIF header.
QByteArray withExif(const QByteArray& jpeg, const QByteArray& exif)
{
    int at = 2;
    if (quint8(jpeg[2]) == 0xFF && quint8(jpeg[3]) == 0xE0) at = 4 + (quint8(jpeg[4]) << 8 | quint8(jpeg[5]));
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(exif.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xff);
    return jpeg.left(at) + segment + exif + jpeg.mid(at);
}

quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data) {
        c ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    put32BigEndian(chunk, quint32(data.size()));
    const QByteArray body = QByteArray(type) + data;
    chunk += body;
    put32BigEndian(chunk, crc32(body));
    return chunk;
}

QByteArray pngHeader(int width, int height, int bitDepth, int colourType)
{
    QByteArray ihdr;
    put32BigEndian(ihdr, quint32(width));
    put32BigEndian(ihdr, quint32(height));
    ihdr += char(bitDepth);
    ihdr += char(colourType);
    ihdr += QByteArray(3, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
}

// A complete black-and-white PNG: tiny on disk whatever its size, and Qt still counts a full
// decode of it at 32 bits per pixel against the allocation limit.
QByteArray monoPng(int width, int height)
{
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    return pngHeader(width, height, 1, 0) + pngChunk("IDAT", qCompress(rows, 9).mid(4)) +
           pngChunk("IEND", {});
}

// A complete 8-bit RGB PNG of the given size whose pixels are all black, compressed by hand
// (one fixed-Huffman deflate block of 258-byte repeats), so that even hundreds of megapixels
// take only a few megabytes to write. Qt decodes such a PNG row by row straight to a scaled
// size, so the allocation limit never sees it.
QByteArray blackRgbPng(int width, int height)
{
    const qint64 total = qint64(height) * (1 + qint64(width) * 3); // filter byte + pixels, all zero
    QByteArray stream("\x78\x01", 2);
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 value, int n) { // LSB first, as deflate packs its fields
        bits |= value << count;
        count += n;
        while (count >= 8) {
            stream += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    const auto code = [&](quint32 value, int n) { // Huffman codes go most significant bit first
        quint32 reversed = 0;
        for (int i = 0; i < n; ++i)
            reversed |= ((value >> i) & 1u) << (n - 1 - i);
        put(reversed, n);
    };
    put(1, 1);     // final block
    put(1, 2);     // fixed Huffman codes
    code(0x30, 8); // literal 0
    qint64 left = total - 1;
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258 (symbol 285)
        code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    put(0, 7);  // pad to a byte
    const quint32 adler = (quint32(total % 65521) << 16) | 1u;
    put32BigEndian(stream, adler);
    return pngHeader(width, height, 8, 2) + pngChunk("IDAT", stream) + pngChunk("IEND", {});
}

// The markers of a JPEG's header segments, up to the start of the scan.
QList<int> jpegMarkers(const QByteArray& jpeg)
{
    QList<int> markers;
    qsizetype i = 2;
    while (i + 4 <= jpeg.size() && quint8(jpeg[i]) == 0xFF) {
        const int marker = quint8(jpeg[i + 1]);
        markers << marker;
        if (marker == 0xDA) break;
        i += 2 + (quint8(jpeg[i + 2]) << 8 | quint8(jpeg[i + 3]));
    }
    return markers;
}

// The first 8-bit quantisation table of a JPEG, in file order.
QList<int> firstQuantTable(const QByteArray& jpeg)
{
    qsizetype i = 2;
    while (i + 4 <= jpeg.size() && quint8(jpeg[i]) == 0xFF) {
        const int marker = quint8(jpeg[i + 1]);
        const int length = quint8(jpeg[i + 2]) << 8 | quint8(jpeg[i + 3]);
        if (marker == 0xDB) {
            QList<int> table;
            for (int k = 0; k < 64; ++k)
                table << quint8(jpeg[i + 5 + k]);
            return table;
        }
        i += 2 + length;
    }
    return {};
}

class ImageImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        Library::setStoreForTesting(tmp.path() + QStringLiteral("/Strandel"));
    }
    void TearDown() override { Library::setStoreForTesting(QString()); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = tmp.path() + u'/' + name;
        writeAll(path, bytes);
        return path;
    }

    QTemporaryDir tmp;
};

// ---- loadImage --------------------------------------------------------------------------------

TEST_F(ImageImportTest, LoadsNoLargerThanTheLimitAndNeverEnlarges)
{
    struct Case
    {
        QSize stored;
        int max;
        QSize expected;
    };
    for (const Case& c : {Case{{4000, 3000}, 1600, {1600, 1200}}, Case{{800, 600}, 1600, {800, 600}},
                          Case{{3000, 4000}, 420, {315, 420}}, Case{{3001, 2000}, 1600, {1600, 1066}},
                          Case{{1600, 900}, 1600, {1600, 900}}}) {
        const QString path =
            write(QStringLiteral("photo.jpg"), jpegBytes(halves(c.stored.width(), c.stored.height())));
        const std::optional<QImage> image = loadImage(path, c.max);
        ASSERT_TRUE(image) << c.stored.width();
        EXPECT_EQ(image->size(), c.expected) << c.stored.width() << "x" << c.stored.height();
        EXPECT_TRUE(isRed(image->pixel(image->width() / 4, image->height() / 2)));
        EXPECT_TRUE(isBlue(image->pixel(image->width() * 3 / 4, image->height() / 2)));
    }
}

TEST_F(ImageImportTest, ACancelledReadGivesNothingAndAClearOneStillLoads)
{
    const QString path = write(QStringLiteral("photo.jpg"), jpegBytes(halves(800, 600)));
    std::atomic_bool cancelled{true};
    EXPECT_FALSE(loadImage(path, 1600, cancelled));
    cancelled = false;
    const std::optional<QImage> image = loadImage(path, 1600, cancelled);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(800, 600));
}

// Restores the process-wide decoder limit whatever happens in between.
struct AllocationLimit
{
    explicit AllocationLimit(int mb) : saved(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(mb);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(saved); }
    int saved;
};

TEST_F(ImageImportTest, LargeJpegIsNeverDecodedAtFullSize)
{
    const QString path = write(QStringLiteral("big.jpg"), jpegBytes(halves(4000, 3000)));
    ASSERT_TRUE(loadImage(path, 16)); // the first load sets the program's limit
    EXPECT_EQ(QImageReader::allocationLimit(), imageAllocationLimitMB);
    EXPECT_TRUE(QImageReader(path).supportsOption(QImageIOHandler::ScaledSize));

    // 20 MB can't hold the full 4000 x 3000 picture (48 MB) but holds what a scaled decode needs.
    const AllocationLimit tight(20);
    EXPECT_TRUE(QImageReader(path).read().isNull()); // the limit does bite a full decode
    const std::optional<QImage> image = loadImage(path, 1600);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(1600, 1200));
}

TEST_F(ImageImportTest, FiftyMegapixelPhotosLoadAndAbsurdSizesAreRefused)
{
    // A 50 MP JPEG (greyscale keeps the fixture small to make) scales on decoding.
    QImage grey(8660, 5774, QImage::Format_Grayscale8);
    grey.fill(128);
    const QString jpeg = write(QStringLiteral("50mp.jpg"), jpegBytes(grey, 50));
    const std::optional<QImage> fromJpeg = loadImage(jpeg, 1600);
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(fromJpeg->size(), QSize(1600, 1066));

    // PNG can't decode scaled: a 50 MP one must fit whole under the limit...
    const std::optional<QImage> fromPng =
        loadImage(write(QStringLiteral("50mp.png"), monoPng(8660, 5774)), 1600);
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(fromPng->size(), QSize(1600, 1066));

    // ...while a complete, valid 81 MP one (324 MB decoded) is refused.
    EXPECT_FALSE(loadImage(write(QStringLiteral("81mp.png"), monoPng(9000, 9000)), 1600));

    // Decoded straight to the small size a 300 MP image would be cheap in memory but costs
    // seconds; the pixel cap refuses it from its header. The fixture is sound: the same kind of
    // file at a sane size loads.
    const std::optional<QImage> sane =
        loadImage(write(QStringLiteral("sane.png"), blackRgbPng(3000, 2000)), 1600);
    ASSERT_TRUE(sane);
    EXPECT_EQ(sane->size(), QSize(1600, 1066));
    EXPECT_EQ(qGray(sane->pixel(800, 500)), 0);
    const QString bomb = write(QStringLiteral("bomb.png"), blackRgbPng(20000, 15000));
    ASSERT_EQ(QImageReader(bomb).size(), QSize(20000, 15000));
    EXPECT_FALSE(loadImage(bomb, 1600));

    // A header that claims 30000 x 30000, followed by a scrap of data, is refused at once.
    const QByteArray scrap = qCompress(QByteArray(1000, '\0')).mid(4);
    const QString claim =
        write(QStringLiteral("huge.png"), pngHeader(30000, 30000, 8, 6) + pngChunk("IDAT", scrap));
    ASSERT_EQ(QImageReader(claim).size(), QSize(30000, 30000));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(loadImage(claim, 1600));
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(ImageImportTest, OrientationTagIsAppliedAndTheStoredCopyIsUprightWithoutTags)
{
    // Stored 400 x 200 with red on the left; where red ends up tells the turn.
    enum Red { Left, Right, Top, Bottom };
    struct Case
    {
        int orientation;
        QSize upright;
        Red red;
        int max;
    };
    for (const Case& c :
         {Case{1, {400, 200}, Left, 1600}, Case{3, {400, 200}, Right, 1600}, Case{6, {200, 400}, Top, 1600},
          Case{8, {200, 400}, Bottom, 1600}, Case{6, {50, 100}, Top, 100}}) {
        SCOPED_TRACE(c.orientation);
        const QString path = write(QStringLiteral("turned.jpg"),
                                   withExif(jpegBytes(halves(400, 200)), exifBlock(c.orientation, {})));
        const std::optional<QImage> image = loadImage(path, c.max);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), c.upright);
        const int w = image->width(), h = image->height();
        const QPoint redAt = c.red == Left    ? QPoint(w / 4, h / 2)
                             : c.red == Right ? QPoint(w * 3 / 4, h / 2)
                             : c.red == Top   ? QPoint(w / 2, h / 4)
                                              : QPoint(w / 2, h * 3 / 4);
        const QPoint blueAt(w - 1 - redAt.x(), h - 1 - redAt.y());
        EXPECT_TRUE(isRed(image->pixel(redAt)));
        EXPECT_TRUE(isBlue(image->pixel(blueAt)));

        // The stored copy is upright as pixels and carries no tag that could turn it again.
        const std::optional<QString> name = saveJPEG(*image);
        ASSERT_TRUE(name);
        const QString stored = Library::store() + u'/' + *name;
        QImageReader raw(stored);
        raw.setAutoTransform(false);
        const QImage pixels = raw.read();
        ASSERT_EQ(pixels.size(), c.upright);
        EXPECT_TRUE(isRed(pixels.pixel(redAt)));
        EXPECT_TRUE(isBlue(pixels.pixel(blueAt)));
        QFile file(stored);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(jpegMarkers(file.readAll()).contains(0xE1));
        EXPECT_EQ(QImageReader(stored).transformation(), QImageIOHandler::TransformationNone);
    }
}

TEST_F(ImageImportTest, BadInputGivesNothingAndNeverCrashes)
{
    const QByteArray good = jpegBytes(halves(640, 480));
    struct Case
    {
        const char* what;
        QString path;
    };
    const QString folder = tmp.path() + QStringLiteral("/folder.jpg");
    ASSERT_TRUE(QDir().mkdir(folder));
    const std::vector<Case> cases = {
        {"empty file", write(QStringLiteral("empty.jpg"), {})},
        {"headers only", write(QStringLiteral("cut.jpg"), good.left(200))},
        {"text named .jpg", write(QStringLiteral("text.jpg"), "this is not a picture")},
        {"random bytes", write(QStringLiteral("noise.png"), QByteArray(4096, '\x5a'))},
        {"a directory", folder},
        {"nothing there", tmp.path() + QStringLiteral("/missing.jpg")},
        {"png without data",
         write(QStringLiteral("nodata.png"), pngHeader(64, 64, 8, 2) + pngChunk("IEND", {}))},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(loadImage(c.path, 1600)) << c.what;
        EXPECT_FALSE(loadImage(c.path, 420)) << c.what;
        photoDate(c.path); // must simply not crash
    }
    EXPECT_FALSE(photoDate(tmp.path() + QStringLiteral("/missing.jpg")));

    // A file cut in the middle of the picture: the decoder may fill in the rest, but whatever
    // comes back stays within the limit.
    const std::optional<QImage> half =
        loadImage(write(QStringLiteral("half.jpg"), good.left(good.size() / 2)), 100);
    if (half) {
        EXPECT_LE(std::max(half->width(), half->height()), 100);
    }
}

// The most memory this process has held at once so far, in megabytes.
double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

TEST_F(ImageImportTest, ChunksLongerThanTheFileAreRefusedBeforeTheDecoderMakesRoomForThem)
{
    // A sound picture with a text chunk after its pixels, where the decoder reads it last. The
    // PNG decoder makes (and clears) room for a chunk's claimed length before reading it, so a
    // 300-byte file claiming a 1.1 GB chunk would take 1.1 GB of memory for a moment.
    const QByteArray sound = monoPng(64, 48);
    const QByteArray pixels = sound.left(sound.size() - 12); // without IEND
    const QByteArray text = pngChunk("tEXt", QByteArrayLiteral("Comment\0a card"));
    QByteArray claim;
    put32BigEndian(claim, 1'179'254'553);
    QByteArray claimBefore = pixels.left(33); // signature and IHDR only
    put32BigEndian(claimBefore, 0x7fff'ffff);
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool loads;
    };
    const Case cases[] = {
        {"text chunk after the pixels", pixels + text + pngChunk("IEND", {}), true},
        {"1.1 GB text chunk after the pixels", pixels + claim + "tEXtComment\0scrap", false},
        {"2 GB unknown chunk before the pixels", claimBefore + "prVt" + sound.mid(33), false},
        {"chunk cut short", pixels + text.left(text.size() - 3), false},
    };
    for (const Case& c : cases) {
        const double before = peakResidentMB();
        const std::optional<QImage> image = loadImage(write(QStringLiteral("chunks.png"), c.bytes), 1600);
        EXPECT_EQ(image.has_value(), c.loads) << c.what;
        if (image) {
            EXPECT_EQ(image->size(), QSize(64, 48)) << c.what;
        }
        EXPECT_LT(peakResidentMB() - before, 256) << c.what;
    }
}

TEST_F(ImageImportTest, EachRefusedImageLeavesOneWarningNamingTheFileAndWhy)
{
    const QString folder = tmp.path() + QStringLiteral("/folder.jpg");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QByteArray scrap = qCompress(QByteArray(1000, '\0')).mid(4);
    struct Case
    {
        const char* what;
        QString path;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"nothing there", tmp.path() + QStringLiteral("/missing.jpg"), "no such file"},
        {"a directory", folder, "not a file"},
        {"text named .jpg", write(QStringLiteral("text.jpg"), "this is not a picture"),
         "Unsupported image format"},
        {"over the pixel cap",
         write(QStringLiteral("huge.png"), pngHeader(30000, 30000, 8, 6) + pngChunk("IDAT", scrap)),
         "30000 x 30000 pixels, more than the 250 megapixels allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LogCapture log("strandel.store");
        EXPECT_FALSE(loadImage(c.path, 1600));
        ASSERT_EQ(log.warnings.size(), 1) << log.warnings.join(u'\n').toStdString();
        EXPECT_TRUE(log.warnings[0].contains(c.path)) << log.warnings[0].toStdString();
        EXPECT_TRUE(log.warnings[0].contains(QLatin1String(c.why))) << log.warnings[0].toStdString();
    }

    // Over the decoders' memory limit: a 1-bit PNG is decoded whole before it is reduced.
    const QString bits = write(QStringLiteral("bits.png"), monoPng(1000, 1000));
    {
        const LogCapture log("strandel.store");
        ASSERT_TRUE(loadImage(bits, 100)) << "the usual limit holds it";
        EXPECT_TRUE(log.warnings.isEmpty()) << "an image that loads leaves nothing";
    }
    const AllocationLimit tight(1);
    const LogCapture log("strandel.store");
    EXPECT_FALSE(loadImage(bits, 100));
    ASSERT_EQ(log.warnings.size(), 1) << log.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(log.warnings[0].contains(bits));
    EXPECT_TRUE(log.warnings[0].contains(QLatin1String("1000 x 1000 pixels need more than the 1 MB")))
        << log.warnings[0].toStdString();
}

TEST_F(ImageImportTest, UnreadableFileGivesNothing)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
    const QString path = write(QStringLiteral("locked.jpg"), jpegBytes(halves(64, 64)));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    EXPECT_FALSE(loadImage(path, 1600));
}

// ---- photoDate --------------------------------------------------------------------------------

// Switches the process's time zone for one scope.
struct TimeZone
{
    explicit TimeZone(const char* zone) : tz("TZ", QByteArray(zone)) { ::tzset(); }
    ~TimeZone()
    {
        tz.restore();
        ::tzset();
    }
    ScopedEnv tz;
};

ReferenceSeconds utc(int year, int month, int day, int hour, int minute)
{
    return toReferenceSeconds(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC));
}

TEST_F(ImageImportTest, ExifDateIsReadInTheUsersTimeZone)
{
    const QString path =
        write(QStringLiteral("dated.jpg"),
              withExif(jpegBytes(halves(64, 64)), exifBlock(1, QByteArray("2019:07:04 18:30:00"))));
    struct Case
    {
        const char* zone;
        ReferenceSeconds expected;
    };
    for (const Case& c :
         {Case{"UTC", utc(2019, 7, 4, 18, 30)}, Case{"Asia/Kathmandu", utc(2019, 7, 4, 12, 45)},
          Case{"America/Los_Angeles", utc(2019, 7, 5, 1, 30)},
          Case{"Pacific/Kiritimati", utc(2019, 7, 4, 4, 30)}}) {
        const TimeZone zone(c.zone);
        EXPECT_EQ(photoDate(path), c.expected) << c.zone;
    }
    // And in whatever zone the tests run in, it is 18:30 on 4 July on the local clock.
    const std::optional<ReferenceSeconds> local = photoDate(path);
    ASSERT_TRUE(local);
    const QDateTime shown = fromReferenceSeconds(*local);
    EXPECT_EQ(shown.date(), QDate(2019, 7, 4));
    EXPECT_EQ(shown.time(), QTime(18, 30));
}

TEST_F(ImageImportTest, WithoutAnExifDateTheFileCreationDateCounts)
{
    const QByteArray plain = jpegBytes(halves(64, 64));
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"no Exif at all", plain},
        {"Exif without the date", withExif(plain, exifBlock(6, {}))},
        {"a date that doesn't parse", withExif(plain, exifBlock(1, QByteArray("0000:00:00 00:00:00")))},
        {"a date in another form", withExif(plain, exifBlock(1, QByteArray("2019-07-04T18:30:00")))},
        {"a PNG", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString path;
        if (c.bytes.isEmpty()) {
            path = tmp.path() + QStringLiteral("/picture.png");
            ASSERT_TRUE(halves(64, 64).save(path, "png"));
        } else {
            path = write(QStringLiteral("picture.jpg"), c.bytes);
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // An old modification time must not be taken for the creation date.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2005, 5, 5), QTime(5, 5), Qt::UTC),
                                     QFileDevice::FileModificationTime));
        file.close();

        const QDateTime born = QFileInfo(path).birthTime();
        const std::optional<ReferenceSeconds> date = photoDate(path);
        if (!born.isValid()) {
            EXPECT_FALSE(date) << "this file system keeps no creation date";
            continue;
        }
        ASSERT_TRUE(date);
        EXPECT_EQ(*date, toReferenceSeconds(born));
        EXPECT_LT(std::abs(*date - toReferenceSeconds(now)), 60.0);
        QFile::remove(path);
    }
}

// ---- scaled, grayscale -----------------------------------------------------------------------

TEST(ImageScaling, FitsTheLongerSideWithTruncatedSizes)
{
    struct Case
    {
        QSize size;
        int max;
        QSize expected;
        bool same;
    };
    for (const Case& c :
         {Case{{3001, 2000}, 1600, {1600, 1066}, false}, Case{{2000, 3001}, 1600, {1066, 1600}, false},
          Case{{4000, 3000}, 420, {420, 315}, false}, Case{{800, 600}, 1600, {800, 600}, true},
          Case{{1600, 1600}, 1600, {1600, 1600}, true},
          // A side that would come out as 0 pixels keeps one: the picture is no larger than asked.
          Case{{5000, 2}, 1600, {1600, 1}, false}, Case{{3, 52000}, 24, {1, 24}, false}}) {
        QImage image = halves(c.size.width(), c.size.height());
        const QImage out = scaled(image, c.max);
        EXPECT_EQ(out.size(), c.expected) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(out.cacheKey() == image.cacheKey(), c.same);
        if (!c.same) {
            EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
            // (A column of one pixel holds both halves at once.)
            if (out.width() > 1) {
                EXPECT_TRUE(isRed(out.pixel(out.width() / 4, out.height() / 2)));
                EXPECT_TRUE(isBlue(out.pixel(out.width() * 3 / 4, out.height() / 2)));
            }
        }
    }
    EXPECT_TRUE(scaled(QImage(), 1600).isNull());
}

TEST(ImageScaling, ColoursFromOtherSpacesEndInSRgb)
{
    QImage wide(400, 400, QImage::Format_RGB32);
    wide.fill(qRgb(0, 200, 0));
    wide.setColorSpace(QColorSpace::DisplayP3);
    const QImage out = scaled(wide, 100);
    EXPECT_EQ(out.colorSpace(), QColorSpace(QColorSpace::SRgb));
    // P3 green lies outside sRGB: its red channel goes negative and clips, its green rises.
    EXPECT_GT(qGreen(out.pixel(50, 50)), 200);
}

TEST(ImageScaling, GrayscaleIsOneChannelOfTheSameSize)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 255, 255, 255));
    image.setPixel(1, 0, qRgba(255, 0, 0, 255));
    image.setPixel(2, 0, qRgba(0, 255, 0, 255));
    image.setPixel(3, 0, qRgba(255, 255, 255, 0));
    const std::optional<QImage> grey = grayscale(image);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->format(), QImage::Format_Grayscale8);
    EXPECT_EQ(grey->size(), image.size());
    const auto level = [&](int x) { return qGray(grey->pixel(x, 0)); };
    EXPECT_EQ(level(0), 255);
    EXPECT_LT(level(1), level(2)); // green reads brighter than red
    EXPECT_EQ(level(3), 0);        // transparent over the black of an empty bitmap
    EXPECT_FALSE(grayscale(QImage()));
}

// ---- saveJPEG --------------------------------------------------------------------------------

TEST_F(ImageImportTest, StoredCopyIsAReducedQuality88JpegWithoutMetadata)
{
    QImage image = halves(2000, 1000);
    image.setText(QStringLiteral("Description"), QStringLiteral("where it was taken"));
    image.setColorSpace(QColorSpace::AdobeRgb);
    const std::optional<QString> name = saveJPEG(image);
    ASSERT_TRUE(name);
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(R"(^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\.jpg$)"))
                    .match(*name)
                    .hasMatch())
        << name->toStdString();
    const QString path = Library::store() + u'/' + *name;
    EXPECT_EQ(QDir(Library::store()).entryList(QDir::Files), QStringList{*name});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QImage back = QImage::fromData(bytes, "jpeg");
    EXPECT_EQ(back.size(), QSize(1600, 800));
    EXPECT_TRUE(back.textKeys().isEmpty());
    EXPECT_FALSE(back.colorSpace().isValid());

    // Only the JFIF header, tables, frame and scan: no Exif, XMP, ICC profile or comment.
    for (const int marker : jpegMarkers(bytes))
        EXPECT_TRUE(marker == 0xE0 || marker == 0xDB || marker == 0xC0 || marker == 0xC4 || marker == 0xDA)
            << std::hex << marker;

    // Quality 88 in the common scale: each entry of the standard luminance table times 0.24.
    const int standardLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    QList<int> expected;
    for (const int q : standardLuminance)
        expected << std::max(1, (q * 24 + 50) / 100);
    QList<int> table = firstQuantTable(bytes);
    std::sort(expected.begin(), expected.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(table, expected);

    // Small pictures are stored at their own size.
    const std::optional<QString> small = saveJPEG(halves(300, 200));
    ASSERT_TRUE(small);
    EXPECT_EQ(QImageReader(Library::store() + u'/' + *small).size(), QSize(300, 200));
    EXPECT_NE(*small, *name);
}

TEST_F(ImageImportTest, AFailedSaveLeavesNothingBehindAndOneWarning)
{
    EXPECT_FALSE(saveJPEG(QImage()));
    EXPECT_TRUE(
        QDir(Library::store()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    const QString store = Library::store();
    ASSERT_TRUE(QDir(store).removeRecursively());
    const LogCapture log("strandel.store");
    EXPECT_FALSE(saveJPEG(halves(64, 64)));
    EXPECT_FALSE(QFileInfo::exists(store));
    ASSERT_EQ(log.warnings.size(), 1) << log.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Could not save %1/[0-9A-F-]{36}\\.jpg: .+")
                                       .arg(QRegularExpression::escape(store)))
                    .match(log.warnings[0])
                    .hasMatch())
        << log.warnings[0].toStdString();
}

// ---- samplePhotos ----------------------------------------------------------------------------

class SamplePhotosTest : public ImageImportTest
{
protected:
    void SetUp() override
    {
        ImageImportTest::SetUp();
        resources = tmp.path() + QStringLiteral("/Resources");
        ASSERT_TRUE(QDir().mkpath(resources));
        resourcesEnv.emplace("STRANDEL_RESOURCES", QFile::encodeName(resources));
    }
    void addSample(int number)
    {
        QFile f(resources + QStringLiteral("/Samples/sample-%1.jpg").arg(number));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    std::optional<ScopedEnv> resourcesEnv;
    QString resources;
};

TEST_F(SamplePhotosTest, OnlyThePresentSamplesInTheirFixedOrder)
{
    EXPECT_TRUE(samplePhotos().empty()); // no Samples folder

    ASSERT_TRUE(QDir().mkpath(resources + QStringLiteral("/Samples")));
    addSample(5);
    addSample(2);
    ASSERT_TRUE(QDir().mkpath(resources + QStringLiteral("/Samples/sample-3.jpg"))); // a folder, not a photo
    const QString samples = resources + QStringLiteral("/Samples/");
    std::vector<SamplePhoto> found = samplePhotos();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].url, samples + QStringLiteral("sample-2.jpg"));
    EXPECT_EQ(found[0].caption, QStringLiteral("Road trip"));
    EXPECT_EQ(found[1].url, samples + QStringLiteral("sample-5.jpg"));
    EXPECT_EQ(found[1].caption, QStringLiteral("Up north"));

    ASSERT_TRUE(QDir(samples + QStringLiteral("sample-3.jpg")).removeRecursively());
    for (const int n : {3, 4, 6, 7, 8})
        addSample(n);
    found = samplePhotos();
    QStringList order;
    for (const SamplePhoto& s : found)
        order << QFileInfo(s.url).fileName() + u'=' + s.caption;
    EXPECT_EQ(order,
              (QStringList{"sample-3.jpg=Pepper", "sample-2.jpg=Road trip", "sample-6.jpg=By Lumi, age 6",
                           "sample-4.jpg=Chai o'clock", "sample-7.jpg=Sunday ride", "sample-5.jpg=Up north",
                           "sample-8.jpg=Night market"}));
    // Each one is a location the records file may keep as it is.
    for (const SamplePhoto& s : found)
        EXPECT_EQ(photoURL(s.url), s.url);
}

} // namespace
