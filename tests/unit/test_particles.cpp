#include "scene/particle_drawing.h"
#include "string/particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

/// The same number every time: 0.2 spawns a flake and lets every landing flake slip on (heads);
/// 0.9 spawns none and settles every flake that touches the string (tails).
class Constant : public RandomSource
{
public:
    explicit Constant(double value) : value_(value) {}
    double uniform() override { return value_; }

private:
    double value_;
};

constexpr double dt = Rope::dt;

/// A string laid straight from (0, 100) to (590, 100), a point every 10 points, in a 600 × 400
/// view; particles drawing from a fixed seed unless a test hands in a constant.
class ParticlesTest : public ::testing::Test
{
protected:
    Rope rope;
    Particles air{std::make_unique<SeededRandom>(7)};

    void SetUp() override
    {
        rope.pins[0] = QPointF(0, 100);
        rope.pins[Rope::n - 1] = QPointF(590, 100);
        rope.layoutStraight();
    }

    Particles::World world(std::optional<Festival> festival = std::nullopt, bool awake = true,
                           double time = 10)
    {
        return {&rope, time, festival, awake, QSizeF(600, 400)};
    }

    static Particle flake(QPointF p, QPointF v = QPointF(0, 30), double life = 40)
    {
        Particle q;
        q.p = p;
        q.v = v;
        q.life = life;
        q.kind = Kind::snow;
        q.size = 2;
        q.seed = 0;
        return q;
    }

    /// New flakes come in at the top edge, 6 points above the view.
    int newFlakes() const
    {
        return int(std::count_if(air.particles.begin(), air.particles.end(),
                                 [](const Particle& q) { return q.kind == Kind::snow && q.p.y() < 0; }));
    }
};

