/*
 * Exercises the lift from three sides: the whole gesture driven through the string view, the
 * picture a LiftView draws by itself, and the controller called directly. In the gesture tests a
 * press is held while frames run, until the photo is marked lifted and its card appears in a
 * window of its own. From then on each frame moves the controller's t a fifth of the way that
 * remains towards its target, 1 for up and 0 for back on the string, and the view draws the card
 * from t. Once the card is back, the controller runs the photo's done action, which puts the photo
 * on the string again with one snap. Time is counted in frames, so the expected numbers follow
 * from that one-fifth step.
 */
#include "almanac/sound.h"
#include "cards/card_render.h"
#include "interaction/lift_controller.h"
#include "interaction/lift_view.h"
#include "store/library.h"
#include "string_fixture.h"
#include "support/fake_window_system.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Red marks a photo's small copy and blue a stored file, so one colour channel tells which picture
// a card was rendered from.
const QColor red(200, 60, 40);
const QColor blue(30, 70, 200);

class Lift : public PhotoStringFixture
{
protected:
    void SetUp() override
    {
        PhotoStringFixture::SetUp();
        view->show();
        settle();
    }

    // The list owns the photo and the tests keep the reference, which is good only as long as the
    // view: makeView() ends it. The default X.jpg is never written to the store here.
    Photo& hang(int at, QColor colour = red, QString file = QStringLiteral("X.jpg"))
    {
        PhotoRecord r;
        r.file = file;
        r.at = at;
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(colour);
        view->state().photos.hang(std::make_unique<Photo>(r, img));
        Photo& ph = view->state().photos.back();
        settle();
        return ph;
    }

    QPointF centre(const Photo& ph) const { return PhotoList::cardCenter(view->state().rope, ph); }

    // The button arrives as an event, but the frame clock reads the pointer from the desktop, so
    // both must be told the same place. The event's position is rounded to whole points.
    void press(QPointF p)
    {
        pointAt(p);
        QTest::mousePress(view.get(), Qt::LeftButton, {}, p.toPoint());
    }
    void moveTo(QPointF p)
    {
        pointAt(p);
        // Built by hand to carry the exact fractional position with the left button held. A move
        // has no button of its own, hence NoButton first.
        QMouseEvent e(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view.get(), &e);
    }
    // Leaves the desktop's pointer where the last press or move put it; only the event carries p.
    void release(QPointF p) { QTest::mouseRelease(view.get(), Qt::LeftButton, {}, p.toPoint()); }

    /// One frame of the frame clock at full rate; returns the rate the view asks for next.
    double frame() { return view->tick(60); }

    /// Presses `ph` and holds still until it lifts; returns the number of frames that took.
    int holdUntilLifted(Photo& ph)
    {
        press(centre(ph));
        int frames = 0;
        // The limit keeps a photo that never lifts from looping for ever. The loop then ends with
        // ph.lifted still false, so a caller that depends on the lift has to check it.
        while (!ph.lifted && frames < 120) {
            frame();
            ++frames;
        }
        return frames;
    }

    /// Frames until the card is fully up (within 0.002), at most 200.
    int rise()
    {
        int frames = 0;
        // After n frames 1 - t is 0.8 to the power n, which first drops below 0.002 at n = 28
        // (0.0019). The frame that lifted the photo was the first of them, so about 27 are left to
        // count here.
        while (std::abs(view->lift().t - 1) >= 0.002 && frames < 200) {
            frame();
            ++frames;
        }
        return frames;
    }
};

