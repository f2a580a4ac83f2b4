/*
 * Checks clearWithBand pixel by pixel against a plain reference that clears the region and then
 * paints the band over it. Both start from the same opaque, patterned frame, so a pixel wrongly
 * cleared, filled or left alone shows up as a difference. A table of cases varies the region, the
 * density, the band's boxes and the colour.
 */
#include "scene/sprites.h"

#include <QImage>
#include <QRegion>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What clearing a frame with its touch band must leave: the region cleared, then the band
// filled where it meets the region, nothing touched outside it.
QImage clearedThenFilled(QImage img, const QRegion& dirty, int scale, const std::vector<QRect>& band,
                         QRgb color)
{
    // The image came by value and shares its pixels with the caller's until the first scanLine
    // call detaches it, so the caller's frame keeps its old contents.
    const QRect inside = img.rect();
    for (const QRect& r : dirty) {
        // Region boxes are in points and band boxes already in pixels, so only the former are
        // scaled: at scale 2, (10, 10, 40, 30) becomes (20, 20, 80, 60). Clipping to the image
        // keeps the raw writes below in bounds.
        const QRect px = QRect(r.topLeft() * scale, r.size() * scale) & inside;
        for (int y = px.top(); y <= px.bottom(); ++y)
            for (int x = px.left(); x <= px.right(); ++x)
                reinterpret_cast<QRgb*>(img.scanLine(y))[x] = 0;
        for (const QRect& box : band) {
            // Boxes that don't meet give an empty rectangle whose bottom is above its top, so the
            // loops don't run.
            const QRect part = box & px;
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x)
                    reinterpret_cast<QRgb*>(img.scanLine(y))[x] = color;
        }
    }
    return img;
}

// A frame full of what the last one drew: every pixel different, none transparent.
QImage lastFrame(QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgba(x % 256, y % 256, (x * 7 + y) % 256, 255));
    return img;
}

struct ClearCase
{
    std::string name;
    QRegion dirty; ///< points
    int scale;
    std::vector<QRect> band; ///< device pixels
    QRgb color;
};

} // namespace

TEST(ClearWithBand, WritesTheBandWithinTheRegionAndClearsTheRest)
{
    const QRgb touch = qRgba(1, 1, 1, 1); // four equal bytes
    // Unequal bytes reveal a fill that repeats a single byte; no channel exceeds the alpha, as
    // premultiplied pixels require.
    const QRgb odd = qRgba(16, 32, 64, 128);
    QRegion twoBoxes(QRect(10, 10, 40, 30));
    twoBoxes += QRect(70, 0, 20, 60);
    const std::vector<ClearCase> cases = {
        {"no band: only cleared", twoBoxes, 1, {}, touch},
        {"a band box across a box's left edge and rows",
         QRegion(10, 10, 40, 30),
         1,
         {QRect(0, 20, 25, 10)},
         touch},
        {"neighbouring boxes of different heights, one past the right",
         twoBoxes,
         1,
         {QRect(8, 5, 8, 20), QRect(16, 12, 8, 4), QRect(24, 30, 56, 20)},
         touch},
        {"side by side on some rows, apart on others, in a colour of unequal bytes",
         twoBoxes,
         1,
         {QRect(12, 12, 8, 40), QRect(20, 15, 8, 3), QRect(28, 0, 8, 14), QRect(36, 13, 40, 2),
          QRect(76, 0, 30, 5)},
         odd},
        {"at density 2", twoBoxes, 2, {QRect(30, 30, 16, 40), QRect(46, 50, 100, 6)}, touch},
        {"a band beyond the frame's edges, a region reaching past it",
         QRegion(-5, -5, 30, 30),
         1,
         {QRect(-20, -20, 35, 30)},
         odd},
        {"a band that misses the region", QRegion(10, 10, 10, 10), 1, {QRect(40, 40, 8, 8)}, touch},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage frame = lastFrame(QSize(100, 80) * c.scale);
        const QImage expected = clearedThenFilled(frame, c.dirty, c.scale, c.band, c.color);
        std::vector<QRect> parts;
        clearWithBand(frame, c.dirty, c.scale, c.band, c.color, parts);
        // Counting mismatches gives one failure per case instead of up to one per pixel.
        int wrong = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                wrong += reinterpret_cast<const QRgb*>(frame.constScanLine(y))[x] !=
                         reinterpret_cast<const QRgb*>(expected.constScanLine(y))[x];
        EXPECT_EQ(wrong, 0);
    }
}
