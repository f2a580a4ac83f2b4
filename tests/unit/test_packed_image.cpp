#include "cards/packed_image.h"
#include "scene/sprites.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A card as the scene turns one: a soft black shadow, an opaque card with a picture, turned a
// few degrees with smooth edges, and a translucent coloured clip over its top edge.
QImage turnedCard()
{
    QImage img(150, 180, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(75, 20);
    p.rotate(-3.5);
    for (int k = 12; k > 0; --k)
        p.fillRect(QRectF(-50 - k, 5 - k / 2.0, 100 + 2 * k, 140 + 2 * k), QColor(0, 0, 0, 6));
    p.fillRect(QRectF(-50, 0, 100, 140), QColor(250, 248, 240));
    QLinearGradient picture(-42, 8, 42, 100);
    picture.setColorAt(0, QColor(40, 90, 200));
    picture.setColorAt(1, QColor(220, 120, 30));
    p.fillRect(QRectF(-42, 8, 84, 92), picture);
    p.setBrush(QColor(190, 140, 80, 200));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(-6, -14, 12, 26), 3, 3);
    return img;
}

// Premultiplied noise: every kind of pixel, in runs of one or two.
QImage noise(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(seed);
    constexpr int alphas[] = {0, 0, 255, 255, 1, 128, 254};
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 pick = rng.bounded(8);
            const int a = pick < 7 ? alphas[pick] : int(rng.bounded(256));
            const bool black = rng.bounded(3) == 0;
            auto c = [&] { return black ? 0 : int(rng.bounded(a + 1)); };
            line[x] = qRgba(c(), c(), c(), a);
        }
    }
    return img;
}

// Opaque pixels in stretches of one colour, 1 to 24 pixels long, among the other kinds.
QImage stretches(int w, int h, quint32 seed)
{
    QImage img = noise(w, h, seed);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = int(rng.bounded(4)); x < w;) {
            const int n = std::min(w - x, 1 + int(rng.bounded(24)));
            std::fill_n(line + x, n, qRgb(int(rng.bounded(256)), int(rng.bounded(256)), 0));
            x += n + int(rng.bounded(3));
        }
    }
    return img;
}

// What the scene lays cards over: the string's band, partly opaque, partly translucent.
QImage backdrop(quint32 seed)
{
    return noise(220, 240, seed);
}

QImage drawnByQt(const QImage& under, const QImage& img, QPoint at, const std::vector<QRect>& clips)
{
    QImage out = under.copy();
    QPainter p(&out);
    if (!clips.empty()) {
        QRegion region;
        for (const QRect& c : clips)
            region += c;
        p.setClipRegion(region);
    }
    p.drawImage(at, img);
    return out;
}

QImage drawnPacked(const QImage& under, const PackedImage& packed, QPoint at, const std::vector<QRect>& clips)
{
    QImage out = under.copy();
    if (clips.empty()) packed.drawOnto(out, at, out.rect());
    for (const QRect& c : clips)
        packed.drawOnto(out, at, c);
    return out;
}

// The first pixel that differs, for the failure message.
QString firstDifference(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1,%2): %3 vs %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16, QChar('0'))
                    .arg(b.pixel(x, y), 8, 16, QChar('0'));
    return {};
}

// Each test runs with the processor's widest vectors and again with SSE2 alone.
class PackedImageTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam() && !PackedImage::useAvx2(true)) GTEST_SKIP() << "no AVX2 on this processor";
        if (!GetParam()) PackedImage::useAvx2(false);
    }
    void TearDown() override { PackedImage::useAvx2(true); }
};

std::string vectorsName(const testing::TestParamInfo<bool>& param)
{
    return param.param ? "Avx2" : "Sse2";
}

INSTANTIATE_TEST_SUITE_P(Vectors, PackedImageTest, testing::Bool(), vectorsName);

