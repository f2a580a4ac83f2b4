#include "string_fixture.h"

#include "store/defaults.h"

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
    void press(QPointF p) { QTest::mousePress(view.get(), Qt::LeftButton, {}, p.toPoint()); }
    void release(QPointF p) { QTest::mouseRelease(view.get(), Qt::LeftButton, {}, p.toPoint()); }
};

TEST_F(Grabbing, PressTakesANailThenTheStringThenNothing)
{
    const QPointF nail = view->rope.pins.at(0);
    const QPoint at = (nail + QPointF(8, 8)).toPoint(); // under 12 from the nail, on the string too
    press(at);
    EXPECT_EQ(view->grabbed, 0);
    EXPECT_EQ(view->grabOffset, nail - QPointF(at));
    release(nail);

    const QPointF bottom = view->rope.pts[30];
    press(bottom + QPointF(0, 25));
    EXPECT_EQ(view->grabbed, 30);
    EXPECT_EQ(view->grabOffset, QPointF(0, 0));
    release(bottom);
    EXPECT_FALSE(view->grabbed.has_value());

    press(bottom + QPointF(0, 26));
    EXPECT_FALSE(view->grabbed.has_value());
    release(bottom);
}

TEST_F(Grabbing, HeldPointFollowsThePointerAndReleasingANailSavesIt)
{
    const QPointF bottom = view->rope.pts[30];
    press(bottom);
    view->mouse = bottom + QPointF(40, 60);
    view->step();
    EXPECT_EQ(view->rope.pts[30], bottom + QPointF(40, 60));
    release(bottom);

    store.store->remove("pins");
    press(view->rope.pins.at(59));
    view->mouse = QPointF(1200, 200);
    view->step();
    release(QPointF(1200, 200));
    const auto stored = store.store->map("pins");
    ASSERT_TRUE(stored.has_value());
    // The nail keeps its offset from the pointer (under a pixel: the press was rounded).
    EXPECT_NEAR(stored->value("59").toStringList().value(0).toDouble(), 1200.0 / 1440, 1.0 / 1440);
    EXPECT_NEAR(stored->value("59").toStringList().value(1).toDouble(), 200.0 / 660, 1.0 / 660);
}

TEST_F(Grabbing, PluckFlicksTheMiddleUp)
{
    const double y = view->rope.pts[30].y();
    view->pluck();
    view->step();
    EXPECT_LT(view->rope.pts[30].y(), y - 3);
    EXPECT_EQ(view->motion, 1);
}

} // namespace