TEST_F(ParticlesTest, FallingSnowNeedsSnowyFestivalAwakePointerAndRoomInTheAir)
{
    struct Case
    {
        const char* what;
        std::optional<Festival> festival;
        bool awake;
        int alreadyInTheAir;
        int expected;
    } cases[] = {
        {"winter, pointer near lately", Festival::winter, true, 0, 1},
        {"christmas", Festival::christmas, true, 0, 1},
        {"winter, pointer away for 20 s", Festival::winter, false, 0, 0},
        {"holi brings no snow", Festival::holi, true, 0, 0},
        {"no festival", std::nullopt, true, 0, 0},
        {"169 in the air: room for one more", Festival::winter, true, 169, 1},
        {"170 in the air: full", Festival::winter, true, 170, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        air.setRandom(std::make_unique<Constant>(0.2));
        air.clear();
        // Flakes low in the view, far below the string, that live on through the step.
        for (int i = 0; i < c.alreadyInTheAir; ++i)
            air.particles.push_back(flake(QPointF(i % 600, 300)));
        air.updateParticles(dt, world(c.festival, c.awake));
        EXPECT_EQ(newFlakes(), c.expected);
        EXPECT_EQ(int(std::count_if(air.particles.begin(), air.particles.end(),
                                    [](const Particle& q) { return q.kind == Kind::snow; })),
                  c.alreadyInTheAir + c.expected);
    }

    // A coin below one half is needed too: about one step in two brings a flake.
    air.setRandom(std::make_unique<Constant>(0.5));
    air.clear();
    air.updateParticles(dt, world(Festival::winter));
    EXPECT_EQ(newFlakes(), 0);
}

TEST_F(ParticlesTest, FlakesInTheAirKeepFallingWhileTheUserIsAway)
{
    air.particles.push_back(flake(QPointF(305, 200), QPointF(0, 30)));
    for (int i = 0; i < 60; ++i)
        air.updateParticles(dt, world(Festival::winter, false, 10 + i * dt));
    ASSERT_EQ(air.particles.size(), 1u);
    EXPECT_NEAR(air.particles[0].p.y(), 230, 1e-6) << "30 points a second";
    EXPECT_NEAR(air.particles[0].age, 1, 1e-9);
}

TEST_F(ParticlesTest, ALandingFlakeAddsDepthUpToSixAndLeaves)
{
    for (double before : {0.0, 2.0, 5.9, 6.0}) {
        SCOPED_TRACE(before);
        air.setRandom(std::make_unique<Constant>(0.9)); // tails: it settles
        air.clear();
        air.snow[20] = before;
        // Just above the segment from point 20 (x 200) to 21 (x 210), falling onto it.
        air.particles.push_back(flake(QPointF(205, 99)));
        air.updateParticles(dt, world(Festival::winter));
        EXPECT_TRUE(air.particles.empty()) << "the flake settled";
        // This step's melt came first, then the flake.
        EXPECT_DOUBLE_EQ(air.snow[20], std::min(std::max(before - 0.0005, 0.0) + 0.35, 6.0));
        if (before == 5.9) {
            EXPECT_EQ(air.snow[20], 6) << "5.9 and a flake make exactly the most there can be";
        }
        EXPECT_EQ(air.snow[21], 0) << "on the segment's first point";
    }
}

TEST_F(ParticlesTest, AFlakeSettlesOnlyWithinTwoPointsOfTheStringAndOnTails)
{
    struct Case
    {
        const char* what;
        double y;     // where the flake is before the step (it falls 0.5 points in it)
        double coin;  // the random source's one number
        bool settles; //
    } cases[] = {
        {"on the string, tails", 99.5, 0.9, true},
        {"on the string, heads: slips past", 99.5, 0.2, false},
        {"1.9 points above after the step", 97.6, 0.9, true},
        {"2.1 points above after the step", 97.4, 0.9, false},
        {"well below", 120, 0.9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        air.setRandom(std::make_unique<Constant>(c.coin));
        air.clear();
        air.particles.push_back(flake(QPointF(305, c.y), QPointF(0, 30)));
        air.updateParticles(dt, world()); // no festival: nothing new spawns
        EXPECT_EQ(air.particles.empty(), c.settles);
        EXPECT_EQ(air.snow[30] > 0, c.settles);
    }
}

TEST_F(ParticlesTest, ANearlyVerticalSegmentCatchesNoSnow)
{
    // Points 30 and 31 stand almost one above the other, 10 points down and a sixteenth of a
    // point across (no snow), or an eighth (snow). Both are exact in binary, unlike 0.1.
    for (double across : {0.0625, 0.125}) {
        SCOPED_TRACE(across);
        rope.pts[30] = QPointF(300, 100);
        rope.pts[31] = QPointF(300 + across, 110);
        rope.old = rope.pts;
        air.setRandom(std::make_unique<Constant>(0.9));
        air.clear();
        // The flake comes down half a point above the segment's line at x = 300.05; a seed that
        // cancels its sway at t = 10 keeps it at that x.
        const double x = 300 + across / 2, lineY = 100 + 10 * (x - 300) / across;
        Particle q = flake(QPointF(x, lineY - 1), QPointF(0, 30));
        q.seed = -1.3 * 10;
        air.particles.push_back(q);
        air.updateParticles(dt, world(std::nullopt, true, 10));
        const bool settled = air.particles.empty();
        EXPECT_EQ(settled, across > 0.1);
    }
}

TEST_F(ParticlesTest, SnowIsShakenOffOnlyWhenDeeperThan04AndThePointMovesFast)
{
    struct Case
    {
        double depth, move;
        bool shaken;
    } cases[] = {
        {0.4, 50, false}, {0.41, 1.5, true}, {3, 1.39, false}, {3, 1.41, true}, {3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " deep, moved " << c.move);
        // Heads: the shaken flake slips past the string rather than landing on it again.
        air.setRandom(std::make_unique<Constant>(0.2));
        air.clear();
        rope.layoutStraight();
        rope.old[40] = rope.pts[40] - QPointF(0, c.move);
        air.snow[40] = c.depth;
        air.updateParticles(dt, world(Festival::winter, false));
        const double kept = c.shaken ? c.depth * 0.65 : c.depth;
        EXPECT_DOUBLE_EQ(air.snow[40], kept - 0.0005);
        ASSERT_EQ(air.particles.size(), c.shaken ? 1u : 0u);
        if (c.shaken) {
            const Particle& q = air.particles[0];
            EXPECT_EQ(q.kind, Kind::snow);
            EXPECT_EQ(q.life, 30);
            EXPECT_GE(q.p.y(), rope.pts[40].y() + 30 * dt) << "falls from the point";
        }
    }
}

TEST_F(ParticlesTest, SettledSnowMeltsTwentyTimesFasterOnceTheSnowStops)
{
    air.snow.fill(1);
    air.updateParticles(dt, world(Festival::christmas, false));
    EXPECT_DOUBLE_EQ(air.snow[10], 1 - 0.0005);
    air.updateParticles(dt, world(std::nullopt, false));
    EXPECT_DOUBLE_EQ(air.snow[10], 1 - 0.0005 - 0.01);
    air.snow[10] = 0.004;
    air.updateParticles(dt, world(std::nullopt, false));
    EXPECT_EQ(air.snow[10], 0) << "never below zero";
}

TEST_F(ParticlesTest, ParticlesDieOfAgeOrBelowTheBottomEdge)
{
    // The view is 400 tall: gone once the new y is past 410.
    struct Case
    {
        const char* what;
        Kind kind;
        double age, y;
        bool stays;
    } cases[] = {
        {"confetti just under its 4.5 s", Kind::confetti, 4.5 - 1.5 * dt, 300, true},
        {"confetti past 4.5 s after the step", Kind::confetti, 4.5 - 0.5 * dt, 300, false},
        {"flake 10 points below the edge", Kind::snow, 0, 409, true},
        {"flake past 10 points below the edge", Kind::snow, 0, 409.8, false},
        {"puff at the end of its 5 s", Kind::puff, 5 - 0.5 * dt, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        air.clear();
        Particle q = flake(QPointF(300, c.y), QPointF(0, 30));
        q.kind = c.kind;
        q.age = c.age;
        q.life = c.kind == Kind::confetti ? Particles::confettiLife : c.kind == Kind::puff ? 5 : 40;
        air.particles.push_back(q);
        air.updateParticles(dt, world());
        EXPECT_EQ(air.particles.size(), c.stays ? 1u : 0u);
    }
}

TEST_F(ParticlesTest, AConfettiBurstIsSeventyStripsThrownUpwards)
{
    air.confetti(QPointF(100, 200));
    ASSERT_EQ(air.particles.size(), 70u);
    std::set<std::tuple<double, double, double>> colours;
    for (const Particle& q : air.particles) {
        EXPECT_EQ(q.kind, Kind::confetti);
        EXPECT_EQ(q.p, QPointF(100, 200));
        EXPECT_LT(q.v.y(), 0) << "upwards";
        const double speed = std::hypot(q.v.x(), q.v.y());
        EXPECT_GE(speed, 120 - 1e-9);
        EXPECT_LE(speed, 330 + 1e-9);
        EXPECT_GE(q.size, 0.8);
        EXPECT_LE(q.size, 1.3);
        colours.insert({q.color.r, q.color.g, q.color.b});
    }
    // Five bulb colours and gold, and nothing else.
    std::set<std::tuple<double, double, double>> allowed{{0.95, 0.78, 0.3}};
    for (const Rgb& c : lightColors)
        allowed.insert({c.r, c.g, c.b});
    for (const auto& c : colours)
        EXPECT_TRUE(allowed.count(c));
    EXPECT_GE(colours.size(), 4u) << "70 picks among six show most of them";

    // Gravity bends them back down.
    const double rising = air.particles[0].v.y();
    air.updateParticles(dt, world());
    EXPECT_DOUBLE_EQ(air.particles[0].v.y(), 0.985 * (rising + 260 * dt));
}

TEST_F(ParticlesTest, HoliPuffsRiseFromTheStringEveryOneToTwoSeconds)
{
    air.updateParticles(dt, world(Festival::holi, true, 3));
    ASSERT_EQ(air.particles.size(), 1u);
    const Particle& q = air.particles[0];
    EXPECT_EQ(q.kind, Kind::puff);
    EXPECT_NEAR(q.size, 10 + 14 * dt, 1e-12);
    EXPECT_GE(air.nextPuff, 3.8);
    EXPECT_LT(air.nextPuff, 4.8);
    // The puff starts at a clip place of the string (all at y 100 here) and rises.
    EXPECT_LT(q.p.y(), 100);
    EXPECT_GT(q.p.y(), 100 - 22 * dt - 1e-9);

    const double next = air.nextPuff;
    air.updateParticles(dt, world(Festival::holi, true, next));
    EXPECT_EQ(air.particles.size(), 1u) << "not before nextPuff has passed";
    air.updateParticles(dt, world(Festival::holi, false, next + 1));
    EXPECT_EQ(air.particles.size(), 1u) << "not while the pointer is away";
    air.updateParticles(dt, world(Festival::holi, true, next + 1));
    EXPECT_EQ(air.particles.size(), 2u);
}

TEST_F(ParticlesTest, BirthdayConfettiComesAgainOnlyAfterHalfAnHour)
{
    const QUuid id = QUuid::createUuid(), other = QUuid::createUuid();
    EXPECT_TRUE(air.birthdayBurst(id, QPointF(50, 60), 0)) << "the first refresh of the run";
    EXPECT_EQ(air.particles.size(), 70u);
    EXPECT_FALSE(air.birthdayBurst(id, QPointF(50, 60), 1800));
    EXPECT_TRUE(air.birthdayBurst(other, QPointF(50, 60), 1800)) << "each photo its own";
    EXPECT_TRUE(air.birthdayBurst(id, QPointF(50, 60), 1800.5));
    EXPECT_EQ(air.particles.size(), 210u);

    Particles restarted{std::make_unique<SeededRandom>(1)};
    EXPECT_TRUE(restarted.birthdayBurst(id, QPointF(50, 60), 1)) << "a new run bursts at once";
}

TEST(ParticleAlpha, PuffFadesInOverHalfASecondAndEveryKindFadesOut)
{
    Particle puff;
    puff.kind = Kind::puff;
    puff.life = 5;
    puff.p = QPointF(10, 100);
    struct Case
    {
        double age, alpha;
    } cases[] = {{0, 0}, {0.25, 0.17}, {0.5, 0.34}, {2, 0.34}, {4.4, 0.34 * 0.5}};
    for (const Case& c : cases) {
        puff.age = c.age;
        EXPECT_NEAR(particleAlpha(puff, 400), c.alpha, 1e-12) << "age " << c.age;
    }

    Particle flake;
    flake.kind = Kind::snow;
    flake.life = 40;
    flake.p = QPointF(10, 100);
    EXPECT_NEAR(particleAlpha(flake, 400), 0.9, 1e-12);
    flake.p.ry() = 400 - 70; // half way through the last 140 points
    EXPECT_NEAR(particleAlpha(flake, 400), 0.45, 1e-12);
    flake.p.ry() = 401; // below the bottom edge
    EXPECT_EQ(particleAlpha(flake, 400), 0);
}

TEST(RandomSourceTest, IntegersCoverBothEndsAndRealsTheirRange)
{
    SeededRandom r(3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int k = r.integer(-2, 2);
        ASSERT_GE(k, -2);
        ASSERT_LE(k, 2);
        seen.insert(k);
        const double x = r.real(0.8, 1.8);
        ASSERT_GE(x, 0.8);
        ASSERT_LT(x, 1.8);
    }
    EXPECT_EQ(seen.size(), 5u);
    Constant top(0.9999999999);
    EXPECT_EQ(top.integer(2, 57), 57);
}

} // namespace
