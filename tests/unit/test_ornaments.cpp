#include "scene/ornaments.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

QImage canvas(int w = 120, int h = 120)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

TEST(Glow, FaintGlowsAreSkippedAndStrongOnesClamped)
{
    QImage faint = canvas(), full = canvas(), over = canvas();
    {
        QPainter p(&faint);
        glow(p, QPointF(60, 60), Rgb{1, 0.5, 0.2}, 40, 0.01);
    }
    EXPECT_EQ(faint.pixelColor(60, 60).alpha(), 0);
    {
        QPainter p(&full);
        glow(p, QPointF(60, 60), Rgb{1, 0.5, 0.2}, 40, 1.0);
    }
    {
        QPainter p(&over);
        glow(p, QPointF(60, 60), Rgb{1, 0.5, 0.2}, 40, 1.5);
    }
    EXPECT_GT(full.pixelColor(60, 60).alpha(), 200);
    EXPECT_EQ(full, over);
    EXPECT_EQ(full.pixelColor(60 + 45, 60).alpha(), 0) << "nothing beyond the radius";
}

TEST(Glow, OneSpritePerColourWhateverTheAlphaArgument)
{
    QImage img = canvas();
    QPainter p(&img);
    const int before = glowSpriteCount();
    glow(p, QPointF(10, 10), Rgb{0.11, 0.22, 0.33}, 10, 0.5);
    glow(p, QPointF(10, 10), Rgb{0.11, 0.22, 0.33}, 10, 0.9);
    EXPECT_EQ(glowSpriteCount(), before + 1);
    glow(p, QPointF(10, 10), Rgb{0.11, 0.22, 0.33, 0.5}, 10, 0.9);
    EXPECT_EQ(glowSpriteCount(), before + 2);
}

TEST(StarPath, TenVerticesFirstStraightUp)
{
    const QPainterPath s = starPath(QPointF(50, 50), 11);
    // moveTo + 9 lineTo + the closing line back to the start.
    ASSERT_GE(s.elementCount(), 10);
    EXPECT_NEAR(s.elementAt(0).x, 50, 1e-9);
    EXPECT_NEAR(s.elementAt(0).y, 39, 1e-9);
    EXPECT_NEAR(std::hypot(s.elementAt(1).x - 50, s.elementAt(1).y - 50), 11 * 0.45, 1e-9);
    EXPECT_EQ(s.elementAt(s.elementCount() - 1).x, s.elementAt(0).x);
    const QPainterPath sparkle = starPath(QPointF(0, 0), 4, 4, 0.25, 0);
    EXPECT_NEAR(sparkle.elementAt(2).x, 4, 1e-9) << "the second tip points right";
}

TEST(Ornaments, StarGlowsEvenByDay)
{
    QImage img = canvas();
    QPainter p(&img);
    drawStar(p, QPointF(60, 20), 0, 0, 0);
    p.end();
    // At t = 0, seed 0 the star hangs straight down 24 points; its glow reaches beyond its tips.
    EXPECT_GT(img.pixelColor(60, 44).alpha(), 200);
    EXPECT_GT(img.pixelColor(60 + 18, 44).alpha(), 0);
}

TEST(Ornaments, DiyaFlameAtRest)
{
    const QPointF tip = diyaFlameTip(QPointF(100, 50), 0, 0);
    EXPECT_NEAR(tip.x(), 111, 1e-9);
    EXPECT_NEAR(tip.y(), 50 + 22 - 14, 1e-9);
}

TEST(Ornaments, ClipFallsBackToWood)
{
    QImage wood = canvas(40, 40), unknown = canvas(40, 40), red = canvas(40, 40);
    for (auto [img, key] : {std::pair{&wood, "wood"}, std::pair{&unknown, "plaid"}, std::pair{&red, "red"}}) {
        QPainter p(img);
        p.translate(20, 15);
        drawClip(p, QString::fromLatin1(key));
    }
    EXPECT_EQ(wood, unknown);
    EXPECT_NE(wood, red);
    const QColor face = wood.pixelColor(20 + 2, 15 + 8);
    EXPECT_NEAR(face.redF(), 0.85, 0.03);
    EXPECT_NEAR(face.greenF(), 0.69, 0.03);
}