TEST_F(Lift, HoldingAPhotoStillLiftsItIntoAFullScreenWindowThatRisesInAbout28Frames)
{
    Photo& ph = hang(30);
    const QPointF from = view->toScreen(centre(ph));
    const QSizeF size = ph.layout().size;

    press(centre(ph));
    // 26 frames at 60 a second make 0.433 s, just short of the hold time; the 27th reaches 0.45 s.
    // One more is allowed below for rounding in the summed time.
    for (int i = 0; i < 26; ++i)
        frame();
    EXPECT_FALSE(ph.lifted) << "not before 0.45 s of scene time";
    EXPECT_EQ(view->lift().win, nullptr);
    int frames = 26;
    while (!ph.lifted && frames < 40) {
        frame();
        ++frames;
    }
    EXPECT_GE(frames, 27);
    EXPECT_LE(frames, 28);
    EXPECT_TRUE(ph.lifted);
    EXPECT_EQ(view->state().pressedPhoto(), &ph) << "the press stays with the string";
    EXPECT_EQ(rustles(), 1);
    EXPECT_EQ(snaps(), 0);
    EXPECT_EQ(view->state().photos.at(view->state().rope, centre(ph)), nullptr)
        << "a lifted photo can't be hit";

    LiftController& lift = view->lift();
    ASSERT_TRUE(lift.active());
    QWidget* win = lift.win;
    ASSERT_NE(win, nullptr);
    const QRect screen = view->screen()->geometry();
    EXPECT_EQ(win->geometry(), screen);
    // Being transparent for input matters most: this window covers the string under the pointer,
    // and the string must still get the moves and the release that end the lift.
    const Qt::WindowFlags flags = win->windowFlags();
    for (Qt::WindowType f : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus,
                             Qt::WindowTransparentForInput})
        EXPECT_TRUE(flags.testFlag(f)) << f;
    EXPECT_TRUE(win->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(win->isActiveWindow());
    EXPECT_EQ(lift.view->parentWidget(), win);
    // Where the card hung (it may have settled a little further since).
    EXPECT_NEAR(lift.view->from.x(), from.x() - screen.left(), 1);
    EXPECT_NEAR(lift.view->from.y(), from.y() - screen.top(), 1);
    EXPECT_EQ(lift.view->fromSize, size);
    EXPECT_EQ(lift.view->toSize, liftedSize(size, screen.size()));
    ASSERT_TRUE(lift.view->card.has_value());
    const double dpr = view->screen()->devicePixelRatio();
    EXPECT_EQ(lift.view->card->width(), int(std::floor(dpr * lift.view->toSize.width())))
        << "rendered once, at the lifted size and the screen's density";

    // The lift frame itself advanced the animation by one step, and the view draws that.
    EXPECT_NEAR(lift.t, 0.2, 1e-9);
    EXPECT_EQ(lift.view->t, lift.t);
    const int up = rise();
    EXPECT_GE(up + 1, 27);
    EXPECT_LE(up + 1, 29);
    // This call also runs one more step after rise(), which may stop up to 0.002 short; the exact
    // comparison with 1 below relies on it.
    EXPECT_EQ(frame(), 60) << "a held lift keeps the full frame rate";
    EXPECT_EQ(lift.t, 1) << "close enough snaps to the target";
}

TEST_F(Lift, MovingMoreThanFivePointsSlidesInsteadButAMoveOfFiveStillLifts)
{
    struct Case
    {
        QPointF move;
        bool lifts;
    };
    // (3, 4) is exactly 5 away in a straight line, so it shows that the distance counts and not
    // the sum of both axes, and that 5 itself is still within the limit.
    for (const Case& c :
         {Case{{3, 4}, true}, Case{{5, 0}, true}, Case{{6, 0}, false}, Case{{0, -6}, false}}) {
        // A new view for each case, so no photo, gesture or lift carries over. It has to be shown
        // again, as SetUp() did for the first one.
        makeView();
        view->show();
        Photo& ph = hang(30);
        // Without the rounding, the press would land up to half a point off on each axis, and a
        // move of 5 could measure as more than 5.
        const QPointF at = centre(ph).toPoint(); // where the press lands exactly
        press(at);
        frame();
        moveTo(at + c.move);
        moveTo(at); // back to where it started: the farthest distance counts
        // 40 frames are 0.67 s, well past the hold time, so a card still hanging was kept there by
        // the move and not by a short wait.
        for (int i = 0; i < 40; ++i)
            frame();
        EXPECT_EQ(ph.lifted, c.lifts) << c.move.x() << "," << c.move.y();
        EXPECT_EQ(view->lift().active(), c.lifts);
        EXPECT_EQ(view->state().draggedPhoto() == &ph, !c.lifts) << "a press that moved slides";
        release(at);
    }
}

