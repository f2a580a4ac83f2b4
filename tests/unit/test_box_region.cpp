#include "scene/box_region.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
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
