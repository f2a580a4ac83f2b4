#include "string_fixture.h"

#include "string/geometry.h"

namespace {

using FrameTick = StringFixture;

TEST_F(FrameTick, PointerDistanceDecidesNear)
{
    settle();
    const QPointF bottom = view->state().rope.pts[30];
    // Points 29 and 30 are the middle pair of 0 to 59. Near-equal heights mean the low point is
    // here, so a distance straight down from point 30 is the distance to the whole string.
    ASSERT_NEAR(view->state().rope.pts[29].y(), bottom.y(), 0.5);

    pointAt(bottom + QPointF(0, 81));
    view->tick(5);
    EXPECT_EQ(view->tick(5), 5) << "81 points away is not near";

    pointAt(bottom + QPointF(0, 79));
    EXPECT_EQ(view->tick(5), 60) << "79 points away is near";
    // tick(5) is worth 12 steps. lastNear is stamped before them, so the clock ends 12/60 = 0.2 s
    // ahead of it; stamping afterwards would give 0.
    EXPECT_NEAR(view->state().clock.time - view->state().clock.lastNear, 12 / 60.0, 1e-9)
        << "near as the frame began";

    // The same spot over another window does not count: the pointer isn't on the string.
    desktop.topmost = 4242;
    view->tick(60);
    EXPECT_EQ(view->state().gesture.mouse, QPointF(-9999, -9999));
}

// The pointer standing still while the window moves under it lands elsewhere on the string.
TEST_F(FrameTick, AStillPointerIsMappedAgainWhenTheWindowMoves)
{
    settle();
    pointAt(view->state().rope.pts[30] + QPointF(0, 40));
    const QPointF at(desktop.pointer);
    view->tick(60);
    EXPECT_EQ(view->state().gesture.mouse, at);
    // (A window's move places its frame: where its inside lands is the platform's to say.)
    for (const QPoint to : {QPoint(100, 30), QPoint(40, 10)}) {
        view->move(to);
        view->tick(60);
        EXPECT_NE(view->state().gesture.mouse, at) << to.x() << ", " << to.y();
        EXPECT_EQ(view->state().gesture.mouse, view->mapFromGlobal(at)) << to.x() << ", " << to.y();
    }
}

TEST_F(FrameTick, QuietFrameAdvancesTheClockOnly)
{
    settle();
    pointAway();
    view->tick(5);
    // Make any step visible: a rope laid straight but declared at rest would fall if stepped.
    view->state().rope.layoutStraight();
    view->state().motion = 0;
    const auto before = view->state().rope.pts;
    const QRectF sentinel(1, 2, 3, 4);
    // An unlikely rectangle, so that a write to lastDirty shows even if it stores an empty box.
    view->state().lastDirty = sentinel;
    view->state().lastDevStep = 0;

    // Whatever pace the frame ran at, the clock gains its full length (0.2 s at 5, 0.05 s at 20),
    // while the answer stays at the resting rate.
    for (double hz : {5.0, 10.0, 20.0, 60.0}) {
        const double t = view->state().clock.time;
        EXPECT_EQ(view->tick(hz), 5);
        EXPECT_DOUBLE_EQ(view->state().clock.time, t + 1 / hz);
    }
    EXPECT_EQ(view->state().rope.pts, before);
    EXPECT_EQ(view->state().lastDirty, sentinel) << "a quiet frame redraws nothing";
}

TEST_F(FrameTick, LitLightsKeepTenFramesWhileTheUserIsAround)
{
    store.set("lights", QStringLiteral("always"));
    settle();
    view->state().clock.lightLevel = 1;
    pointAt(view->state().rope.pts[30]);
    EXPECT_EQ(view->tick(60), 60);
    // Taken before settle(), so whatever time settling uses counts towards the 20 s since the
    // pointer was last near.
    const double leftAt = view->state().clock.time;
    pointAway();
    settle();

    double hz = 60;
    while (view->state().clock.time - leftAt < 19.5) {
        hz = view->tick(hz);
        ASSERT_EQ(hz, 10) << "at " << view->state().clock.time - leftAt << " s";
    }
    while (view->state().clock.time - leftAt < 20.5)
        hz = view->tick(hz);
    EXPECT_EQ(hz, 5);
}

TEST_F(FrameTick, RatesForWhatIsHappening)
{
    settle();
    pointAway();
    EXPECT_EQ(view->tick(5), 5);

    view->state().showToast("hello");
    EXPECT_EQ(view->tick(5), 20) << "a message on the string is ambient";
    view->state().toast.reset();

    view->pluck();
    // The string already swings here, yet the answer is 20 while the message is up. Clearing the
    // toast leaves the swing as the cause, and the same string then asks for 60.
    EXPECT_EQ(view->tick(20), 20) << "the pluck's hint message is ambient";
    view->state().toast.reset();
    EXPECT_EQ(view->tick(20), 60) << "a swinging string runs at full rate with the pointer away";

    settle();
    view->state().gesture.grabbed = 30;
    EXPECT_EQ(view->tick(5), 60) << "holding the string";
    view->state().gesture.grabbed.reset();
}

TEST_F(FrameTick, StepsPerFrameKeepRealTime)
{
    pointAway();
    // steps = 60 / hz, so a frame at 20 a second does 3. motion is set again in each round so that
    // the frame really simulates.
    for (auto [hz, steps] : {std::pair{60.0, 1}, std::pair{20.0, 3}, std::pair{10.0, 6}, std::pair{5.0, 12},
                             std::pair{2.0, 30}}) {
        view->state().motion = 1;
        const double t = view->state().clock.time;
        view->tick(hz);
        EXPECT_NEAR(view->state().clock.time - t, steps / 60.0, 1e-9) << hz;
    }
}

TEST_F(FrameTick, HiddenMinuteThenThirtyStepsOnTheFirstFrame)
{
    settle();
    view->tick(5);
    const double t0 = view->state().clock.time;
    // 120 ticks half a second apart make up the minute; idleTick() has to carry the clock along
    // with the uptime although tick() isn't run.
    for (int i = 0; i < 120; ++i) {
        desktop.up += 0.5;
        view->idleTick();
    }
    EXPECT_NEAR(view->state().clock.time - t0, 60, 1.0);

    view->pluck(); // something to simulate
    const double t1 = view->state().clock.time;
    // The minute is already on the clock, so this frame owes its own half second and not the 3600
    // steps of a full catch-up.
    view->tick(2);
    EXPECT_NEAR(view->state().clock.time - t1, 30 / 60.0, 1e-9);
}

TEST_F(FrameTick, SceneClockFollowsDayNightAndIdleness)
{
    store.set("festival", QStringLiteral("auto"));
    desktop.wallClock = QDateTime(QDate(2026, 12, 17), QTime(23, 59, 50));
    desktop.idleSeconds = 41;
    view->refreshClock(true);
    EXPECT_EQ(view->state().clock.todayMD, "12-17");
    EXPECT_FALSE(view->state().clock.festival.has_value());
    EXPECT_TRUE(view->state().clock.night) << "no stored place: clock rule";
    EXPECT_TRUE(view->state().clock.idle);
    EXPECT_FALSE(view->state().clock.away);

    // Past midnight the festival changes at the next refresh; night waits for its 30 s.
    desktop.wallClock = QDateTime(QDate(2026, 12, 18), QTime(10, 0));
    desktop.idleSeconds = 600;
    // refreshClock(false) keeps the old night answer at 10 s past lastSky, although it is ten in
    // the morning by now, and works it out anew at 31 s.
    view->state().clock.time = view->state().clock.lastSky + 10;
    view->refreshClock(false);
    EXPECT_EQ(view->state().clock.festival, Festival::christmas);
    EXPECT_TRUE(view->state().clock.night);
    EXPECT_FALSE(view->state().clock.idle);
    EXPECT_TRUE(view->state().clock.away);
    view->state().clock.time = view->state().clock.lastSky + 31;
    view->refreshClock(false);
    EXPECT_FALSE(view->state().clock.night);
}

TEST_F(FrameTick, StoredPlaceUsesTheSun)
{
    // London at 17:00 in mid-December: the clock rule says day, the sun set before 16:00.
    store.set("lat", 51.5);
    store.set("lon", -0.12);
    // The zone is given outright, so the instant doesn't depend on where the test runs.
    desktop.wallClock = QDateTime(QDate(2026, 12, 15), QTime(17, 0), QTimeZone("Europe/London"));
    view->refreshClock(true);
    EXPECT_TRUE(view->state().clock.night);
}

TEST_F(FrameTick, BreezeDiesDownAfterIdlenessEnds)
{
    view->state().clock.idle = true;
    for (int i = 0; i < 400; ++i)
        view->step();
    EXPECT_DOUBLE_EQ(view->state().clock.breeze, 1);
    view->state().clock.idle = false;
    // An even fade loses about 0.004 a step: 248 steps leave roughly 0.008, and three more use up
    // the rest.
    for (int i = 0; i < 248; ++i)
        view->step();
    EXPECT_GT(view->state().clock.breeze, 0.004);
    for (int i = 0; i < 3; ++i)
        view->step();
    EXPECT_NEAR(view->state().clock.breeze, 0, 1e-9);

    store.set("breeze", false);
    view->state().clock.idle = true;
    view->step();
    EXPECT_NEAR(view->state().clock.breeze, 0, 1e-9) << "breeze off never blows";
}

// The user leaves the computer alone with the string at rest and the pointer away: the breeze
// must find its own way in, since a resting string otherwise runs no steps at all.
using IdleBreeze = PhotoStringFixture;

TEST_F(IdleBreeze, StartsOnASettledStringAndRestsAgain)
{
    PhotoRecord record;
    record.at = 30;
    Photo& card = hangRecord(record);
    settle();
    pointAway();
    // Moves the uptime by the frame's length before ticking, so that both clocks agree. With
    // tick() alone the desktop would stand still.
    auto frame = [this](double hz) {
        desktop.up += 1 / hz;
        return view->tick(hz);
    };
    double hz = frame(5);
    ASSERT_EQ(hz, 5) << "settled";
    const auto rest = view->state().rope.pts;

    desktop.idleSeconds = 41;
    desktop.up += 1.1; // the clock looks again
    hz = frame(hz);
    EXPECT_EQ(hz, 20) << "the breeze on its way in is ambient";
    EXPECT_TRUE(view->state().clock.idle);

    const double t0 = view->state().clock.time;
    while (view->state().clock.time - t0 < 4.3) {
        hz = frame(hz);
        ASSERT_EQ(hz, 20) << "at " << view->state().clock.time - t0 << " s";
    }
    EXPECT_DOUBLE_EQ(view->state().clock.breeze, 1) << "full strength after about 4.2 s";
    double farthest = 0, leftmost = 0, rightmost = 0;
    while (view->state().clock.time - t0 < 40) {
        hz = frame(hz);
        EXPECT_EQ(hz, 20);
        const auto& pts = view->state().rope.pts;
        for (size_t i = 0; i < pts.size(); ++i)
            farthest = std::max(farthest, std::abs(pts[i].x() - rest[i].x()));
        leftmost = std::min(leftmost, card.angle);
        rightmost = std::max(rightmost, card.angle);
    }
    // Along its span the string only leans a little; the card swings both ways.
    EXPECT_GT(farthest, 0.5) << "the string moves";
    EXPECT_LT(leftmost, -0.03);
    EXPECT_GT(rightmost, 0.03);

    // 240 s without input: the breeze eases out and the string comes to rest.
    desktop.idleSeconds = 241;
    desktop.up += 1.1;
    const double t1 = view->state().clock.time;
    // The 60 s bound ends the loop if the string doesn't come to rest; the check after it then
    // fails instead of the test hanging.
    while (hz != 5 && view->state().clock.time - t1 < 60)
        hz = frame(hz);
    EXPECT_EQ(hz, 5) << "at rest again";
    EXPECT_LT(view->state().clock.breeze, 0.01);
    EXPECT_GT(view->state().clock.time - t1, 4.1) << "eased out, not stopped dead";
}

TEST_F(FrameTick, RedrawCoversThisAndLastFrameContent)
{
    pointAway();
    view->state().motion = 1;
    view->tick(60);
    const QRectF box = view->state().contentBox();
    EXPECT_EQ(view->state().lastDirty, box);
    EXPECT_TRUE(QRectF(view->rect()).contains(box));
    // With no photos the message area under the middle is part of it.
    const QPointF a = view->state().rope.pts[30];
    // The area is 520 wide and centred on point 30. It is cut to the view because the box is too.
    EXPECT_TRUE(box.contains(QRectF(a.x() - 260, a.y(), 520, 140).intersected(view->rect())));
}

} // namespace