TEST_F(Lift, DraggingALiftedPhotoFarEndsTheLiftAndSlidesIt)
{
    Photo& ph = hang(30);
    holdUntilLifted(ph);
    rise();
    // Taken from the gesture, because the 24 point limit is measured from where the press landed
    // after rounding, not from the card's centre.
    const QPointF down = view->state().gesture.downAt;

    // Within 24 points the lift holds.
    moveTo(down + QPointF(24, 0));
    frame();
    EXPECT_EQ(view->lift().target, 1);
    EXPECT_EQ(view->state().pressedPhoto(), &ph);
    EXPECT_EQ(view->state().draggedPhoto(), nullptr);

    // No frame runs between this move and the checks, so the move event itself has to turn the
    // lift round and start the slide.
    moveTo(down + QPointF(25, 0));
    EXPECT_EQ(view->lift().target, 0) << "the card flies back";
    EXPECT_EQ(view->state().draggedPhoto(), &ph);
    EXPECT_EQ(view->state().pressedPhoto(), nullptr);
    const QWidget* win = view->lift().win;
    ASSERT_NE(win, nullptr);
    const QRect screen = win->geometry();
    // The card's way back is aimed at where the photo hangs now. `from` is in the window's own
    // coordinates, hence the window's corner is taken off the screen position.
    EXPECT_EQ(view->lift().view->from, view->toScreen(centre(ph)) - QPointF(screen.topLeft()));
    EXPECT_EQ(view->lift().view->angle, ph.angle);
    EXPECT_TRUE(ph.lifted) << "still away until the card is back";

    // The photo slides along while its card flies back, and comes back to the string there.
    const int startAt = ph.r.at;
    // Point 40 is far enough from 30 that the photo's place must change while its card is still on
    // the way.
    moveTo(view->state().rope.pts[40] + QPointF(0, 60));
    for (int i = 0; i < 40 && view->lift().active(); ++i)
        frame();
    EXPECT_FALSE(view->lift().active());
    EXPECT_FALSE(ph.lifted);
    EXPECT_NE(ph.r.at, startAt);
    release(view->state().rope.pts[40]);
    EXPECT_EQ(snaps(), 2) << "one as the card clips on, one as the slide ends";
}

TEST_F(Lift, LettingGoSendsTheCardBackFromWhereItIsAndPutsThePhotoBackOnce)
{
    Photo& ph = hang(30);
    holdUntilLifted(ph);
    // With the lifting frame these make five steps: t = 1 - 0.8^5 = 0.672, clearly on the way up.
    for (int i = 0; i < 4; ++i)
        frame();
    const double partway = view->lift().t;
    ASSERT_GT(partway, 0.5);
    ASSERT_LT(partway, 0.9);

    release(centre(ph));
    EXPECT_EQ(view->state().pressedPhoto(), nullptr);
    EXPECT_NE(ph.spin, 3.5) << "no tap";
    EXPECT_EQ(view->lift().target, 0);
    EXPECT_EQ(frame(), 60) << "the way back runs at full rate, with no button held";
    // One step towards 0 takes 0.672 to 0.538. Had the return begun at 1, t would be 0.8 here.
    EXPECT_NEAR(view->lift().t, partway * 0.8, 1e-9) << "the return starts from the current t";
    for (int i = 0; i < 40 && view->lift().active(); ++i)
        frame();
    EXPECT_FALSE(ph.lifted);
    EXPECT_EQ(snaps(), 1);

    // Fully up, then let go: about 19 frames back.
    Photo& other = hang(50);
    holdUntilLifted(other);
    rise();
    // A QPointer turns null when its widget is deleted, so it can be checked after the window has
    // gone; a plain pointer would dangle.
    const QPointer<QWidget> win = view->lift().win;
    // Set to something other than zero so that the reset to (0, 0) when the photo is put back can
    // be seen.
    other.lastV = QPointF(30, 30);
    release(centre(other));
    int frames = 0;
    while (view->lift().active() && frames < 60) {
        EXPECT_TRUE(other.lifted);
        frame();
        ++frames;
    }
    // 0.8^19 is about 0.014, so the card counts as back with about a hundredth of the way left.
    // Waiting for 0.002, as rise() does, would take 28 frames.
    EXPECT_GE(frames, 18);
    EXPECT_LE(frames, 20);
    EXPECT_FALSE(other.lifted);
    EXPECT_EQ(other.lastV, QPointF(0, 0));
    EXPECT_GE(other.spin, -2);
    EXPECT_LE(other.spin, 2);
    EXPECT_NE(other.spin, 0);
    EXPECT_EQ(view->lift().win, nullptr);
    EXPECT_FALSE(view->lift().view->card.has_value());
    EXPECT_FALSE(view->lift().done) << "done is used up";
    // The window is deleted through a posted event, and no event loop runs here to deliver it, so
    // it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win, nullptr) << "the window is released";
    // Qt deletes children along with their parent, so the view must have left the window before
    // the window was deleted.
    ASSERT_NE(view->lift().view, nullptr) << "the view is kept for the next lift";
    EXPECT_EQ(view->state().photos.at(view->state().rope, centre(other)), &other) << "hit-testable again";

    const int snapsSoFar = snaps();
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(snaps(), snapsSoFar) << "done ran once";
    EXPECT_EQ(snaps(), 2);
}

