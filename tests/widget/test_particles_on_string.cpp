#include "string_fixture.h"

#include "string/geometry.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>

namespace {

/// The fake desktop's day is 15 June: a photo with the birthday "06-15" has it today.
class ParticlesOnString : public PhotoStringFixture
{
protected:
    Photo& hangAt(int at, std::optional<QString> birthday = std::nullopt)
    {
        PhotoRecord r;
        r.file = QStringLiteral("X.jpg");
        r.at = at;
        r.birthday = birthday;
        Photo& ph = hangRecord(r);
        return ph;
    }

    QPointF centre(const Photo& ph) const { return PhotoList::cardCenter(view->state().rope, ph); }

    void tap(QPointF p)
    {
        pointAt(p);
        QTest::mousePress(view.get(), Qt::LeftButton, {}, p.toPoint());
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, p.toPoint());
    }

    int count(Kind kind) const
    {
        const auto& all = view->state().particles.particles;
        return int(
            std::count_if(all.begin(), all.end(), [kind](const Particle& q) { return q.kind == kind; }));
    }

    /// The scene painted into a transparent image the size of the view.
    QImage paint()
    {
        QImage img(view->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        view->renderer().paint(p, view->state(), view->wallNow());
        return img;
    }
};

TEST_F(ParticlesOnString, TapOnABirthdayPhotoThrowsConfettiAtTheCard)
{
    Photo& plain = hangAt(15);
    Photo& birthday = hangAt(40, QStringLiteral("06-15"));
    view->refreshClock(true);
    view->state().particles.clear(); // the birthday burst of the refresh is another test's
    settle();

    tap(centre(plain));
    EXPECT_EQ(view->state().particles.particles.size(), 0u) << "no birthday, no confetti";
    EXPECT_NE(plain.spin, 0) << "it was a tap";

    const QPointF at = centre(birthday);
    tap(at);
    ASSERT_EQ(count(Kind::confetti), 70);
    for (const Particle& q : view->state().particles.particles)
        EXPECT_EQ(q.p, at);

    // With birthdays switched off the photo is an ordinary one.
    store.set("birthdays", false);
    reloadConfig();
    view->state().particles.clear();
    tap(centre(birthday));
    EXPECT_EQ(view->state().particles.particles.size(), 0u);
}

TEST_F(ParticlesOnString, TapDuringHoliThrowsAPuffAndAPressThatSlidesDoesNot)
{
    Photo& ph = hangAt(30);
    settle();
    view->state().clock.festival = Festival::holi;
    tap(centre(ph));
    EXPECT_EQ(count(Kind::puff), 1);
    EXPECT_EQ(view->state().particles.particles[0].p, centre(ph));

    view->state().particles.clear();
    const QPointF from = centre(ph);
    pointAt(from);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, from.toPoint());
    QTest::mouseMove(view.get(), (from + QPointF(40, 0)).toPoint());
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, (from + QPointF(40, 0)).toPoint());
    EXPECT_EQ(count(Kind::puff), 0) << "a slide is not a tap";
}

TEST_F(ParticlesOnString, BirthdayConfettiAtTheClockRefreshButNotWhileAway)
{
    Photo& ph = hangAt(30, QStringLiteral("06-15"));
    settle();
    StringState& s = view->state();

    desktop.idleSeconds = 700; // away
    desktop.up += 2;
    view->refreshClock(false);
    EXPECT_EQ(count(Kind::confetti), 0) << "nobody there to see it";

    desktop.idleSeconds = 0;
    view->refreshClock(false);
    ASSERT_EQ(count(Kind::confetti), 70);
    const QPointF c = centre(ph);
    EXPECT_EQ(s.particles.particles[0].p, QPointF(c.x(), c.y() - ph.layout().size.height() / 2))
        << "from the card's top centre";

    view->refreshClock(false);
    EXPECT_EQ(count(Kind::confetti), 70) << "once per half hour";
}

TEST_F(ParticlesOnString, NoConfettiPilesUpWhileTheStringCannotBeSeen)
{
    hangAt(30, QStringLiteral("06-15"));
    settle();
    // Hidden (or covered) for two hours: the idle tick keeps the clock, but throws nothing.
    for (int i = 0; i < 2 * 3600; ++i) {
        desktop.up += 1.01;
        view->idleTick();
    }
    EXPECT_GT(view->state().clock.time, 7200);
    EXPECT_EQ(count(Kind::confetti), 0);
    // In view again: the first frame's clock refresh throws one burst.
    desktop.up += 1.01;
    view->tick(5);
    EXPECT_EQ(count(Kind::confetti), 70);
}

