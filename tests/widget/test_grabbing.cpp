/*
 * Drives the string by mouse: takes hold of nails, bare string and a photo card, moves them, lets
 * go, and checks the gesture state and what gets saved. A press decides what is held,
 * gesture.mouse gives the target, step() moves the held point there, and the release fixes the
 * final place. Grabbing works on a bare string; PhotoGestures adds one card at point 30 and a
 * library folder of its own.
 */
#include "string_fixture.h"

#include "store/defaults.h"
#include "store/library.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <QTest>

namespace {

class Grabbing : public StringFixture
{
protected:
    void SetUp() override
    {
        StringFixture::SetUp();
        view->show();
        settle();
    }
    // Positions are rounded to whole pixels, so a press can be half a pixel off; the tolerances
    // below allow for it.
    void press(QPointF p) { QTest::mousePress(view.get(), Qt::LeftButton, {}, p.toPoint()); }
    void release(QPointF p) { QTest::mouseRelease(view.get(), Qt::LeftButton, {}, p.toPoint()); }
};

TEST_F(Grabbing, PressTakesANailThenTheStringThenNothing)
{
    const QPointF nail = view->state().rope.pins.at(0);
    // 8 across and 8 down is 11.3 away. With the string in reach as well, this shows that nails
    // are tried first.
    const QPoint at = (nail + QPointF(8, 8)).toPoint(); // under 12 from the nail, on the string too
    press(at);
    EXPECT_EQ(view->state().gesture.grabbed, 0);
    // A nail keeps its distance to the pointer and doesn't jump when taken; bare string has offset
    // 0 and comes to the pointer instead.
    EXPECT_EQ(view->state().gesture.grabOffset, nail - QPointF(at));
    release(nail);

    const QPointF bottom = view->state().rope.pts[30];
    press(bottom + QPointF(0, 25));
    EXPECT_EQ(view->state().gesture.grabbed, 30);
    EXPECT_EQ(view->state().gesture.grabOffset, QPointF(0, 0));
    release(bottom);
    EXPECT_FALSE(view->state().gesture.grabbed.has_value());

    press(bottom + QPointF(0, 26));
    EXPECT_FALSE(view->state().gesture.grabbed.has_value());
    release(bottom);
}

TEST_F(Grabbing, HeldPointFollowsThePointerAndReleasingANailSavesIt)
{
    const QPointF bottom = view->state().rope.pts[30];
    press(bottom);
    view->state().gesture.mouse = bottom + QPointF(40, 60);
    view->step();
    EXPECT_EQ(view->state().rope.pts[30], bottom + QPointF(40, 60));
    release(bottom);

    // Cleared first, so that an entry found later must come from this release.
    store.store->remove("pins");
    press(view->state().rope.pins.at(59));
    view->state().gesture.mouse = QPointF(1200, 200);
    view->step();
    release(QPointF(1200, 200));
    const auto stored = store.store->map("pins");
    // Nails are stored as fractions of the view, here 1440 by 660: 1200 becomes 0.833 and 200
    // becomes 0.303.
    ASSERT_TRUE(stored.has_value());
    // The nail keeps its offset from the pointer (under a pixel: the press was rounded).
    EXPECT_NEAR(stored->value("59").toStringList().value(0).toDouble(), 1200.0 / 1440, 1.0 / 1440);
    EXPECT_NEAR(stored->value("59").toStringList().value(1).toDouble(), 200.0 / 660, 1.0 / 660);
}

TEST_F(Grabbing, ANailIsSavedWhereThePointerLetGoEvenBeforeTheNextFrame)
{
    store.store->remove("pins");
    press(view->state().rope.pins.at(59));
    view->state().gesture.mouse = QPointF(1200, 200);
    view->step();
    // The last move and the release come before the next frame could follow them.
    release(QPointF(1150, 260));
    const auto stored = store.store->map("pins");
    ASSERT_TRUE(stored.has_value());
    EXPECT_NEAR(stored->value("59").toStringList().value(0).toDouble(), 1150.0 / 1440, 1.0 / 1440);
    EXPECT_NEAR(stored->value("59").toStringList().value(1).toDouble(), 260.0 / 660, 1.0 / 660);
    // No step follows the release, so the release itself must have moved the nail and the rope's
    // end; the last step left them near 1200.
    EXPECT_NEAR(view->state().rope.pins.at(59).x(), 1150, 1);
    EXPECT_NEAR(view->state().rope.pts[59].x(), 1150, 1) << "the end of the string goes with its nail";
}

TEST_F(Grabbing, PluckFlicksTheMiddleUp)
{
    const double y = view->state().rope.pts[30].y();
    view->pluck();
    view->step();
    EXPECT_LT(view->state().rope.pts[30].y(), y - 3);
    EXPECT_EQ(view->state().motion, 1);
}

} // namespace