TEST_P(PackedImageTest, KeepsTheImageItWasPackedFrom)
{
    for (const QImage& img : {turnedCard(), noise(97, 31, 7), stretches(203, 9, 5),
                              QImage(40, 3, QImage::Format_ARGB32_Premultiplied)}) {
        QImage source = img;
        if (source.width() == 40) source.fill(Qt::transparent);
        const PackedImage packed(source);
        EXPECT_EQ(packed.size(), source.size());
        EXPECT_EQ(packed.unpacked(), source) << firstDifference(packed.unpacked(), source).toStdString();
    }
    // Another format is converted first.
    QImage straight(30, 20, QImage::Format_ARGB32);
    straight.fill(QColor(200, 100, 50, 128));
    EXPECT_EQ(PackedImage(straight).unpacked(),
              straight.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_TRUE(PackedImage(QImage()).isNull());
    EXPECT_TRUE(PackedImage().unpacked().isNull());
}

// Neighbours never alike: opaque pixels that keep three bytes each.
void picture(QImage& img, int from, int to)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = from; x < to; ++x)
            img.setPixel(x, y, qRgb(x * 2 % 256, y, 77));
}

// A picture with white columns from `from` to `to` in every row.
std::function<void(QImage&)> pictureRoundWhite(int from, int to)
{
    return [=](QImage& img) {
        picture(img, 0, img.width());
        for (int y = 0; y < img.height(); ++y)
            for (int x = from; x < to; ++x)
                img.setPixel(x, y, qRgb(255, 255, 255));
    };
}

TEST_P(PackedImageTest, EachKindOfRunKeepsOnlyWhatItNeeds)
{
    // 100 rows of 120 pixels: each row costs its start (16 bytes) and a run's header (2); the
    // opaque colours keep 8 bytes of slack at their end.
    constexpr qint64 rows = 100 * (16 + 2), pixels = 120 * 100, slack = 8;
    const struct
    {
        const char* name;
        std::function<void(QImage&)> paint;
        qint64 bytes;
    } cases[] = {
        {"transparent", [](QImage& img) { img.fill(Qt::transparent); }, rows},
        {"shadow, a byte a pixel", [](QImage& img) { img.fill(qRgba(0, 0, 0, 90)); }, rows + pixels},
        {"a picture, three bytes a pixel", [](QImage& img) { picture(img, 0, 120); },
         rows + 3 * pixels + slack},
        {"one opaque colour, its colour a row", [](QImage& img) { img.fill(qRgb(200, 180, 20)); },
         rows + 100 * 4},
        {"a picture round a stretch of one colour", pictureRoundWhite(50, 70),
         100 * (16 + 3 * 2 + 4) + 3 * 100 * 100 + slack},
        {"a stretch too short to be a run of its own", pictureRoundWhite(50, 57), rows + 3 * pixels + slack},
        {"translucent colour, four bytes a pixel", [](QImage& img) { img.fill(qRgba(60, 0, 0, 90)); },
         rows + 4 * pixels},
    };
    for (const auto& c : cases) {
        QImage img(120, 100, QImage::Format_ARGB32_Premultiplied);
        c.paint(img);
        const PackedImage packed(img);
        EXPECT_EQ(packed.sizeInBytes(), c.bytes) << c.name;
        EXPECT_EQ(packed.unpacked(), img) << c.name;
    }
    // A turned card is about half transparent corners and shadow, and its paper one colour.
    const QImage card = turnedCard();
    EXPECT_LT(PackedImage(card).sizeInBytes(), card.sizeInBytes() * 4 / 10);
}

// Laid over anything, through any clip, it gives what Qt gives for the unpacked image.
TEST_P(PackedImageTest, DrawsWhatQPainterDrawsToTheBit)
{
    struct Case
    {
        const char* name;
        QPoint at;
        std::vector<QRect> clips;
    };
    const std::vector<Case> cases = {
        {"whole, inside", {30, 25}, {}},
        {"hanging over the top-left corner", {-40, -60}, {}},
        {"hanging over the bottom-right corner", {120, 150}, {}},
        {"one box cutting through runs", {30, 25}, {QRect(61, 40, 57, 90)}},
        {"a frame's region of several boxes",
         {10, 5},
         {QRect(0, 0, 220, 30), QRect(40, 30, 13, 100), QRect(90, 60, 100, 3), QRect(150, 130, 70, 110)}},
        {"single pixels and columns",
         {20, 20},
         {QRect(75, 90, 1, 1), QRect(100, 20, 1, 200), QRect(20, 77, 200, 1)}},
        {"a box that misses it", {20, 20}, {QRect(0, 0, 10, 10)}},
    };
    const std::vector<std::pair<const char*, QImage>> images = {{"turned card", turnedCard()},
                                                                {"noise", noise(150, 170, 11)},
                                                                {"stretches", stretches(150, 170, 13)}};
    for (const auto& [what, img] : images) {
        const PackedImage packed(img);
        for (const Case& c : cases) {
            const QImage under = backdrop(quint32(c.at.x() * 31 + c.at.y()));
            const QImage qt = drawnByQt(under, img, c.at, c.clips);
            const QImage ours = drawnPacked(under, packed, c.at, c.clips);
            EXPECT_EQ(ours, qt) << what << ", " << c.name << ": " << firstDifference(ours, qt).toStdString();
        }
    }
}

