// The photo formats besides JPEG and PNG: each loads through Qt's image plugins reduced, upright
// and in sRGB, and meets the same guards (a header claiming an absurd size is refused).
#include "store/image_import.h"
#include "support/file_bytes.h"
#include "support/test_images.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSet>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

void put16(QByteArray& out, int v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, int(v & 0xffff));
    put16(out, int(v >> 16));
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << writer.errorString().toStdString();
    return bytes;
}

/// A GIF of `frames` (each one colour of a four-colour palette: 0 red, 1 blue, 2 green, 3
/// white), `width` x `height` on a screen of the same size. Qt only reads GIF, so it is written
/// here: the LZW stream sends a clear code before every second pixel, which keeps the codes at
/// three bits without compressing anything. `sent` cuts each frame's data short after that many
/// pixels (a header that claims more than it carries).
QByteArray gif(int width, int height, const std::vector<int>& frames, int sent = -1)
{
    QByteArray out = "GIF89a";
    put16(out, width);
    put16(out, height);
    out += char(0xf1); // global colour table of 4 entries
    out += char(0);
    out += char(0);
    out += QByteArray("\xff\x00\x00\x00\x00\xff\x00\xff\x00\xff\xff\xff", 12);
    for (int colour : frames) {
        out += QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8); // 0.1 s a frame
        out += char(0x2c);
        put16(out, 0);
        put16(out, 0);
        put16(out, width);
        put16(out, height);
        out += char(0);
        out += char(2); // LZW minimum code size
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        auto code = [&](int c) {
            bits |= quint32(c) << count;
            count += 3;
            while (count >= 8) {
                data += char(bits & 0xff);
                bits >>= 8;
                count -= 8;
            }
        };
        const int pixels = sent < 0 ? width * height : sent;
        for (int i = 0; i < pixels; ++i) {
            if (i % 2 == 0) code(4); // clear
            code(colour);
        }
        code(5); // end of information
        if (count > 0) data += char(bits & 0xff);
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            out += char(block.size());
            out += block;
        }
        out += char(0);
    }
    out += char(0x3b);
    return out;
}

/// A 24-bit BMP header that claims `width` x `height`, followed by a scrap of pixels.
QByteArray bmpClaiming(int width, int height)
{
    QByteArray out = "BM";
    put32(out, 54 + 1024);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, quint32(width));
    put32(out, quint32(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, 0);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    return out + QByteArray(1024, '\0');
}

/// A real TIFF from Qt's writer with its ImageWidth and ImageLength tags set to `width` x
/// `height` (little-endian TIFF, tags 256 and 257 of the first directory).
QByteArray tiffClaiming(int width, int height)
{
    QByteArray tiff = encoded(halves(64, 48), "tiff");
    auto u16 = [&](qsizetype at) { return int(quint8(tiff[at])) | int(quint8(tiff[at + 1])) << 8; };
    EXPECT_TRUE(tiff.startsWith("II"));
    const qsizetype ifd = u16(4) | qsizetype(u16(6)) << 16;
    for (int i = 0; i < u16(ifd); ++i) {
        const qsizetype entry = ifd + 2 + 12 * i;
        const int tag = u16(entry), type = u16(entry + 2);
        if (tag != 256 && tag != 257) continue;
        const int value = tag == 256 ? width : height;
        tiff[entry + 8] = char(value & 0xff);
        tiff[entry + 9] = char((value >> 8) & 0xff);
        if (type == 4) tiff[entry + 10] = tiff[entry + 11] = 0;
    }
    return tiff;
}

/// A WebP whose extended header (VP8X) claims the largest canvas the format allows,
/// 16384 x 16384 (268 megapixels), over a real small picture.
QByteArray webpClaimingTheLargestCanvas()
{
    const QByteArray small = encoded(halves(64, 48), "webp");
    QByteArray vp8x = "VP8X";
    put32(vp8x, 10);
    vp8x += QByteArray(4, '\0');
    for (int side : {16384, 16384}) {
        const int v = side - 1;
        vp8x += char(v & 0xff);
        vp8x += char((v >> 8) & 0xff);
        vp8x += char((v >> 16) & 0xff);
    }
    QByteArray out = "RIFF";
    const QByteArray body = "WEBP" + vp8x + small.mid(12);
    put32(out, quint32(body.size()));
    return out + body;
}

class ImageFormatsTest : public ::testing::Test
{
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = tmp.path() + u'/' + name;
        writeAll(path, bytes);
        return path;
    }

    QTemporaryDir tmp;
};

TEST_F(ImageFormatsTest, EachPhotoFormatLoadsReducedWhateverItsFileIsCalled)
{
    struct Case
    {
        const char* format;
        QByteArray bytes;
    } cases[] = {
        {"webp", encoded(halves(2400, 1800), "webp")},
        {"tiff", encoded(halves(2400, 1800), "tiff")},
        {"bmp", encoded(halves(2400, 1800), "bmp")},
        {"gif", gif(2400, 1800, {0})}, // one colour: GIF is written by hand here
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QImageReader::supportedImageFormats().contains(c.format)) << c.format;
        // The name says nothing: the reader goes by the content.
        const QString path = write(QStringLiteral("photo-%1.jpg").arg(c.format), c.bytes);
        const std::optional<QImage> image = loadImage(path, 1600);
        ASSERT_TRUE(image) << c.format;
        EXPECT_EQ(image->size(), QSize(1600, 1200)) << c.format;
        EXPECT_TRUE(isRed(image->pixel(image->width() / 4, image->height() / 2))) << c.format;
        if (QByteArray(c.format) != "gif") {
            EXPECT_TRUE(isBlue(image->pixel(image->width() * 3 / 4, image->height() / 2))) << c.format;
        }
        // Stored like any photo.
        EXPECT_TRUE(photoFormats().contains(QByteArray(c.format))) << c.format;
    }
}