TEST_F(Lift, ASecondLiftWhileTheFirstIsReturningPutsTheFirstBackAtOnce)
{
    Photo& a = hang(20);
    Photo& b = hang(42);
    holdUntilLifted(a);
    rise();
    release(centre(a));
    // Five frames bring t down to 0.8^5 = 0.33, so the first card is still well on its way.
    for (int i = 0; i < 5; ++i)
        frame();
    ASSERT_TRUE(view->lift().active());
    ASSERT_TRUE(a.lifted);
    QWidget* win = view->lift().win;

    // A card flies back in a third of a second, a press lifts after nearly half of one: scene
    // time runs on here without frames so that the second lift starts while the first returns.
    press(centre(b));
    for (int i = 0; i < 40 && !b.lifted; ++i)
        view->step();
    ASSERT_TRUE(view->lift().active());
    EXPECT_FALSE(a.lifted) << "the first photo's done ran";
    EXPECT_EQ(snaps(), 1);
    EXPECT_TRUE(b.lifted);
    EXPECT_EQ(view->lift().win, win) << "the window is reused";
    EXPECT_EQ(view->lift().target, 1);
    // Only step() has run since the second photo lifted, and it leaves the animation alone.
    // Through frame() t would already be 0.2, as in the first test.
    EXPECT_EQ(view->lift().t, 0) << "the new card starts from the string";

    release(centre(b));
    for (int i = 0; i < 40; ++i)
        frame();
    EXPECT_FALSE(b.lifted);
    EXPECT_FALSE(a.lifted);
    EXPECT_EQ(snaps(), 2) << "each photo clipped back once";
}

// The height is tried first: 0.74 * 1080 = 799.2 gives a width of 532.8, which fits within 0.55 *
// 2560 = 1408. On 800 x 2000 it would give 1480 high and 987 wide, over the 440 allowed, so the
// width is set to 440 and the height follows as 660. The card keeps its proportions either way.
TEST(LiftedSize, FillsThreeQuartersOfTheHeightUnlessTooWide)
{
    struct Case
    {
        QSizeF card, screen, lifted;
    };
    // 74 % of the height on a wide screen; 55 % of the width on a tall narrow one.
    for (const Case& c :
         {Case{{200, 300}, {2560, 1080}, {532.8, 799.2}}, Case{{200, 300}, {800, 2000}, {440, 660}},
          Case{{300, 200}, {1440, 900}, {792, 528}}, Case{{300, 300}, {1440, 900}, {666, 666}}}) {
        const QSizeF s = liftedSize(c.card, c.screen);
        EXPECT_NEAR(s.width(), c.lifted.width(), 1e-9) << c.card.width() << "x" << c.screen.width();
        EXPECT_NEAR(s.height(), c.lifted.height(), 1e-9) << c.card.width() << "x" << c.screen.width();
    }
}

