#include "cards/turned_pixels.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Premultiplied noise, every pixel different: the worst case for reading the wrong neighbour.
QImage noise(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = rng.bounded(4) == 0 ? 255 : int(rng.bounded(256));
            line[x] = qRgba(int(rng.bounded(a + 1)), int(rng.bounded(a + 1)), int(rng.bounded(a + 1)), a);
        }
    }
    return img;
}

// A card as the scene hangs one: an opaque card with a picture on it, in a soft shadow whose
// outer edge is transparent.
QImage card(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    for (int k = 10; k > 0; --k)
        p.fillRect(QRectF(12 - k, 10 - k / 2.0, w - 24 + 2 * k, h - 22 + 2 * k), QColor(0, 0, 0, 8));
    p.fillRect(QRectF(12, 10, w - 24, h - 22), QColor(250, 248, 240));
    QLinearGradient picture(20, 18, w - 20, h / 2.0);
    picture.setColorAt(0, QColor(40, 90, 200));
    picture.setColorAt(1, QColor(220, 120, 30));
    p.fillRect(QRectF(20, 18, w - 40, h * 0.6), picture);
    p.setPen(QPen(QColor(20, 20, 20), 1.5));
    p.drawLine(QPointF(24, 30), QPointF(w - 30, h * 0.5));
    return img;
}

// A turn as the scene makes one, about the clip's point and to a fraction of a pixel, into the
// box it covers. The card's image is made at the screen's density: its scale is about one.
struct Turn
{
    double degrees;
    double scale = 1;
    QPointF offset = {0, 0};
};

QTransform turning(const Turn& t, const QImage& src, QSize* box)
{
    QTransform m;
    m.translate(t.offset.x(), t.offset.y());
    m.scale(t.scale, t.scale);
    m.rotate(t.degrees);
    m.translate(-src.width() / 2.0, -8);
    const QRect px = m.mapRect(QRectF(src.rect())).toAlignedRect().adjusted(-2, -2, 2, 2);
    *box = px.size();
    return m * QTransform::fromTranslate(-px.left(), -px.top());
}

QImage drawn(const QImage& src, const QTransform& m, QSize box, bool avx2)
{
    TurnedPixels::useAvx2(avx2);
    QImage dst(box, QImage::Format_ARGB32_Premultiplied);
    dst.fill(qRgba(9, 99, 199, 222)); // every pixel must be written over
    EXPECT_TRUE(TurnedPixels::draw(src, m, dst));
    TurnedPixels::useAvx2(true);
    return dst;
}

// The same sampling worked out exactly, in floating point, pixel by pixel. A pixel whose centre
// comes within a thousandth of a pixel of the image's edge may go either way: it is taken from
// `drawn`.
QImage sampled(const QImage& src, const QTransform& m, const QImage& drawn)
{
    const QTransform back = m.inverted();
    const QSize box = drawn.size();
    QImage dst(box, QImage::Format_ARGB32_Premultiplied);
    auto near = [](double c, int edge) { return std::abs(c - edge) < 1e-3; };
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            const QPointF c = back.map(QPointF(x + 0.5, y + 0.5));
            if (near(c.x(), 0) || near(c.y(), 0) || near(c.x(), src.width()) || near(c.y(), src.height())) {
                dst.setPixel(x, y, drawn.pixel(x, y));
                continue;
            }
            if (c.x() < 0 || c.y() < 0 || c.x() >= src.width() || c.y() >= src.height()) {
                dst.setPixel(x, y, 0);
                continue;
            }
            const double u = c.x() - 0.5, v = c.y() - 0.5, fx = u - std::floor(u), fy = v - std::floor(v);
            auto at = [&](int i, int j) {
                return src.pixel(std::clamp(i, 0, src.width() - 1), std::clamp(j, 0, src.height() - 1));
            };
            const int i = int(std::floor(u)), j = int(std::floor(v));
            const QRgb p[4] = {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)};
            const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            auto channel = [&](int (*of)(QRgb)) {
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += w[k] * of(p[k]);
                return int(std::lround(sum));
            };
            dst.setPixel(x, y, qRgba(channel(qRed), channel(qGreen), channel(qBlue), channel(qAlpha)));
        }
    return dst;
}

struct Difference
{
    int worst = 0;
    double mean = 0;
    int coveredByOne = 0; ///< pixels one covers (more than faintly) and the other leaves clear
};

Difference compare(const QImage& a, const QImage& b)
{
    Difference d;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            d.coveredByOne += std::min(qAlpha(p), qAlpha(q)) == 0 && std::max(qAlpha(p), qAlpha(q)) > 2;
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.worst = std::max(d.worst, most);
            total += most;
        }
    d.mean = double(total) / (double(a.width()) * a.height());
    return d;
}

class TurnedPixelsTest : public ::testing::Test
{
protected:
    void TearDown() override { TurnedPixels::useAvx2(true); }
};

// clang-format off
const Turn turns[] = {
    {0}, {0, 1, {3, 2}},
    {0.5, 1, {0.3, 0.7}}, {-0.5},
    {3.5, 1, {0.9, 0.1}}, {-3.5, 1, {0.2, 0.6}},
    {7.9}, {-7.9, 1, {0.45, 0.55}}, // rows step once within eight pixels
    {12, 1, {0.1, 0.8}}, {-19},     // twice
    {25, 1, {0.6, 0.3}}, {-25},     // three times
    {1.5, 1.06}, {-1.5, 0.95},      // a card made a little larger or smaller than it shows
};
// clang-format on

