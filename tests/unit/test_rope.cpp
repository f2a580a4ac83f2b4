#include "string/geometry.h"
#include "string/rope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

double pathLength(const Rope& r)
{
    double total = 0;
    for (int i = 0; i + 1 < Rope::n; ++i)
        total += len(r.pts[size_t(i + 1)] - r.pts[size_t(i)]);
    return total;
}

Rope straightRope(QPointF a, QPointF b, double factor)
{
    Rope r;
    r.pins = {{0, a}, {Rope::n - 1, b}};
    r.layoutStraight();
    r.updateLength(factor);
    return r;
}

Rope::StepInput quiet(double t = 0)
{
    Rope::StepInput in;
    in.time = t;
    in.mouse = QPointF(-9999, -9999);
    in.bounds = QSizeF(1440, 660);
    return in;
}

TEST(RopeLayout, StraightBetweenNailsAndAtRest)
{
    Rope r;
    r.pins = {{0, QPointF(0, 40)}, {20, QPointF(200, 100)}, {59, QPointF(590, 40)}};
    r.layoutStraight();
    EXPECT_EQ(r.pts[0], QPointF(0, 40));
    EXPECT_EQ(r.pts[20], QPointF(200, 100));
    EXPECT_EQ(r.pts[59], QPointF(590, 40));
    EXPECT_NEAR(r.pts[10].x(), 100, 1e-9);
    EXPECT_NEAR(r.pts[10].y(), 70, 1e-9);
    EXPECT_NEAR(r.pts[40].x(), 200 + 390.0 * 20 / 39, 1e-9);
    EXPECT_EQ(r.pts, r.old);
}

TEST(RopeLayout, RestLengthFollowsTheEndsOnly)
{
    Rope r = straightRope(QPointF(10, 46), QPointF(600, 46), 1.0);
    EXPECT_DOUBLE_EQ(r.seg, 590.0 / 59);
    r.pins[30] = QPointF(300, 200); // a middle nail doesn't change the rope's length
    r.updateLength(1.06);
    EXPECT_DOUBLE_EQ(r.seg, 1.06 * 590.0 / 59);
}

TEST(RopeStep, DefaultSagSettlesIntoACurveOfTheRightLength)
{
    const QPointF a(57.6, 46), b(1382.4, 46);
    Rope r = straightRope(a, b, 1.06);
    double t = 0;
    for (int i = 0; i < 60 * 20; ++i) {
        t += Rope::dt;
        r.step(quiet(t));
    }
    // Thirty constraint passes per step leave the chain slightly stretched under its own weight
    // (about 2 % on a 1440-point screen); it never comes out shorter than its rest length.
    const double span = len(b - a);
    const double ratio = pathLength(r) / (1.06 * span);
    EXPECT_GT(ratio, 1.0);
    EXPECT_LT(ratio, 1.03);
    EXPECT_LT(r.largestMove(), 0.01) << "the string should come to rest";
    // It sags: the middle hangs well below the ends, and symmetrically.
    EXPECT_GT(r.pts[30].y(), 46 + 100);
    EXPECT_NEAR(r.pts[10].y(), r.pts[49].y(), 1.0);
}

TEST(RopeStep, LooserStringsHangLower)
{
    double lastMiddle = 0;
    for (double sag : {0.0, 0.01, 0.06, 0.2}) {
        Rope r = straightRope(QPointF(40, 46), QPointF(1000, 46), 1 + sag);
        for (int i = 0; i < 600; ++i)
            r.step(quiet());
        EXPECT_GT(r.pts[30].y(), lastMiddle) << sag;
        lastMiddle = r.pts[30].y();
    }
}

TEST(RopeStep, NeighbouringFixedPointsAreNeverPulledTogether)
{
    // Adjacent nails far apart, and a held point next to a nail.
    Rope r = straightRope(QPointF(20, 40), QPointF(620, 40), 1.02);
    r.pins[10] = QPointF(100, 40);
    r.pins[11] = QPointF(400, 300);
    Rope::StepInput in = quiet();
    in.grabbed = 12;
    in.heldTarget = QPointF(700, 500);
    for (int i = 0; i < 30; ++i)
        r.step(in);
    EXPECT_EQ(r.pts[10], QPointF(100, 40));
    EXPECT_EQ(r.pts[11], QPointF(400, 300));
    EXPECT_EQ(r.pts[12], QPointF(700, 500));
}