// The card's place and size, the dimming and the date line, drawn by the view alone.
class LiftFrame : public testing::Test
{
protected:
    TempStore store;
    LiftView v;
    QImage out{800, 600, QImage::Format_ARGB32_Premultiplied};

    void SetUp() override
    {
        // The bitmap has the same 2:3 shape as fromSize and toSize, so scaling it to either does
        // not distort it, and its pixel size plays no part in the size drawn.
        QImage card(100, 150, QImage::Format_ARGB32_Premultiplied);
        card.fill(QColor(0, 200, 0));
        v.card = card;
        v.from = QPointF(100, 100);
        v.fromSize = QSizeF(50, 75);
        v.toSize = QSizeF(200, 300);
    }

    void draw(double t)
    {
        v.t = t;
        // Starting from full transparency lets a pixel's alpha show just what draw() put there,
        // which is how the tests measure the dimming and the shadow.
        out.fill(Qt::transparent);
        QPainter p(&out);
        v.draw(p, out.size());
    }
    bool green(QPointF p) const
    {
        const QColor c = out.pixelColor(p.toPoint());
        return c.green() > 150 && c.red() < 60 && c.blue() < 60;
    }
    /// Bright pixels where the date line goes: below the card, centred on it.
    int brightUnderCard() const
    {
        // Place and size both depend on v.t, so this measures the frame last drawn. At t = 1 the
        // card's lower edge is at 286 + 150 = 436, and the strip covers rows 454 to 473 and
        // columns 340 to 459.
        const QPointF at = v.position(out.size());
        const double top = at.y() + v.cardSize().height() / 2 + 18;
        int n = 0;
        for (int y = int(top); y < int(top) + 20; ++y)
            for (int x = int(at.x()) - 60; x < int(at.x()) + 60; ++x)
                n += qGray(out.pixel(x, y)) > 150 ? 1 : 0;
        return n;
    }
};

TEST_F(LiftFrame, GrowsFromTheStringToTheMiddleOverADimmedScreen)
{
    draw(0);
    // At t = 0 the card is 50 x 75 around (100, 100): 23 and 35 lie just inside its halves of 25
    // and 37.5, and 28 lies just outside.
    EXPECT_TRUE(green({100, 100}));
    EXPECT_TRUE(green({100 - 23, 100 - 35}));
    EXPECT_FALSE(green({100 - 28, 100})) << "string size at t = 0";
    EXPECT_EQ(qAlpha(out.pixel(790, 10)), 0) << "no dimming on the string";

    draw(1);
    // The lifted card's centre sits 14 points above the middle of the 800 x 600 screen. With
    // halves of 100 and 150, the offsets 97 and 147 are inside and 103 is outside.
    const QPointF c(400, 300 - 14);
    EXPECT_TRUE(green(c));
    EXPECT_TRUE(green(c + QPointF(97, 147)));
    EXPECT_FALSE(green(c + QPointF(103, 0)));
    EXPECT_FALSE(green({100, 100}));
    EXPECT_NEAR(qAlpha(out.pixel(790, 10)), 0.55 * 255, 2) << "the screen dims";
    // The shadow falls below the card, not above it.
    EXPECT_GT(qAlpha(out.pixel(400, int(c.y() + 150 + 12))), qAlpha(out.pixel(400, int(c.y() - 150 - 12))));

    // On the string the card has its hanging tilt (the string's sign: positive swings the
    // bottom toward +x); lifted, it stands upright.
    v.angle = 0.5;
    // The first point lies 33 down the card's own axis, within its half height of 37.5. Its mirror
    // image lies 27.8 to the side of that axis, beyond the half width of 25, so a tilt of the
    // wrong sign fails both checks.
    draw(0);
    EXPECT_TRUE(green(QPointF(100, 100) + QPointF(std::sin(0.5), std::cos(0.5)) * 33));
    EXPECT_FALSE(green(QPointF(100, 100) + QPointF(-std::sin(0.5), std::cos(0.5)) * 33));
    draw(1);
    EXPECT_TRUE(green(c + QPointF(97, 147)));

    v.card.reset();
    draw(1);
    EXPECT_EQ(qAlpha(out.pixel(790, 10)), 0) << "without a card nothing is drawn";
}

