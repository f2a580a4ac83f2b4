#include "scene/box_region.h"

#include <QPolygonF>
#include <QRandomGenerator>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The region as QRegion makes it, box by box.
QRegion unitedOneByOne(const std::vector<QRect>& boxes, const QRect& within)
{
    QRegion r;
    for (const QRect& b : boxes)
        r += b;
    return r & within;
}

// The same area as QRegion's, in no more rectangles, each band as wide as it can be and as tall:
// the same boxes in any order make the same rectangles, so that a region compares equal to the
// last one made of the same boxes (a region compares rectangle for rectangle, and the window's
// input shape is set again when it differs).
void expectSameRegion(std::vector<QRect> boxes, const QRect& within, const char* what)
{
    const QRegion expected = unitedOneByOne(boxes, within);
    std::vector<QRect> shuffled(boxes.rbegin(), boxes.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + qsizetype(shuffled.size() / 3), shuffled.end());
    const QRegion made = regionOfBoxes(boxes, within);
    EXPECT_TRUE((made ^ expected).isEmpty()) << what;
    EXPECT_EQ(made.boundingRect(), expected.boundingRect()) << what;
    EXPECT_LE(made.rectCount(), expected.rectCount()) << what;
    const QRegion again = regionOfBoxes(shuffled, within);
    ASSERT_EQ(again.rectCount(), made.rectCount()) << what;
    EXPECT_TRUE(std::equal(made.begin(), made.end(), again.begin())) << what << ": another order";
    // Rows of rectangles top to bottom, each row's rectangles apart and left to right.
    for (auto r = made.begin(); r != made.end(); ++r) {
        if (r == made.begin()) continue;
        const QRect& before = *(r - 1);
        if (before.top() == r->top()) {
            EXPECT_EQ(before.bottom(), r->bottom()) << what;
            EXPECT_LT(before.right() + 1, r->left()) << what;
        } else {
            EXPECT_GT(r->top(), before.bottom()) << what;
        }
    }
}

} // namespace

TEST(BoxRegion, CoversWhatTheBoxesCoverRectangleForRectangle)
{
    const QRect window(0, 0, 1440, 660);
    expectSameRegion({}, window, "no boxes");
    expectSameRegion({QRect(-50, -50, 20, 20), QRect(1500, 10, 5, 5)}, window, "all outside");
    expectSameRegion({QRect(10, 10, 30, 30), QRect(10, 10, 30, 30)}, window, "the same box twice");
    expectSameRegion({QRect(10, 10, 30, 30), QRect(40, 10, 30, 30)}, window, "side by side, touching");
    expectSameRegion({QRect(10, 10, 30, 30), QRect(10, 40, 30, 30)}, window, "one above the other, touching");
    expectSameRegion({QRect(10, 10, 30, 30), QRect(10, 41, 30, 30)}, window, "a row apart");
    expectSameRegion({QRect(0, 0, 100, 100), QRect(20, 20, 10, 10)}, window, "one inside another");
    expectSameRegion({QRect(-10, 600, 100, 100), QRect(1400, -5, 60, 30)}, window,
                     "across the window's edges");
    expectSameRegion({QRect(0, 0, 10, 10), QRect(20, 0, 10, 10), QRect(0, 10, 30, 10), QRect(0, 20, 10, 10),
                      QRect(20, 20, 10, 10)},
                     window, "bands that come apart and together again");

    // Boxes as a string and its cards make them: many small ones along a curve, and strips.
    QRandomGenerator rng(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<QRect> boxes;
        const int count = 1 + int(rng.bounded(400));
        for (int k = 0; k < count; ++k) {
            const int x = int(rng.bounded(1500)) - 30, y = int(rng.bounded(700)) - 20;
            boxes.emplace_back(x, y, 1 + int(rng.bounded(rng.bounded(2) ? 40 : 200)),
                               1 + int(rng.bounded(60)));
        }
        expectSameRegion(boxes, window, "random boxes");
    }
}

// The upright rectangle inside a turned one lies inside it, and as far as its corners reach: grown
// by half a point past its margin, a corner of it falls outside.
TEST(UprightInside, LiesInsideTheTurnedRectangleAndReachesItsSides)
{
    struct Case
    {
        QRectF rect;
        double degrees;
        double margin;
    };
    const QPointF pivot(700, 40);
    for (const Case c : {Case{QRectF(-55, 6, 110, 150), 0, 0}, Case{QRectF(-55, 6, 110, 150), 3, 2},
                         Case{QRectF(-55, 6, 110, 150), -7, 4}, Case{QRectF(-80, 6, 160, 110), 20, 1},
                         Case{QRectF(-40, 6, 80, 80), -30, 0}}) {
        SCOPED_TRACE(c.degrees);
        const double angle = c.degrees * M_PI / 180;
        QTransform t;
        t.translate(pivot.x(), pivot.y());
        t.rotateRadians(-angle);
        const QPolygonF turned = t.map(QPolygonF(c.rect));
        const QRectF inside = uprightInside(c.rect, angle, pivot, c.margin);
        ASSERT_FALSE(inside.isEmpty());
        // Without its margin, just inside the turned rectangle; half a point larger, partly out.
        const double in = c.margin - 0.01, out = c.margin + 0.5;
        const QRectF within = inside.adjusted(-in, -in, in, in),
                     grown = inside.adjusted(-out, -out, out, out);
        int outside = 0;
        for (const QPointF& corner :
             {grown.topLeft(), grown.topRight(), grown.bottomLeft(), grown.bottomRight()})
            outside += turned.containsPoint(corner, Qt::OddEvenFill) ? 0 : 1;
        for (const QPointF& corner :
             {within.topLeft(), within.topRight(), within.bottomLeft(), within.bottomRight()})
            EXPECT_TRUE(turned.containsPoint(corner, Qt::OddEvenFill)) << corner.x() << ", " << corner.y();
        EXPECT_GE(outside, 2);
        // A card hanging nearly upright keeps most of its face.
        if (std::abs(c.degrees) <= 3) {
            EXPECT_GT(within.width() * within.height(), 0.85 * c.rect.width() * c.rect.height());
        }
    }
    // Turned by 45° no upright rectangle touches all four sides; a margin can leave nothing.
    EXPECT_TRUE(uprightInside(QRectF(-55, 6, 110, 150), M_PI / 4, pivot, 0).isEmpty());
    EXPECT_TRUE(uprightInside(QRectF(-5, 0, 10, 10), 0, pivot, 5).isEmpty());
}