// A swinging card's clip is copied from an image made for its step of turn: onto a whole pixel
// it lands where drawing it would, within a level or two, at density 1 and 2, over the card or
// over nothing; an image made for one step is not taken for another.
TEST(Ornaments, ATurnedClipLandsWhereItWouldBeDrawn)
{
    for (const double density : {1.0, 2.0})
        for (const char* style : {"wood", "red"})
            for (const QRgb under : {qRgba(0, 0, 0, 0), qRgba(240, 236, 228, 255)})
                for (const qint64 step : {0, 1, -6, 15}) {
                    const double degrees = 0.5 * double(step);
                    const QString clip = QString::fromLatin1(style);
                    QImage drawn = canvas(int(40 * density), int(50 * density)), copied = drawn;
                    drawn.fill(under);
                    copied.fill(under);
                    {
                        QPainter p(&drawn);
                        p.setRenderHint(QPainter::Antialiasing);
                        p.scale(density, density);
                        p.translate(20, 15);
                        p.rotate(degrees);
                        drawClip(p, clip);
                    }
                    {
                        QPainter p(&copied);
                        p.scale(density, density);
                        drawTurnedClip(p, QPointF(20, 15), degrees, step, clip);
                    }
                    int worst = 0;
                    for (int y = 0; y < drawn.height(); ++y)
                        for (int x = 0; x < drawn.width(); ++x) {
                            const QRgb a = drawn.pixel(x, y), b = copied.pixel(x, y);
                            worst =
                                std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                        }
                    EXPECT_LE(worst, 2) << style << " at " << degrees << "°, density " << density;
                }
    QImage three = canvas(40, 50), threeAndAHalf = canvas(40, 50);
    for (auto [img, step] : {std::pair{&three, 6}, std::pair{&threeAndAHalf, 7}}) {
        QPainter p(img);
        drawTurnedClip(p, QPointF(20, 15), 0.5 * step, step, QStringLiteral("wood"));
    }
    EXPECT_NE(three, threeAndAHalf);
}

} // namespace

namespace {

// Past its end the star's gradient leaves the plain fill showing: Qt's default would pad the
// gradient's last colour outwards over the tip that reaches beyond it.
TEST(Ornaments, StarGradientStopsAtItsEnds)
{
    constexpr double zoom = 16;
    QImage img = canvas(480, 640);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(zoom, zoom);
        drawStar(p, QPointF(15, 2), 0, 0, 0); // at rest: the star hangs straight, centre (15, 26)
    }
    const QPointF c(15, 26);
    auto at = [&](QPointF q) { return img.pixelColor((q * zoom).toPoint()); };
    // The centre: half way along the gradient, (1, 0.95, 0.7) to (0.85, 0.6, 0.15).
    EXPECT_NEAR(at(c).blueF(), 0.425, 0.03);
    // The lower right tip points at 54°, along the gradient's axis, and reaches 11 points out,
    // one point past the gradient's end at 10: 10.4 points out is the star's own fill.
    const double a = 54 * M_PI / 180;
    const QColor tip = at(c + QPointF(std::cos(a), std::sin(a)) * 10.4);
    EXPECT_GT(tip.alphaF(), 0.95);
    EXPECT_NEAR(tip.redF(), 0.95, 0.03);
    EXPECT_NEAR(tip.greenF(), 0.76, 0.03);
    EXPECT_NEAR(tip.blueF(), 0.25, 0.03) << "not the gradient's end colour padded outwards (0.15)";
    // Just inside the end the gradient still shows, near its end colour.
    EXPECT_NEAR(at(c + QPointF(std::cos(a), std::sin(a)) * 9.4).blueF(), 0.17, 0.04);
}

} // namespace
