// The window's input shape follows what the scene draws: the string, its cards, nails and
// messages take clicks and drops; a few points away from them the desktop below gets them.
#include "string_fixture.h"

#include "scene/layers.h"
#include "scene/scene_renderer.h"
#include "string/geometry.h"

#include <QPolygonF>
#include <QTransform>

namespace {

class InputShape : public PhotoStringFixture
{
protected:
    /// A string laid straight and slanting, from (100, 100) to (1300, 400), not stepped, with
    /// a card at its far end (so no hints show under its middle).
    void slantedString()
    {
        Rope& rope = view->state().rope;
        rope.pins = {{0, QPointF(100, 100)}, {Rope::n - 1, QPointF(1300, 400)}};
        rope.layoutStraight();
        PhotoRecord record;
        record.at = 57;
        hangRecord(record);
    }
    QRegion shape() const { return SceneRenderer::drawnRegion(view->state()); }
};

TEST_F(InputShape, OnlyTheStringItselfTakesClicksInFront)
{
    slantedString();
    const QPointF along = QPointF(1200, 300) / len(QPointF(1200, 300));
    const QPointF across(-along.y(), along.x());
    // Points all along the string, and points either side of it at these distances (points).
    struct Case
    {
        bool inFront;
        double off;
        bool takes;
    };
    for (const Case c :
         {Case{true, 0, true}, Case{true, 3, true}, Case{true, 12, false}, Case{true, -12, false},
          Case{false, 15, true}, Case{false, -15, true}, Case{false, 34, false}}) {
        view->state().inFront = c.inFront;
        const QRegion r = shape();
        for (double t = 0.1; t < 0.85; t += 0.037) {
            const QPointF p = QPointF(100, 100) + QPointF(1200, 300) * t + across * c.off;
            EXPECT_EQ(r.contains(p.toPoint()), c.takes)
                << (c.inFront ? "in front" : "at desktop level") << ", " << c.off << " points off, at " << t;
        }
    }
}

TEST_F(InputShape, ATiltedCardTakesClicksOnlyOnItsOwnOutline)
{
    settle();
    PhotoRecord record;
    record.at = 30;
    Photo& ph = hangRecord(record);
    ph.angle = 0.6;
    view->state().inFront = true;
    const QPointF at = view->state().rope.pts[30];
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotateRadians(-ph.angle);
    const QPolygonF card = t.map(QPolygonF(PhotoList::cardRect(ph)));
    const QRectF upright = card.boundingRect();
    const QRegion r = shape();

    EXPECT_TRUE(r.contains(PhotoList::cardCenter(view->state().rope, ph).toPoint()));
    for (const QPointF& corner : card)
        EXPECT_TRUE(
            r.contains((corner + (PhotoList::cardCenter(view->state().rope, ph) - corner) * 0.03).toPoint()))
            << "just inside the corner at " << corner.x() << ", " << corner.y();
    // The upright box's corners lie far outside the turned card: clicks there go through.
    int outside = 0;
    for (const QPointF& corner :
         {upright.topLeft(), upright.topRight(), upright.bottomLeft(), upright.bottomRight()}) {
        const QPointF p = corner + (upright.center() - corner) * 0.12;
        if (card.containsPoint(p, Qt::OddEvenFill) || len(p - at) < 40 ||
            view->state().rope.nearestPoint(p, 15))
            continue;
        ++outside;
        EXPECT_FALSE(r.contains(p.toPoint())) << "beside the card at " << p.x() << ", " << p.y();
    }
    EXPECT_GE(outside, 2);
}

TEST_F(InputShape, TheEmptyStringsHintsTakeDrops)
{
    settle();
    const HintLines hints = hintLines(view->state().rope.pts[Rope::middle]);
    for (bool inFront : {false, true}) {
        view->state().inFront = inFront;
        const QRegion r = shape();
        for (const QRectF& line : {hints.heading, hints.line2})
            for (double fx : {0.02, 0.5, 0.98})
                for (double fy : {0.1, 0.5, 0.9})
                    EXPECT_TRUE(r.contains(
                        QPointF(line.left() + fx * line.width(), line.top() + fy * line.height()).toPoint()))
                        << fx << ", " << fy << (inFront ? " in front" : " at desktop level");
    }
    // A message replaces the hints, and so does the first photo.
    view->state().showToast(QStringLiteral("hello"));
    EXPECT_FALSE(shape().contains(hints.heading.bottomLeft().toPoint() + QPoint(2, -3)));
    view->state().toast.reset();
    hangRecord(PhotoRecord{});
    EXPECT_FALSE(showsHints(view->state()));
}

// The pointer counts wherever it is over the string window, not only inside the box that holds
// the drawing: "near" reaches 80 points, farther than that box reaches above the string.
TEST_F(InputShape, PointerIsTrackedAnywhereOverTheWindow)
{
    Rope& rope = view->state().rope;
    rope.pins = {{0, QPointF(100, 300)}, {Rope::n - 1, QPointF(1340, 300)}};
    rope.layoutStraight();
    view->state().updateLength();
    settle();
    ASSERT_LT(view->state().contentBox().top(), 251);
    ASSERT_GT(view->state().contentBox().top(), 240);

    pointAt(QPointF(100, 225)); // 75 points above the left end: near, but above the box
    EXPECT_EQ(view->tick(5), 60);
    EXPECT_EQ(view->state().gesture.mouse, QPointF(100, 225));

    // Off the window (it is 660 tall), the pointer is nowhere, whatever the stack says.
    pointAt(QPointF(100, 700));
    view->tick(60);
    EXPECT_EQ(view->state().gesture.mouse, QPointF(-9999, -9999));
}

// While nobody is near, the shape may lag behind the breeze's frames for a second; it is exact
// again as soon as the string rests or the pointer comes near. With the pointer near, it lags a
// frame at most.
TEST_F(InputShape, AnUnattendedShapeCatchesUpAtRestAndWhenThePointerComes)
{
    settle();
    PhotoRecord record;
    record.at = 30;
    Photo& ph = hangRecord(record);
    QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
    // A frame with the card turned by `angle`; the shape it leaves, and the exact one.
    auto paint = [&](double angle) {
        ph.angle = angle;
        view->render(&frame);
    };

    pointAway();
    view->state().clock.lastNear = view->state().clock.time - 1000;
    view->tick(20);
    view->tick(20);
    ASSERT_TRUE(view->unattended());
    paint(0.6);
    const QRegion tilted = shape();
    EXPECT_EQ(view->drawnRegion(), tilted) << "the first frame after a while is exact";
    paint(0);
    EXPECT_EQ(view->drawnRegion(), tilted) << "a frame soon after leaves the shape as it was";
    desktop.up += 0.9;
    paint(0);
    EXPECT_EQ(view->drawnRegion(), tilted) << "so does a frame most of a second after";
    desktop.up += 0.2;
    paint(0);
    EXPECT_EQ(view->drawnRegion(), shape()) << "a second later the shape catches up";

    desktop.up += 1.1;
    paint(0.6);
    paint(0);
    ASSERT_EQ(view->drawnRegion(), tilted);
    view->tick(20);
    EXPECT_EQ(view->drawnRegion(), shape()) << "at rest the lagging shape is worked out at once";

    desktop.up += 1.1;
    paint(0);
    paint(0.6);
    ASSERT_NE(view->drawnRegion(), shape());
    pointAt(PhotoList::cardCenter(view->state().rope, ph));
    view->tick(60);
    EXPECT_FALSE(view->unattended());
    view->render(&frame);
    EXPECT_EQ(view->drawnRegion(), shape()) << "the pointer come near makes the next frame exact";

    // With the pointer near, the shape lags a frame at most.
    const QRegion before = view->drawnRegion();
    paint(0.6);
    ASSERT_NE(shape(), before);
    EXPECT_EQ(view->drawnRegion(), before) << "a frame right after leaves the shape as it was";
    desktop.up += 0.035;
    paint(0.6);
    EXPECT_EQ(view->drawnRegion(), shape()) << "the next frame catches up";
}

} // namespace