TEST(ImageSignatures, APictureIsKnownByItsFirstBytes)
{
    const QImage small = halves(24, 16);
    struct Case
    {
        const char* what;
        QByteArray head;
        const char* format; ///< empty: none of the photo formats
    } cases[] = {
        {"jpeg", encoded(small, "jpeg"), "jpeg"},
        {"png", encoded(small, "png"), "png"},
        {"webp", encoded(small, "webp"), "webp"},
        {"tiff", encoded(small, "tiff"), "tiff"},
        {"bmp", encoded(small, "bmp"), "bmp"},
        {"gif", gif(4, 4, {0}), "gif"},
        {"big-endian tiff", QByteArray("MM\0*\0\0\0\x08", 8), "tiff"},
        {"heic",
         QByteArray("\0\0\0\x18"
                    "ftypheic"
                    "\0\0\0\0",
                    16),
         "heic"},
        {"heif",
         QByteArray("\0\0\0\x18"
                    "ftypmif1"
                    "\0\0\0\0",
                    16),
         "heic"},
        // Near misses.
        {"a video",
         QByteArray("\0\0\0\x18"
                    "ftypisom"
                    "\0\0\0\0",
                    16),
         ""},
        {"a sound",
         QByteArray("RIFF\x24\0\0\0"
                    "WAVEfmt ",
                    16),
         ""},
        {"no RIFF header",
         QByteArray("RIFX\x24\0\0\0"
                    "WEBPVP8 ",
                    16),
         ""},
        {"GIF88a", "GIF88a", ""},
        {"a JPEG cut short", "\xff\xd8", ""},
        {"a text", "Hello, world", ""},
        {"nothing", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sniffedFormat(c.head.left(12)), QByteArray(c.format)) << c.what;
}

TEST(ImageSignatures, AJpegLoadsWithoutTheOtherDecoders)
{
    // Which decoders a process has loaded is only seen in a fresh one, and Qt's image writer
    // loads every decoder: the JPEG (16 x 8, red) is given as its bytes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray jpeg = QByteArray::fromHex(
        "ffd8ffe000104a46494600010100000100010000ffdb004300080606070605080707070909080a0c140d0c0b0b0c1912"
        "130f141d1a1f1e1d1a1c1c20242e2720222c231c1c2837292c30313434341f27393d38323c2e333432ffdb0043010909"
        "090c0b0c180d0d1832211c21323232323232323232323232323232323232323232323232323232323232323232323232"
        "3232323232323232323232323232ffc00011080008001003011100021101031101ffc400150001010000000000000000"
        "0000000000000006ffc40014100100000000000000000000000000000000ffc400160101010100000000000000000000"
        "000000000607ffc40014110100000000000000000000000000000000ffda000c03010002110311003f008b4cb7101fff"
        "d9");
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = tmp.path() + QStringLiteral("/photo.png"); // the name says nothing
    writeAll(path, jpeg);
    const auto decoders = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        QSet<QByteArray> found;
        if (maps.open(QIODevice::ReadOnly))
            for (const QByteArray& line : maps.readAll().split('\n'))
                if (line.contains("/imageformats/")) found.insert(line.mid(line.lastIndexOf('/') + 1));
        return found;
    };
    EXPECT_EXIT(
        {
            const QSet<QByteArray> before = decoders();
            const std::optional<QImage> image = loadImage(path, 1600);
            const QSet<QByteArray> added = decoders() - before;
            const bool red = image && image->size() == QSize(16, 8) && isRed(image->pixel(8, 4));
            std::exit(red && added == QSet<QByteArray>{"libqjpeg.so"} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ImageFormatsTest, AnAnimatedGifHangsItsFirstFrame)
{
    const std::optional<QImage> image = loadImage(write("moving.gif", gif(60, 40, {1, 0, 2})), 1600);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(60, 40));
    EXPECT_TRUE(isBlue(image->pixel(30, 20)));
}

TEST_F(ImageFormatsTest, HeadersClaimingAbsurdSizesAreRefusedInEveryFormat)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QSize claimed;
    } cases[] = {
        {"huge.bmp", bmpClaiming(16384, 16000), {16384, 16000}},
        {"huge.gif", gif(16384, 16000, {0}, 16), {16384, 16000}},
        {"huge.tiff", tiffClaiming(30000, 30000), {30000, 30000}},
        {"huge.webp", webpClaimingTheLargestCanvas(), {16384, 16384}},
    };
    for (const Case& c : cases) {
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        // The fixture says what it should: the reader sees the claimed size.
        EXPECT_EQ(QImageReader(path).size(), c.claimed) << c.name;
        EXPECT_FALSE(loadImage(path, 1600)) << c.name;
    }
}

} // namespace
