/*
 * Checks the geometry that cardLayout makes from a frame style, a card width, a picture aspect and
 * a caption flag: the card size, the picture rectangle and an optional strip below it. A table of
 * worked examples pins the numbers for each style. The later tests check relations between the
 * parts instead, such as equal borders, limited aspects and a strip that starts where the picture
 * ends.
 */
#include "string/card_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

struct Rect
{
    double x, y, w, h;
};

void expectRect(const QRectF& got, Rect want, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.x(), want.x, 0.001);
    EXPECT_NEAR(got.y(), want.y, 0.001);
    EXPECT_NEAR(got.width(), want.w, 0.001);
    EXPECT_NEAR(got.height(), want.h, 0.001);
}

// One row: the arguments of cardLayout, then the expected result. A `strip` of nullopt means the
// layout must have none.
struct LayoutCase
{
    const char* frame;
    double width;
    double aspect;
    bool caption;
    Rect image;
    std::optional<Rect> strip;
    double height;
};

TEST(CardLayout, WorkedExamples)
{
    // At width 144 the classic border is 0.055 × 144 = 7.92, rounded to 8, so the picture is 128
    // wide and 128 / 1.5 = 85.333 high. A caption strip of 0.18 × 144 = 25.92 makes the card
    // 119.253 high; a plain bottom border makes it 101.333. The instant print keeps its border of
    // 8.64 unrounded.
    const LayoutCase cases[] = {
        {"classic", 144, 1.5, true, {8, 8, 128, 85.333}, Rect{8, 93.333, 128, 25.92}, 119.253},
        {"classic", 144, 1.5, false, {8, 8, 128, 85.333}, std::nullopt, 101.333},
        {"polaroid", 144, 1.5, false, {8.64, 8.64, 126.72, 126.72}, Rect{8.64, 135.36, 126.72, 36}, 171.36},
        {"polaroid", 144, 1.5, true, {8.64, 8.64, 126.72, 126.72}, Rect{8.64, 135.36, 126.72, 36}, 171.36},
        // Any style that isn't known is an instant print.
        {"sepia", 144, 0.7, true, {8.64, 8.64, 126.72, 126.72}, Rect{8.64, 135.36, 126.72, 36}, 171.36},
        {"bare", 144, 1.5, true, {0, 0, 144, 96}, std::nullopt, 96},
        // The classic border is rounded to whole points: 0.055 × 116 = 6.38 → 6, × 176 = 9.68 → 10.
        {"classic", 116, 1, false, {6, 6, 104, 104}, std::nullopt, 116},
        {"classic", 176, 1, true, {10, 10, 156, 156}, Rect{10, 166, 156, 31.68}, 197.68},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.width << " " << c.aspect << " " << c.caption);
        const CardLayout l = cardLayout(QString::fromLatin1(c.frame), c.width, c.aspect, c.caption);
        EXPECT_NEAR(l.size.width(), c.width, 0.001);
        EXPECT_NEAR(l.size.height(), c.height, 0.001);
        expectRect(l.image, c.image, "image");
        // The layout and the row must agree on having a strip before it is dereferenced. ASSERT
        // leaves the whole test, so a mismatch here also ends the later rows.
        ASSERT_EQ(l.strip.has_value(), c.strip.has_value());
        if (c.strip) expectRect(*l.strip, *c.strip, "strip");
    }
}

TEST(CardLayout, ExtremeAspectsAreLimited)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Aspects are held to 0.62…1.6. Infinity goes to the upper limit, while NaN, zero and a
    // negative aspect go to the lower one, which keeps the height finite: 144 / 0.62 is about 232.
    struct Case
    {
        double aspect;
        double limited;
    } cases[] = {{3.0, 1.6}, {1.0 / 3.0, 0.62}, {nan, 0.62}, {inf, 1.6}, {0.0, 0.62}, {-2.0, 0.62}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        const CardLayout classic = cardLayout(QStringLiteral("classic"), 144, c.aspect, false);
        EXPECT_NEAR(classic.image.width() / classic.image.height(), c.limited, 1e-9);
        const CardLayout bare = cardLayout(QStringLiteral("bare"), 144, c.aspect, false);
        EXPECT_NEAR(bare.size.height(), 144 / c.limited, 1e-9);
        EXPECT_NEAR(bare.image.height(), 144 / c.limited, 1e-9);
    }
}

TEST(CardLayout, ClassicBordersAndCaption)
{
    for (double width : {116.0, 144.0, 176.0}) {
        SCOPED_TRACE(width);
        const CardLayout plain = cardLayout(QStringLiteral("classic"), width, 1.3, false);
        const double left = plain.image.left();
        const double right = plain.size.width() - plain.image.right();
        const double top = plain.image.top();
        const double bottom = plain.size.height() - plain.image.bottom();
        EXPECT_DOUBLE_EQ(left, right);
        EXPECT_DOUBLE_EQ(left, top);
        EXPECT_NEAR(left, bottom, 1e-9);
        EXPECT_FALSE(plain.strip);

        const CardLayout captioned = cardLayout(QStringLiteral("classic"), width, 1.3, true);
        EXPECT_EQ(captioned.image, plain.image);
        // At width 144 the card grows by 25.92 − 8 = 17.92, not by the full height of the strip.
        ASSERT_TRUE(captioned.strip);
        // The strip takes the bottom border's place.
        EXPECT_NEAR(captioned.size.height() - plain.size.height(), 0.18 * width - bottom, 1e-9);
        EXPECT_NEAR(captioned.strip->top(), plain.image.bottom(), 1e-9);
        EXPECT_NEAR(captioned.strip->bottom(), captioned.size.height(), 1e-9);
    }
}

TEST(CardLayout, InstantPrintKeepsItsStripWithoutCaption)
{
    // Only the caption flag differs between the two calls, so equal strips and sizes show that it
    // has no effect on this style.
    const CardLayout without = cardLayout(QStringLiteral("polaroid"), 144, 0.8, false);
    const CardLayout with = cardLayout(QStringLiteral("polaroid"), 144, 0.8, true);
    ASSERT_TRUE(without.strip);
    EXPECT_EQ(*without.strip, *with.strip);
    EXPECT_EQ(without.size, with.size);
    // The picture area stays square whatever the picture's shape.
    EXPECT_DOUBLE_EQ(without.image.width(), without.image.height());
}

} // namespace