namespace {

// The length constraints one pass after another, each from the first segment to the last.
void solveOnePassAtATime(Rope::Points& pts, const std::array<bool, Rope::n>& fixed, double seg)
{
    for (int pass = 0; pass < Rope::constraintPasses; ++pass)
        for (size_t l = 0; l + 1 < Rope::n; ++l) {
            if (fixed[l] && fixed[l + 1]) continue;
            const QPointF delta = pts[l + 1] - pts[l];
            const double dist = std::max(len(delta), 0.001);
            const double c = (dist - seg) / dist;
            if (fixed[l]) {
                pts[l + 1] -= delta * c;
            } else {
                const QPointF corr = delta * (c * (fixed[l + 1] ? 1.0 : 0.5));
                pts[l] += corr;
                if (!fixed[l + 1]) pts[l + 1] -= corr;
            }
        }
}

} // namespace

TEST(RopeConstraints, TheSameFiguresAsOnePassAfterAnother)
{
    struct Case
    {
        const char* name;
        std::vector<size_t> fixed; // besides both ends; all of them when `everyPoint`
        double seg;
        std::function<QPointF(double)> at; // point i's place
        bool everyPoint = false;
    };
    const Case cases[] = {
        {"slack string swept sideways",
         {},
         10.5,
         [](double i) { return QPointF(20 + 9.8 * i, 40 + std::fmod(i, 7) * 3); }},
        {"stretched far past its length",
         {},
         4,
         [](double i) { return QPointF(10 + 20 * i, 60 - std::fmod(i, 2) * 9); }},
        {"nail in the middle, held point beside it",
         {30, 31},
         10,
         [](double i) { return QPointF(15 + 10 * i, i == 31 ? 400 : 50 + std::sin(0.3 * i) * 40); }},
        {"fixed points at the second and the second to last",
         {1, Rope::n - 2},
         8,
         [](double i) { return QPointF(5 + 11 * i, 30 + 2 * std::fmod(i * i, 13)); }},
        {"points that coincide", {}, 10, [](double i) { return QPointF(100 + 40 * std::floor(i / 4), 80); }},
        {"every point fixed", {}, 10, [](double i) { return QPointF(3 * i, 7 * i); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<bool, Rope::n> fixed{};
        fixed.front() = fixed.back() = true;
        for (size_t k : c.fixed)
            fixed[k] = true;
        if (c.everyPoint) fixed.fill(true);
        Rope::Points pts, expected;
        for (size_t i = 0; i < Rope::n; ++i)
            pts[i] = c.at(double(i));
        expected = pts;
        solveOnePassAtATime(expected, fixed, c.seg);
        Rope::solveConstraints(pts, fixed, c.seg);
        for (size_t i = 0; i < Rope::n; ++i) {
            // To the bit: a string at rest must come to rest in exactly the same place.
            EXPECT_EQ(std::memcmp(&pts[i], &expected[i], sizeof(QPointF)), 0)
                << "point " << i << ": " << pts[i].x() << ", " << pts[i].y() << " for " << expected[i].x()
                << ", " << expected[i].y();
        }
    }
}

TEST(RopeStep, CoincidentFreePointsDoNotBlowUp)
{
    Rope r = straightRope(QPointF(0, 50), QPointF(590, 50), 1.0);
    r.pts[20] = r.pts[21];
    r.old = r.pts;
    r.step(quiet());
    for (const QPointF& p : r.pts) {
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    }
}

TEST(RopeStep, HeldNailStaysInsideTheViewButAHeldPointFollowsAnywhere)
{
    Rope r = straightRope(QPointF(40, 46), QPointF(960, 46), 1.06);
    Rope::StepInput in = quiet();
    in.bounds = QSizeF(1000, 600);
    in.grabbed = 59;
    in.heldTarget = QPointF(5000, 900);
    r.step(in);
    EXPECT_EQ(r.pins[59], QPointF(992, 330));
    // The rest length follows the end as it moves.
    EXPECT_NEAR(r.seg, 1.06 * len(QPointF(992, 330) - QPointF(40, 46)) / 59, 1e-9);

    in.grabbed = 30;
    in.heldTarget = QPointF(-300, 5000);
    const QPointF before = r.pts[30];
    r.step(in);
    EXPECT_EQ(r.pts[30], QPointF(-300, 5000));
    EXPECT_EQ(r.old[30], before);
}

TEST(RopeStep, PointerBrushesOnlyAtHumanSpeeds)
{
    for (const auto& [move, expectPush] :
         {std::pair{QPointF(0, 20), true}, std::pair{QPointF(0, 260), false}}) {
        Rope r = straightRope(QPointF(0, 50), QPointF(590, 50), 1.0);
        Rope::StepInput in = quiet();
        in.mouse = r.pts[30];
        in.mouseMove = move;
        Rope untouched = r;
        r.step(in);
        untouched.step(quiet());
        const double push = r.pts[30].y() - untouched.pts[30].y();
        if (expectPush)
            EXPECT_GT(push, 1.0);
        else
            EXPECT_NEAR(push, 0, 1e-9);
    }
}

// Pulls the middle of a settled string (nails 46 points down, the default sag) `depth` points
// down within a quarter second, lets go, and returns the highest any free point went in the
// four seconds after.
double highestAfterYank(double depth)
{
    Rope r = straightRope(QPointF(58, 46), QPointF(1382, 46), 1.06);
    for (int i = 0; i < 600; ++i)
        r.step(quiet());
    const QPointF held = r.pts[30];
    for (int i = 1; i <= 15; ++i) {
        Rope::StepInput in = quiet();
        in.grabbed = 30;
        in.heldTarget = held + QPointF(0, depth * i / 15);
        r.step(in);
    }
    double top = 1e9;
    for (int i = 0; i < 240; ++i) {
        r.step(quiet());
        for (int k = 1; k < Rope::n - 1; ++k)
            top = std::min(top, r.pts[size_t(k)].y());
    }
    return top;
}

TEST(RopeStep, AHardYankDoesNotThrowTheStringOutOfTheWindow)
{
    // Pulled down 250 points fast and let go, the string springs up past its nails; the
    // window's top edge stops it at the highest place a nail may sit, and no lower.
    EXPECT_NEAR(highestAfterYank(250), Rope::ceiling, 1e-9);
    // A gentle pull stays well clear of the edge and is not touched by it.
    EXPECT_GT(highestAfterYank(40), 40);
}

TEST(RopeGeometry, NearestPointAndItsReach)
{
    Rope r = straightRope(QPointF(0, 0), QPointF(590, 0), 1.0);
    EXPECT_EQ(r.nearestPoint(QPointF(15, 0), 100), 1);   // halfway between 1 and 2: lower wins
    EXPECT_EQ(r.nearestPoint(QPointF(300, 25), 25), 30); // exactly at the radius still counts
    EXPECT_FALSE(r.nearestPoint(QPointF(300, 25.01), 25).has_value());
}

TEST(RopeGeometry, ClampPinTable)
{
    const QSizeF view(1000, 600);
    struct Case
    {
        QPointF in, out;
    };
    for (const Case& c : {Case{{500, 60}, {500, 60}}, Case{{-50, -5}, {8, 8}}, Case{{2000, 900}, {992, 330}},
                          Case{{992, 330}, {992, 330}}}) {
        EXPECT_EQ(Rope::clampPin(c.in, view), c.out);
    }
    // Narrower than 16 points: the upper bound wins.
    EXPECT_EQ(Rope::clampPin(QPointF(0, 0), QSizeF(10, 10)), QPointF(2, 5.5));
}

TEST(RopeGeometry, PathHasACornerAtEachMiddleNail)
{
    Rope r = straightRope(QPointF(0, 0), QPointF(590, 0), 1.0);
    r.pins[20] = QPointF(200, 80);
    r.layoutStraight();
    const QPainterPath path = r.ropePath();
    EXPECT_EQ(path.elementAt(0), r.pts[0]);
    const QPointF end = path.elementAt(path.elementCount() - 1);
    EXPECT_EQ(end, r.pts[59]);
    bool passesNail = false;
    for (int i = 0; i < path.elementCount(); ++i)
        passesNail = passesNail || (path.elementAt(i).isLineTo() && QPointF(path.elementAt(i)) == r.pts[20]);
    EXPECT_TRUE(passesNail);
}

TEST(Smooth, EaseTable)
{
    EXPECT_DOUBLE_EQ(smooth(0, 1, -1), 0);
    EXPECT_DOUBLE_EQ(smooth(0, 1, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(smooth(0, 1, 2), 1);
    EXPECT_DOUBLE_EQ(smooth(0, 10, 2.5), 0.15625);
    EXPECT_DOUBLE_EQ(smooth(1, 1, 1), 0); // 0/0
}

} // namespace