TEST_F(LiftFrame, TheDateShowsOnlyOnceTheCardIsMostlyUp)
{
    v.date = QStringLiteral("4 July 2019");
    draw(1);
    EXPECT_GT(brightUnderCard(), 40);
    // The strip follows the card, so this looks under the card where it is at 0.55, not under its
    // final place.
    draw(0.55);
    EXPECT_EQ(brightUnderCard(), 0);
    v.date.reset();
    draw(1);
    EXPECT_EQ(brightUnderCard(), 0);
}

TEST_F(Lift, TheDateLineComesFromTheRecord)
{
    Photo& dated = hang(20);
    dated.r.date = toReferenceSeconds(QDateTime(QDate(2019, 7, 4), QTime(12, 0)));
    Photo& undated = hang(42);
    holdUntilLifted(dated);
    ASSERT_TRUE(view->lift().view->date.has_value());
    EXPECT_EQ(*view->lift().view->date, QStringLiteral("4 July 2019"));
    release(centre(dated));
    // The hold takes longer than the first card's way back, so this is a lift of its own. The view
    // is kept between lifts, and the first photo's date must not stay in it.
    holdUntilLifted(undated);
    EXPECT_FALSE(view->lift().view->date.has_value());
}

TEST_F(Lift, ATurnedOverPhotoLiftsShowingItsBack)
{
    Photo& ph = hang(30);
    ph.r.note = QStringLiteral("Gone fishing");
    // Renders the card the lift should show, to compare pixel for pixel. It reads the size from
    // the current lift, so it can be used only after one has started.
    auto lifted = [&](bool back) {
        const double dpr = view->screen()->devicePixelRatio();
        return renderCard(ph, view->lift().view->toSize.width(), ph.thumb, back, 1, false, dpr);
    };

    ph.flip = ph.flipTarget = 1;
    holdUntilLifted(ph);
    ASSERT_TRUE(view->lift().view->card.has_value());
    const QImage shown = *view->lift().view->card;
    EXPECT_EQ(shown, *lifted(true));
    EXPECT_NE(shown, *lifted(false));
    release(centre(ph));
    for (int i = 0; i < 40; ++i)
        frame();

    // Mid-turn, the side it is turning to counts, not the side it shows at that moment.
    struct Case
    {
        double flip, flipTarget;
        bool back;
    };
    for (const Case& c : {Case{0.1, 1, true}, Case{0.9, 0, false}}) {
        ph.flip = c.flip;
        ph.flipTarget = c.flipTarget;
        // Called directly because a hold needs frames: this way the flip still has the value just
        // set when the side is chosen. The second case replaces the first one's lift, which is
        // still up.
        startLift(*view, ph, nullptr);
        ASSERT_TRUE(view->lift().view->card.has_value());
        EXPECT_EQ(*view->lift().view->card, *lifted(c.back)) << c.flip;
    }
}

TEST_F(Lift, TheStoredPictureIsPreferredOverTheSmallCopy)
{
    QImage stored(1200, 800, QImage::Format_RGB32);
    stored.fill(blue);
    ASSERT_TRUE(stored.save(Library::store() + "/STORED.jpg", "JPEG", 95));
    Photo& withFile = hang(20, red, QStringLiteral("STORED.jpg"));
    Photo& without = hang(42, red, QStringLiteral("MISSING.jpg"));

    // JPEG changes colours slightly, so the tests look for a strong blue or red at one point
    // instead of an exact colour.
    auto middle = [this] {
        const QImage& card = *view->lift().view->card;
        return card.pixelColor(card.width() / 2, card.height() / 3);
    };
    holdUntilLifted(withFile);
    ASSERT_TRUE(view->lift().view->card.has_value());
    EXPECT_GT(middle().blue(), 150) << "the stored file";
    release(centre(withFile));
    for (int i = 0; i < 40; ++i)
        frame();

    holdUntilLifted(without);
    ASSERT_TRUE(view->lift().view->card.has_value());
    EXPECT_GT(middle().red(), 150) << "the small copy when the file is gone";
}

