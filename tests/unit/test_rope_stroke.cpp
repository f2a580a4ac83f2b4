// The string's own stroke rasteriser against QPainter's strokes of the same lines: the same
// pixels to within the anti-aliased edge, inside the painter's clip only, nothing left behind
// from one call to the next.
#include "scene/rope_stroke.h"
#include "support/test_images.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QColor shadow = QColor::fromRgbF(0, 0, 0, 0.16f);
const QColor twine(139, 94, 60);

QImage blank(double ratio)
{
    QImage image(QSize(360, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The shadow a little below, the twine over it, as the string is drawn.
QImage ours(const QPolygonF& line, double width, double ratio, const QRect& clip = {})
{
    QImage image = blank(ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (!clip.isNull()) p.setClipRect(clip);
    EXPECT_TRUE(
        drawRopeStrokes(p, line, {{shadow, width + 1.6, QPointF(0, 2.5)}, {twine, width, QPointF()}}));
    return image;
}

QImage qts(const QPolygonF& line, double width, double ratio)
{
    QImage image = blank(ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.translate(0, 2.5);
    p.setPen(QPen(shadow, width + 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
    p.translate(0, -2.5);
    p.setPen(QPen(twine, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
    return image;
}

// The image as the eye takes it in at a glance: each pixel the mean of the 3 × 3 pixels around
// it. Two anti-aliasing rasterisers share a line's ink between neighbouring pixels a little
// differently, most of all on lines thinner than a pixel; softened, the same line looks the same.
QImage softened(const QImage& image)
{
    const int w = image.width(), h = image.height();
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<int> sums(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        // Each column's sum over the three rows, channel by channel, then three columns' sums.
        std::fill(sums.begin(), sums.end(), 0);
        for (int dy = -1; dy <= 1; ++dy) {
            const auto* row =
                reinterpret_cast<const QRgb*>(image.constScanLine(std::clamp(y + dy, 0, h - 1)));
            for (int x = 0; x < w; ++x) {
                sums[size_t(x) * 4] += qRed(row[x]);
                sums[size_t(x) * 4 + 1] += qGreen(row[x]);
                sums[size_t(x) * 4 + 2] += qBlue(row[x]);
                sums[size_t(x) * 4 + 3] += qAlpha(row[x]);
            }
        }
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int c[4] = {};
            for (int dx = -1; dx <= 1; ++dx)
                for (int k = 0; k < 4; ++k)
                    c[k] += sums[size_t(std::clamp(x + dx, 0, w - 1)) * 4 + size_t(k)];
            dst[x] = qRgba(c[0] / 9, c[1] / 9, c[2] / 9, c[3] / 9);
        }
    }
    return out;
}

// A sagging line through `points` points across the image, as the rope hangs.
QPolygonF sag(double depth, double tilt, int points = 30)
{
    QPolygonF line;
    for (int i = 0; i < points; ++i) {
        const double t = double(i) / (points - 1);
        line << QPointF(20 + 320 * t, 40 + depth * 4 * t * (1 - t) + tilt * t);
    }
    return line;
}

TEST(RopeStroke, DrawsWhatQPainterDrawsToWithinTheEdge)
{
    struct Case
    {
        const char* name;
        QPolygonF line;
    };
    const Case lines[] = {
        {"level", QPolygonF{QPointF(20, 60.5), QPointF(340, 60.5)}},
        // Nearly level edges are the ones QPainter's rasteriser is slowest with.
        {"gently sloping", QPolygonF{QPointF(20, 50), QPointF(340, 56.4)}},
        {"steep", QPolygonF{QPointF(100, 20), QPointF(130, 180)}},
        {"upright", QPolygonF{QPointF(180.5, 20), QPointF(180.5, 180)}},
        {"sagging", sag(110, 12)},
        // A nail: two straight runs meeting at a sharp corner.
        {"corner", QPolygonF{QPointF(20, 40), QPointF(180, 150), QPointF(340, 30)}},
    };
    for (const Case& c : lines)
        for (double width : {0.6, 2.2, 6.0})
            for (double ratio : {1.0, 2.0}) {
                const QImage a = ours(c.line, width, ratio), b = qts(c.line, width, ratio);
                const Difference d = compare(a, b), soft = compare(softened(a), softened(b));
                const std::string where = std::string(c.name) + ", width " + std::to_string(width) +
                                          ", density " + std::to_string(ratio) + ", worst at " +
                                          std::to_string(d.where.x()) + ", " + std::to_string(d.where.y());
                // Single pixels may differ more: QPainter's own strokes have a spike here and
                // there where segments meet (measured: up to 93 of 255, softened at most 21).
                EXPECT_LE(soft.worst, 24) << where;
                EXPECT_LT(d.share, 0.01) << where;
            }
}

TEST(RopeStroke, TheTwineCoversItsMiddleAndTheShadowLiesBelowIt)
{
    const QImage image = ours(QPolygonF{QPointF(20, 60), QPointF(340, 60)}, 2.2, 1);
    EXPECT_EQ(image.pixel(180, 59), twine.rgba()) << "the twine's middle row is its own colour";
    // Below the twine only the shadow: black at 16 %.
    const QRgb below = image.pixel(180, 62);
    EXPECT_NEAR(qAlpha(below), 0.16 * 255, 3);
    EXPECT_EQ(qRed(below), 0);
    EXPECT_EQ(image.pixel(180, 70), 0u) << "nothing beyond the shadow";
    EXPECT_EQ(image.pixel(5, 59), 0u) << "nothing past the round end";
}

TEST(RopeStroke, PaintsOnlyInsideTheClipAndLeavesNothingForTheNextCall)
{
    const QPolygonF line = sag(110, 12);
    const QRect clip(100, 0, 80, 200);
    const QImage clipped = ours(line, 2.2, 1, clip);
    const QImage whole = ours(line, 2.2, 1);
    int inside = 0;
    for (int y = 0; y < clipped.height(); ++y)
        for (int x = 0; x < clipped.width(); ++x) {
            if (clip.contains(x, y)) {
                EXPECT_EQ(clipped.pixel(x, y), whole.pixel(x, y)) << x << ", " << y;
                inside += qAlpha(whole.pixel(x, y)) > 0;
            } else {
                ASSERT_EQ(clipped.pixel(x, y), 0u) << "outside the clip at " << x << ", " << y;
            }
        }
    EXPECT_GT(inside, 100);

    // A level line after the sagging one: none of the sagging line's pixels come back with it.
    const QPolygonF level{QPointF(20, 190), QPointF(340, 190)};
    const QImage after = ours(level, 2.2, 1);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < after.width(); ++x)
            ASSERT_EQ(after.pixel(x, y), 0u) << "left over at " << x << ", " << y;
}

// The string's three layers as the scene draws them (shadow, twine in `colour`, sheen) within
// `clip` (none: everywhere), with its strokes kept in `kept` when it is given.
QImage threeLayers(double ratio, const QPolygonF& line, const QColor& colour, const QRect& clip,
                   RopeStrokeCache* kept = nullptr)
{
    QImage image = blank(ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (!clip.isNull()) p.setClipRect(clip);
    EXPECT_TRUE(drawRopeStrokes(p, line,
                                {{shadow, 3.8, QPointF(0, 2.5)},
                                 {colour, 2.2, QPointF()},
                                 {QColor::fromRgbF(1, 1, 1, 0.2f), 0.66, QPointF(0, -0.484)}},
                                kept));
    return image;
}

// A frame repaints a few boxes of the window, and what it paints there must be what painting
// the whole window paints, to the bit: wherever a clip starts (across the strokes, one column
// wide, at a piece's edge), with a layer moved by a fraction of a pixel, at either density.
TEST(RopeStroke, APixelIsTheSameWhateverTheClip)
{
    const QPolygonF line = sag(110, 17.3, 41);
    auto draw = [&](double ratio, const QRect& clip) { return threeLayers(ratio, line, twine, clip); };
    std::vector<QRect> clips = {QRect(50, 85, 45, 9), QRect(203, 140, 1, 30), QRect(121, 138, 70, 7),
                                QRect(300, 0, 60, 75)};
    // Strips starting at every row the strokes cross.
    for (int y = 55; y < 160; y += 1)
        clips.emplace_back(7 * y % 50, y, 310, 2);
    // Eight pixels at a time where the processor can, and one at a time: the same figures.
    const bool avx2 = strokesUseAvx2(true);
    for (const bool eight : {avx2, false})
        for (double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(eight ? "eight pixels at a time" : "a pixel at a time");
            strokesUseAvx2(eight);
            const QImage whole = draw(ratio, {});
            if (!eight) {
                strokesUseAvx2(avx2);
                EXPECT_EQ(whole, draw(ratio, {}))
                    << "density " << ratio << ": another figure eight at a time";
                strokesUseAvx2(false);
            }
            for (const QRect& clip : clips) {
                const QImage part = draw(ratio, clip);
                const QRect pixels(clip.topLeft() * ratio, clip.size() * ratio);
                int differ = 0, inked = 0;
                QPoint first;
                for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                    for (int x = pixels.left(); x <= pixels.right(); ++x) {
                        inked += qAlpha(whole.pixel(x, y)) > 0;
                        if (part.pixel(x, y) != whole.pixel(x, y) && !differ++) first = QPoint(x, y);
                    }
                EXPECT_GT(inked, 0) << "the clip crosses the strokes";
                EXPECT_EQ(differ, 0) << "density " << ratio << ", clip " << clip.x() << "," << clip.y() << " "
                                     << clip.width() << "x" << clip.height() << ": first at " << first.x()
                                     << "," << first.y();
            }
        }
    strokesUseAvx2(true);
}

// Frame after frame with the pixels kept: each frame paints what drawing it afresh paints, to
// the bit, whatever was kept from the frames before (another clip, the string moved at one
// place, another colour), and a frame over the same strokes copies columns kept before.
TEST(RopeStroke, KeptStrokesAreTheFramesOwn)
{
    const QPolygonF line = sag(110, 17.3, 41);
    QPolygonF moved = line;
    moved[moved.size() / 2] += QPointF(0.6, 0); // along: the pieces keep their rows
    struct Frame
    {
        const char* what;
        QPolygonF line;
        QColor colour;
        QRect clip;
        bool keeps; // copies some columns it kept
    };
    const std::vector<Frame> frames = {
        {"a card's box", line, twine, QRect(90, 40, 120, 150), false},
        {"an overlapping box", line, twine, QRect(150, 60, 100, 90), true},
        {"the whole string", line, twine, {}, true},
        {"the string moved at its middle", moved, twine, {}, true},
        {"another colour", moved, QColor(40, 90, 200), QRect(0, 0, 360, 200), false},
        {"back as it was", line, twine, QRect(20, 30, 300, 140), false},
    };
    for (double ratio : {1.0, 2.0}) {
        RopeStrokeCache kept;
        for (const Frame& f : frames) {
            const qint64 before = kept.columnsKept();
            const QImage afresh = threeLayers(ratio, f.line, f.colour, f.clip, nullptr);
            const QImage frame = threeLayers(ratio, f.line, f.colour, f.clip, &kept);
            EXPECT_EQ(compare(frame, afresh).worst, 0) << f.what << " at density " << ratio;
            EXPECT_EQ(kept.columnsKept() > before, f.keeps) << f.what << " at density " << ratio;
        }
        EXPECT_GT(kept.columnsWorkedOut(), 0);
    }
}

TEST(RopeStroke, ATurnedPainterIsLeftToQPainter)
{
    QImage image = blank(1);
    QPainter p(&image);
    p.rotate(10);
    EXPECT_FALSE(drawRopeStrokes(p, sag(110, 0), {{twine, 2.2, QPointF()}}));
    p.end();
    EXPECT_EQ(compare(image, blank(1)).worst, 0) << "nothing drawn";
}

} // namespace