TEST_F(ParticlesOnString, ParticlesKeepTheSceneAmbientAndGrowTheContentBox)
{
    // A tall view, so that the string's own box ends well above its bottom.
    view->resize(1440, 1400);
    settle();
    pointAway();
    view->tick(5);
    ASSERT_EQ(view->tick(5), 5) << "a quiet string";

    StringState& s = view->state();
    const QRectF before = s.contentBox();
    const QPointF low(700, 1200);
    ASSERT_FALSE(before.contains(low + QPointF(0, 50)));
    s.particles.confetti(low);
    EXPECT_TRUE(s.contentBox().contains(low + QPointF(0, 50))) << "a 180-point square about it";
    // An old puff's glow reaches far beyond 90 points: all of it is redrawn.
    Particle puff;
    puff.kind = Kind::puff;
    puff.p = QPointF(700, 1100);
    puff.size = 10 + 14 * 4.5;
    puff.age = 4.5;
    puff.life = 5;
    s.particles.particles.push_back(puff);
    EXPECT_TRUE(s.contentBox().contains(QPointF(700 + 2.6 * puff.size - 1, 1100)));
    EXPECT_TRUE(s.contentBox().contains(QPointF(700, 1100 + 2.6 * puff.size - 1)));
    EXPECT_EQ(view->tick(5), 20) << "particles in the air move by themselves";

    // Until the last one has gone: 4.5 s of confetti, whichever way it falls.
    double hz = 20;
    for (int i = 0; i < 200 && !s.particles.particles.empty(); ++i)
        hz = view->tick(hz);
    EXPECT_TRUE(s.particles.particles.empty());
    view->tick(hz);
    EXPECT_EQ(view->tick(5), 5);
}

TEST_F(ParticlesOnString, WinterSnowFallsWhileThePointerIsNearAndSettlesOnTheString)
{
    view->state().clock.festival = Festival::winter;
    settle();
    const QPointF mid = view->state().rope.pts[30];
    pointAt(mid + QPointF(0, 60)); // near, and resting
    double hz = 60;
    for (int i = 0; i < 60 * 40; ++i)
        hz = view->tick(hz);
    StringState& s = view->state();
    EXPECT_GT(count(Kind::snow), 20);
    EXPECT_LE(s.particles.particles.size(), 170u);
    EXPECT_GT(*std::max_element(s.particles.snow.begin(), s.particles.snow.end()), 3)
        << "forty seconds of snow lie on the string";

    // The snow lies on top of the string, white.
    const QImage img = paint();
    const int x = int(std::lround(mid.x()));
    int white = 0;
    for (int y = int(s.rope.pts[30].y()) - 10; y < int(s.rope.pts[30].y()); ++y) {
        const QColor c = img.pixelColor(x, y);
        white += c.alpha() > 200 && c.red() > 230 && c.green() > 230 && c.blue() > 230;
    }
    EXPECT_GE(white, 2);

    // Input: the window takes the pointer where the snow and the flakes are drawn.
    view->grab();
    const QRegion shape = view->drawnRegion();
    // (A flake within half a point of the window's right edge rounds to the pixel beyond it.)
    for (const Particle& q : s.particles.particles) {
        const QPoint at = q.p.toPoint();
        if (at.y() > 0 && at.y() < 500 && view->rect().contains(at)) {
            EXPECT_TRUE(shape.contains(at)) << q.p.x() << "," << q.p.y();
        }
    }
}

TEST_F(ParticlesOnString, SettledSnowIsDrawnOnlyWhereItLiesDeepEnough)
{
    settle();
    StringState& s = view->state();
    const double h = cfg().thickness;
    auto whiteAbove = [&](int i) {
        const QImage img = paint();
        const QPointF p = s.rope.pts[size_t(i)];
        const QColor c = img.pixelColor(int(std::lround(p.x())), int(std::lround(p.y() - h / 2 - 2)));
        return c.alpha() > 200 && c.red() > 230 && c.blue() > 230;
    };
    EXPECT_FALSE(whiteAbove(20));
    s.particles.snow[20] = 0.2;
    s.particles.snow[21] = 0.2;
    EXPECT_FALSE(whiteAbove(20)) << "0.4 over a segment's two ends is not drawn";
    s.particles.snow[20] = 4;
    s.particles.snow[21] = 4;
    EXPECT_TRUE(whiteAbove(20));
}

} // namespace