// An image copied with copyClipped is laid straight over the image the painter paints on, box by
// box of its clip: to the bit what Qt draws, at densities 1 and 2.
TEST_P(PackedImageTest, CopiedImagesAreLaidOverAsQPainterLaysThem)
{
    struct Case
    {
        const char* name;
        QPoint at;                // device pixels
        std::vector<QRect> clips; // points
        bool misses = false;
    };
    const std::vector<Case> cases = {
        {"whole", {30, 25}, {}},
        {"hanging over the top-left corner", {-40, -60}, {}},
        {"hanging over the bottom-right corner", {120, 150}, {}},
        {"a frame's region of several boxes",
         {10, 5},
         {QRect(0, 0, 110, 15), QRect(20, 15, 7, 50), QRect(45, 30, 50, 2), QRect(75, 65, 35, 55)}},
        {"a box that misses it", {20, 20}, {QRect(0, 0, 5, 5)}, true},
    };
    const QImage img = noise(150, 170, 17);
    for (int density : {1, 2})
        for (const Case& c : cases) {
            QImage under = backdrop(quint32(c.at.x() * 7 + c.at.y()));
            under.setDevicePixelRatio(density);
            QRegion region;
            for (const QRect& r : c.clips)
                region += r;
            auto copied = [&](bool straight) {
                QImage out = under.copy();
                QPainter p(&out);
                if (!region.isEmpty()) p.setClipRegion(region);
                const DeviceClip clip = DeviceClip::of(p);
                if (straight) {
                    copyClipped(p, c.at, img, clip);
                } else {
                    p.setWorldTransform(QTransform::fromScale(1.0 / density, 1.0 / density));
                    p.drawImage(c.at, img);
                }
                return out;
            };
            const QImage ours = copied(true), qt = copied(false);
            EXPECT_EQ(ours, qt) << "density " << density << ", " << c.name << ": "
                                << firstDifference(ours, qt).toStdString();
            EXPECT_EQ(ours == under, c.misses) << "density " << density << ", " << c.name;
        }
}

TEST_P(PackedImageTest, RowsLongerThanARunAreSplit)
{
    // Runs are at most 8191 pixels: a wider row of one kind takes several. Rows of one colour,
    // of shadow among the colour, of a picture and of translucent colour.
    QImage wide(40000, 4, QImage::Format_ARGB32_Premultiplied);
    wide.fill(QColor(10, 20, 30));
    for (int x = 0; x < wide.width(); ++x) {
        if (x % 3 == 0) wide.setPixel(x, 1, qRgba(0, 0, 0, x % 200 + 20));
        wide.setPixel(x, 2, qRgb(x % 256, x / 256 % 256, 5));
        wide.setPixel(x, 3, qRgba(x % 2, 0, 9, 40));
    }
    const PackedImage packed(wide);
    EXPECT_EQ(packed.unpacked(), wide);
    QImage under(40010, 4, QImage::Format_ARGB32_Premultiplied);
    under.fill(QColor(200, 0, 0, 255));
    for (const QRect& clip : {QRect(8180, 0, 20000, 4), QRect(16379, 0, 9, 4)})
        EXPECT_EQ(drawnPacked(under, packed, QPoint(5, 0), {clip}),
                  drawnByQt(under, wide, QPoint(5, 0), {clip}));
}

} // namespace