TEST_F(Lift, ACardThatCannotBeRenderedPutsThePhotoBackAtOnceWithoutAWindow)
{
    Photo& ph = hang(30);
    LiftController& lift = view->lift();
    int done = 0;
    const QRect screen(0, 0, 1440, 900);
    // A density no bitmap can have.
    lift.show(ph, ph.thumb, nullptr, false, 1, false, LiftScreen{screen, 1000}, QPointF(700, 200),
              ph.layout().size, 0, [&] { ++done; });
    // The action runs before show() returns; no tick is needed to put the photo back.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(lift.active());
    EXPECT_EQ(lift.win, nullptr);
    EXPECT_FALSE(lift.done);

    // Over a lift in progress: both photos' actions run, and the window goes.
    int first = 0;
    lift.show(ph, ph.thumb, nullptr, false, 1, false, LiftScreen{screen, 1}, QPointF(700, 200),
              ph.layout().size, 0, [&] { ++first; });
    ASSERT_TRUE(lift.active());
    // The failing call has two actions to run: the one left by the lift it replaces and its own,
    // which brings `done` from 1 to 2.
    lift.show(ph, ph.thumb, nullptr, false, 1, false, LiftScreen{screen, 1000}, QPointF(700, 200),
              ph.layout().size, 0, [&] { ++done; });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(lift.active());
    // Enough ticks for a full way back, in which an action left behind would run a second time.
    for (int i = 0; i < 40; ++i)
        lift.tick();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(done, 2);
}

TEST(LiftLocal, MovesTheOriginToTheWindowsCorner)
{
    EXPECT_EQ(LiftController::local({700, 200}, QRectF(0, 0, 1440, 900)), QPointF(700, 200));
    // A screen to the right of a 1440 wide one and 100 lower: 1700 - 1440 = 260 and 250 - 100 =
    // 150.
    EXPECT_EQ(LiftController::local({1700, 250}, QRectF(1440, 100, 1920, 1080)), QPointF(260, 150));
}

// With a window system, the lift window is put in front of all windows and on every workspace,
// like the string window but one level up.
struct CountingWindowSystem : FakeWindowSystem
{
    int shapeCalls = 0;
    void setInputShape(QWindow* window, const QRegion& r) override
    {
        // Counts and then passes the call on, so that the base class still records the region the
        // test reads as `shape`.
        ++shapeCalls;
        FakeWindowSystem::setInputShape(window, r);
    }
};

TEST(LiftWindow, IsPutInFrontOfAllWindowsByTheWindowSystem)
{
    TempStore store;
    QTemporaryDir library;
    Library::setStoreForTesting(library.path());
    FakeDesktop desktop;
    // Declared before the view, and so destroyed after it, because the view's lift controller is
    // given a pointer to it.
    CountingWindowSystem windows;
    StringView view(desktop);
    view.lift().setWindowSystem(&windows);
    view.setGeometry(0, 0, 1440, 660);
    view.setup();
    view.show();
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(red);
    PhotoRecord r;
    r.file = QStringLiteral("X.jpg");
    view.state().photos.hang(std::make_unique<Photo>(r, img));
    Photo& ph = view.state().photos.back();
    // A swing other than zero, to show that lifting stops it.
    ph.spin = 0.7;
    startLift(view, ph, nullptr);
    EXPECT_TRUE(ph.lifted);
    EXPECT_EQ(ph.spin, 0);
    EXPECT_TRUE(view.lift().active());
    // Compared exactly, unlike in the hold test: no frame has run since the lift, so the photo
    // still hangs where it was taken from.
    EXPECT_EQ(view.lift().view->from, view.toScreen(PhotoList::cardCenter(view.state().rope, ph)) -
                                          QPointF(view.screen()->geometry().topLeft()));
    EXPECT_GE(windows.desktopCalls, 1) << "every workspace, no task bar";
    EXPECT_TRUE(windows.front) << "above all windows";
    EXPECT_EQ(windows.shapeCalls, 1);
    EXPECT_TRUE(windows.shape.isEmpty()) << "no pointer input anywhere";
    // The store setting is shared by the whole process, while the temporary folder is deleted when
    // this test ends, so the setting must not outlive it.
    Library::setStoreForTesting(QString());
}

} // namespace