TEST_F(TurnedPixelsTest, EightAtATimeGivesWhatOneAtATimeGives)
{
    if (!TurnedPixels::useAvx2(true)) GTEST_SKIP() << "no AVX2 on this processor";
    // Noise of several sizes: down to images smaller than eight pixels and one pixel wide, where
    // every pixel lies at an edge.
    const QSize sizes[] = {{173, 61}, {40, 40}, {9, 30}, {7, 7}, {1, 1}, {3, 12}};
    quint32 seed = 1;
    for (const QSize size : sizes)
        for (const Turn& t : turns) {
            const QImage src = noise(size.width(), size.height(), seed++);
            QSize box;
            const QTransform m = turning(t, src, &box);
            const QImage quick = drawn(src, m, box, true), slow = drawn(src, m, box, false);
            int differ = 0;
            bool premultiplied = true;
            for (int y = 0; y < box.height(); ++y)
                for (int x = 0; x < box.width(); ++x) {
                    const QRgb a = quick.pixel(x, y);
                    differ += a != slow.pixel(x, y);
                    premultiplied = premultiplied && qRed(a) <= qAlpha(a) && qGreen(a) <= qAlpha(a) &&
                                    qBlue(a) <= qAlpha(a);
                }
            EXPECT_EQ(differ, 0) << size.width() << "x" << size.height() << " at " << t.degrees << "° ×"
                                 << t.scale;
            EXPECT_TRUE(premultiplied) << t.degrees;
        }
}

// Against the same sampling worked out exactly: within a level or two (the weights are kept to
// a 256th of a pixel). Against Qt's own smooth turn without anti-aliasing, as a card at rest is
// drawn: the same pixels covered (but for a corner pixel or two), on average within a level,
// and at the sharpest edges within the 23 levels by which Qt's coarser weights err there.
TEST_F(TurnedPixelsTest, TurnsAsBilinearSamplingAndQtTurnIt)
{
    for (const bool avx2 : {true, false})
        for (const Turn& t : turns) {
            // At density 1, and at 2 for every second turn.
            const int density = (&t - turns) % 2 ? 2 : 1;
            const QImage src = card(150 * density, 180 * density);
            QSize box;
            const QTransform m = turning(t, src, &box);
            const QImage ours = drawn(src, m, box, avx2);
            QImage qt(box, QImage::Format_ARGB32_Premultiplied);
            qt.fill(Qt::transparent);
            {
                QPainter p(&qt);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.setTransform(m);
                p.drawImage(0, 0, src);
            }
            const std::string what =
                std::to_string(t.degrees) + "° ×" + std::to_string(t.scale) + (avx2 ? "" : ", one at a time");
            const Difference exact = compare(ours, sampled(src, m, ours));
            EXPECT_LE(exact.worst, 2) << what;
            EXPECT_EQ(exact.coveredByOne, 0) << what;
            const Difference fromQt = compare(ours, qt);
            EXPECT_LE(fromQt.worst, 24) << what;
            EXPECT_LT(fromQt.mean, 1) << what;
            EXPECT_LE(fromQt.coveredByOne, 4) << what;
        }
}

// A source whose two outermost rows and columns are clear has its edge pixels written clear
// without working them out: they must be what sampling gives them. One opaque pixel left in the
// ring anywhere, and they are worked out again.
TEST_F(TurnedPixelsTest, ClearEdgesTurnAsSampled)
{
    struct Case
    {
        const char* what;
        QPoint stray; // a pixel of the ring left opaque, or none
    };
    const Case cases[] = {
        {"edges made clear", {-1, -1}},
        {"one pixel left in the second row from the bottom", {60, 178}},
        {"one pixel left in the second column from the right", {148, 90}},
        {"one pixel left at the top left corner", {0, 0}},
    };
    quint32 seed = 40;
    for (const bool avx2 : {true, false})
        for (const Case& c : cases)
            for (const Turn& t : turns) {
                QImage src = noise(150, 180, seed++);
                TurnedPixels::clearEdges(src);
                if (c.stray.x() >= 0) src.setPixel(c.stray, qRgba(200, 10, 90, 255));
                QSize box;
                const QTransform m = turning(t, src, &box);
                const QImage ours = drawn(src, m, box, avx2);
                const Difference exact = compare(ours, sampled(src, m, ours));
                const std::string what = std::string(c.what) + ", " + std::to_string(t.degrees) + "°" +
                                         (avx2 ? "" : ", one at a time");
                EXPECT_LE(exact.worst, 2) << what;
                EXPECT_EQ(exact.coveredByOne, 0) << what;
            }
}

TEST_F(TurnedPixelsTest, LeavesToQtWhatItDoesNotTurn)
{
    const QImage src = card(60, 80);
    struct Case
    {
        const char* what;
        QTransform m;
        QImage::Format srcFormat = QImage::Format_ARGB32_Premultiplied;
    };
    QTransform steep, mirrored, sheared, halved, fine;
    steep.rotate(26);
    mirrored.scale(-1, 1);
    sheared.shear(0.3, 0);
    halved.scale(0.5, 0.5);
    fine.rotate(3);
    const Case cases[] = {
        {"steeper than three rows in seven pixels", steep},
        {"mirrored", mirrored},
        {"sheared", sheared},
        {"at half the size", halved},
        {"not premultiplied", fine, QImage::Format_ARGB32},
    };
    for (const Case& c : cases) {
        QImage dst(100, 120, QImage::Format_ARGB32_Premultiplied);
        dst.fill(qRgba(1, 2, 3, 4));
        const QImage before = dst;
        EXPECT_FALSE(TurnedPixels::draw(src.convertToFormat(c.srcFormat), c.m, dst)) << c.what;
        EXPECT_EQ(dst, before) << c.what;
    }
    QImage dst(100, 120, QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(TurnedPixels::draw(src, fine, dst));
}

} // namespace
