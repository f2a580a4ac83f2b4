/*
 * Checks how a photo's scale changes, by a direct call, by the wheel and by a pinch. The gestures
 * are sent to the view as real Qt events, aimed at the card's current centre or at an empty spot.
 * A change that counts is held between 0.6 and 1.7 and only marks a save as pending; the next
 * clock refresh writes it.
 */
#include "almanac/sound.h"
#include "store/library.h"
#include "string_fixture.h"

#include <QCoreApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

class Resizing : public PhotoStringFixture
{
protected:
    void SetUp() override
    {
        PhotoStringFixture::SetUp();
        settle();
        PhotoRecord r;
        r.file = QStringLiteral("X.jpg");
        r.at = 30;
        ph = &hangRecord(r);
    }
    /// Sends a wheel event at view point `at`; whether the view took it.
    bool wheel(QPointF at, QPoint pixels, QPoint angle, bool inverted = false)
    {
        QWheelEvent e(at, view->mapToGlobal(at), pixels, angle, Qt::NoButton, {}, Qt::NoScrollPhase,
                      inverted);
        // sendEvent returns after the event has been handled, so the event can live on the stack
        // and its accepted flag can be read right away.
        QCoreApplication::sendEvent(view.get(), &e);
        return e.isAccepted();
    }
    bool pinch(QPointF at, double value)
    {
        QNativeGestureEvent e(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at,
                              view->mapToGlobal(at), view->mapToGlobal(at), value, QPointF());
        QCoreApplication::sendEvent(view.get(), &e);
        return e.isAccepted();
    }

    // Owned by the view's photo list, so it is valid only while that photo hangs.
    Photo* ph = nullptr;
};

TEST_F(Resizing, TheScaleStaysInItsRangeAndTinyChangesAreIgnored)
{
    struct Case
    {
        std::optional<double> from;
        double to;
        std::optional<double> result;
        bool marked;
    };
    // A missing scale counts as 1, and changes under about 0.001 are dropped, leaving a missing
    // scale missing. The limit is applied before the comparison: from 1.7, a request for 1.8
    // becomes 1.7 again, so nothing is marked for saving.
    for (const Case& c :
         {Case{std::nullopt, 2.5, 1.7, true}, Case{std::nullopt, 0.1, 0.6, true},
          Case{std::nullopt, 1.0009, std::nullopt, false}, Case{std::nullopt, 1.0011, 1.0011, true},
          Case{1.7, 1.8, 1.7, false}, Case{0.6, 0.5, 0.6, false}, Case{1.2, 1.1995, 1.2, false},
          Case{1.2, 1.25, 1.25, true}}) {
        SCOPED_TRACE(testing::Message() << c.from.value_or(-1) << " to " << c.to);
        ph->r.scale = c.from;
        view->state().clock.pendingSave = false;
        resizePhoto(view->state(), *ph, c.to);
        EXPECT_EQ(ph->r.scale, c.result);
        EXPECT_EQ(view->state().clock.pendingSave, c.marked);
    }
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(ph->spin, 0) << "resizing never swings the card";
}

TEST_F(Resizing, TheWheelOverACardResizesItAndIsSavedByTheNextClockRefresh)
{
    const QPointF card = PhotoList::cardCenter(view->state().rope, *ph);
    struct Case
    {
        QPoint pixels, angle;
        bool inverted;
        double factor;
    };
    // One notch is a line: 6 %. Touchpads report points: 0.4 % each.
    for (const Case& c : {Case{{}, {0, 120}, false, 1.06}, Case{{}, {0, -240}, false, 0.88},
                          Case{{0, 10}, {0, 120}, false, 1.04}, Case{{0, 10}, {0, 80}, true, 0.96},
                          Case{{}, {0, 120}, true, 0.94}}) {
        ph->r.scale = 1.0;
        EXPECT_TRUE(wheel(card, c.pixels, c.angle, c.inverted));
        ASSERT_TRUE(ph->r.scale.has_value());
        EXPECT_NEAR(*ph->r.scale, c.factor, 1e-9) << c.pixels.y() << " " << c.angle.y() << " " << c.inverted;
    }
    EXPECT_TRUE(view->state().clock.pendingSave);
    EXPECT_TRUE(Library::load().empty()) << "not written on every notch";
    view->refreshClock(false);
    EXPECT_FALSE(view->state().clock.pendingSave);
    ASSERT_EQ(Library::load().size(), 1u);
    EXPECT_NEAR(*Library::load()[0].scale, 0.94, 1e-9);

    // Away from the cards the wheel passes by untouched.
    view->state().clock.pendingSave = false;
    EXPECT_FALSE(wheel(QPointF(5, 600), {}, {0, 120}));
    EXPECT_NEAR(*ph->r.scale, 0.94, 1e-9);
    EXPECT_FALSE(view->state().clock.pendingSave);

    // Many notches never take it past the largest size.
    for (int i = 0; i < 40; ++i)
        wheel(PhotoList::cardCenter(view->state().rope, *ph), {}, {0, 120});
    EXPECT_DOUBLE_EQ(*ph->r.scale, 1.7);
    EXPECT_TRUE(played.empty());
}

TEST_F(Resizing, APinchOverACardScalesItByTheMagnification)
{
    ph->r.scale = 1.2;
    EXPECT_TRUE(pinch(PhotoList::cardCenter(view->state().rope, *ph), 0.25));
    // The gesture's value is added to 1 and multiplies the current scale: 1.2 × 1.25 = 1.5, and
    // the second pinch goes on from there, 1.5 × 0.5 = 0.75.
    EXPECT_NEAR(*ph->r.scale, 1.5, 1e-9);
    EXPECT_TRUE(pinch(PhotoList::cardCenter(view->state().rope, *ph), -0.5));
    EXPECT_NEAR(*ph->r.scale, 0.75, 1e-9);
    EXPECT_TRUE(view->state().clock.pendingSave);

    view->state().clock.pendingSave = false;
    pinch(QPointF(5, 600), 0.5);
    EXPECT_NEAR(*ph->r.scale, 0.75, 1e-9);
    EXPECT_FALSE(view->state().clock.pendingSave);
}

} // namespace