namespace {

class PhotoGestures : public Grabbing
{
protected:
    QTemporaryDir library;
    // Points into the view's list, which owns the photo; none of these tests takes it down.
    Photo* ph = nullptr;

    void SetUp() override
    {
        // Comes before the base set-up, so that whatever is loaded or saved there already uses the
        // temporary folder.
        Library::setStoreForTesting(library.path());
        Grabbing::SetUp();
        PhotoRecord r;
        r.file = QStringLiteral("X.jpg");
        r.at = 30;
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        view->state().photos.hang(std::make_unique<Photo>(r, img));
        ph = &view->state().photos.back();
        settle();
    }
    void TearDown() override { Library::setStoreForTesting(QString()); }

    QPointF onCard(double dx = 0) const
    {
        // Worked out from the rope on each call, since the card moves with the point it hangs
        // from.
        return PhotoList::cardCenter(view->state().rope, *ph) + QPointF(dx, 0);
    }
    void send(QEvent::Type type, QPointF p)
    {
        // Sent directly to keep fractions of a pixel, which press() rounds away. As in Qt's own
        // events, a release no longer lists its button among those held.
        QMouseEvent e(type, p, view->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(view.get(), &e);
    }
    void move(QPointF p)
    {
        QMouseEvent e(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view.get(), &e);
    }
};

TEST_F(PhotoGestures, DoubleClickTurnsOverOnceAndATripleClickIsAPress)
{
    const QPointF p = onCard();
    send(QEvent::MouseButtonPress, p);
    send(QEvent::MouseButtonRelease, p);
    // Qt sends this in place of the second press, so the view has to handle it as an event of its
    // own.
    send(QEvent::MouseButtonDblClick, p);
    EXPECT_EQ(ph->flipTarget, 1);
    EXPECT_EQ(view->state().pressedPhoto(), nullptr) << "nothing else is recorded for a double-click";
    send(QEvent::MouseButtonRelease, p);
    send(QEvent::MouseButtonPress, p); // the third click
    EXPECT_EQ(view->state().pressedPhoto(), ph);
    EXPECT_EQ(ph->flipTarget, 1);
    send(QEvent::MouseButtonRelease, p);
}

TEST_F(PhotoGestures, TapSwingsAwayFromTheTappedSide)
{
    for (auto [dx, sign] : {std::pair{-20.0, 1.0}, std::pair{20.0, -1.0}}) {
        // Put back to 0 in each round, so the left tap's +3.5 doesn't mix with the right tap's
        // -3.5.
        ph->spin = 0;
        send(QEvent::MouseButtonPress, onCard(dx));
        move(onCard(dx) + QPointF(5, 0)); // exactly 5 points is still a tap
        EXPECT_EQ(view->state().pressedPhoto(), ph);
        send(QEvent::MouseButtonRelease, onCard(dx));
        EXPECT_DOUBLE_EQ(ph->spin, 3.5 * sign);
    }
    EXPECT_FALSE(QFile::exists(Library::file())) << "a tap saves nothing";
}

TEST_F(PhotoGestures, DragBeyondFivePointsSlidesAndSaves)
{
    const QPointF p = onCard();
    send(QEvent::MouseButtonPress, p);
    move(p + QPointF(6, 0));
    EXPECT_EQ(view->state().draggedPhoto(), ph);
    EXPECT_EQ(view->state().pressedPhoto(), nullptr);
    // The held point is the pointer plus grabOffset. Taking the offset off here puts it exactly on
    // point 40, whatever part of the card was pressed.
    view->state().gesture.mouse = view->state().rope.pts[40] - view->state().gesture.grabOffset;
    view->step();
    EXPECT_EQ(ph->r.at, 40);
    EXPECT_EQ(view->state().gesture.grabbed, 40);
    // Let go a little further along, before a frame has followed: the photo stays where let go.
    send(QEvent::MouseButtonRelease, view->state().rope.pts[42] - view->state().gesture.grabOffset);
    const auto saved = Library::load();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].at, 42);
    EXPECT_FALSE(view->state().gesture.grabbed.has_value());
}

TEST_F(PhotoGestures, NailBeatsThePhotoUnderIt)
{
    // The new nail sits where the card hangs, and a press 8 below it is within a nail's reach of
    // 12.
    view->state().rope.pins[30] = view->state().rope.pts[30];
    send(QEvent::MouseButtonPress, view->state().rope.pts[30] + QPointF(0, 8));
    EXPECT_EQ(view->state().gesture.grabbed, 30);
    EXPECT_EQ(view->state().pressedPhoto(), nullptr);
    send(QEvent::MouseButtonRelease, view->state().rope.pts[30]);
}

} // namespace
