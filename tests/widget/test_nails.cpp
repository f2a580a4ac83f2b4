/*
 * Drives the nails that hold up the string: where they hang at first launch, how they are added,
 * removed, toggled and dragged, and how they are stored. The rope has points 0 to 59 with a nail
 * at both ends, and the tests change its state directly instead of sending mouse events. Positions
 * are in view coordinates while in use and fractions of the 1440 by 660 view in the store.
 * makeView() acts as a new launch that reads the store again.
 */
#include "string_fixture.h"

#include "store/defaults.h"
#include "string/geometry.h"
#include "string/notifications.h"

#include <set>

namespace {

using Nails = StringFixture;

// Compares which points are nailed, leaving aside where the nails are.
std::set<int> nailIndices(const StringView& v)
{
    std::set<int> out;
    for (const auto& [k, p] : v.state().rope.pins)
        out.insert(k);
    return out;
}

TEST_F(Nails, FirstLaunchHangsAcrossTheTop)
{
    EXPECT_EQ(view->state().rope.pins.at(0), QPointF(0.04 * 1440, 46));
    EXPECT_EQ(view->state().rope.pins.at(59), QPointF(0.96 * 1440, 46));
    // Sixty points make 59 segments, and the rope is 6% longer than the gap it spans so that it
    // can sag: 1.06 * 1324.8 / 59 is about 23.80.
    EXPECT_NEAR(view->state().rope.seg, 1.06 * 0.92 * 1440 / 59, 1e-9);
}

TEST_F(Nails, TooCloseIsRefusedWithAMessage)
{
    struct Case
    {
        std::set<int> existing;
        int add;
        bool added;
    };
    // Three points apart is the least allowed: 3 is accepted next to 0 and 56 next to 59, while 2
    // and 57 are refused. Between 20 and 24, point 22 is two from both.
    for (const Case& c : {Case{{}, 2, false}, Case{{}, 3, true}, Case{{}, 57, false}, Case{{}, 56, true},
                          Case{{20, 24}, 22, false}, Case{{20, 24}, 27, true}, Case{{}, 0, false},
                          Case{{}, 59, false}, Case{{}, 60, false}}) {
        makeView();
        for (int k : c.existing)
            view->state().rope.pins[k] = view->state().rope.pts[size_t(k)];
        // Needed because 0 and 59 are nails already, and a nail added in an earlier row can come
        // back from the store; presence alone would not prove that this call added it.
        const auto before = nailIndices(*view);
        view->state().addNail(c.add);
        EXPECT_EQ(nailIndices(*view).count(c.add) == 1 && !before.count(c.add), c.added) << c.add;
        // Only points between the ends earn the message; 0, 59 and 60 are refused silently.
        const bool inRange = c.add >= 1 && c.add <= 58;
        EXPECT_EQ(view->state().toast.has_value(), inRange && !c.added) << c.add;
        if (view->state().toast) {
            EXPECT_EQ(view->state().toast->text, "Too close to another nail");
        }
    }
}

TEST_F(Nails, AddedNailIsStoredAsFractions)
{
    settle();
    const QPointF at = view->state().rope.pts[20];
    view->state().addNail(20);
    EXPECT_EQ(view->state().rope.pins.at(20), at);
    const auto stored = store.store->map("pins");
    ASSERT_TRUE(stored.has_value());
    const QStringList f = stored->value("20").toStringList();
    ASSERT_EQ(f.size(), 2);
    EXPECT_NEAR(f[0].toDouble(), at.x() / 1440, 1e-12);
    EXPECT_NEAR(f[1].toDouble(), at.y() / 660, 1e-12);

    // A new launch finds it again.
    makeView();
    EXPECT_EQ(nailIndices(*view), (std::set<int>{0, 20, 59}));
    EXPECT_NEAR(view->state().rope.pins.at(20).x(), at.x(), 1e-9);
}

TEST_F(Nails, RemovingAndToggling)
{
    view->state().removeNail(0);
    view->state().removeNail(59);
    view->state().removeNail(30); // not a nail
    EXPECT_EQ(nailIndices(*view), (std::set<int>{0, 59}));

    // toggleNail() works on the held point. Adding a nail keeps the hold, which is why the second
    // call can take the same nail out again.
    view->state().gesture.grabbed = 30;
    view->state().toggleNail();
    EXPECT_EQ(nailIndices(*view), (std::set<int>{0, 30, 59}));
    view->state().toggleNail();
    EXPECT_EQ(nailIndices(*view), (std::set<int>{0, 59}));
    EXPECT_FALSE(view->state().gesture.grabbed.has_value()) << "taking out the held nail lets go of it";

    view->state().toggleNail(); // nothing held: nothing happens
    EXPECT_EQ(nailIndices(*view), (std::set<int>{0, 59}));
}

TEST_F(Nails, PinNearPrefersTheLowestIndex)
{
    view->state().rope.pins[12] = QPointF(300, 100);
    view->state().rope.pins[13] = QPointF(306, 100);
    // At 303 both nails are 3 away and the lower index wins. The reach of 12 is inclusive: 318 is
    // exactly 12 from nail 13, and 319 is 13 away and finds nothing.
    EXPECT_EQ(view->state().pinNear(QPointF(303, 100), 12), 12);
    EXPECT_EQ(view->state().pinNear(QPointF(318, 100), 12), 13);
    EXPECT_FALSE(view->state().pinNear(QPointF(319, 100), 12).has_value());
}

TEST_F(Nails, BulkCommands)
{
    // An end nail moved by hand tells the two commands apart: removeNails keeps it at (100, 80),
    // resetString puts it back in its first place.
    view->state().rope.pins[0] = QPointF(100, 80);
    for (int k : {15, 40})
        view->state().rope.pins[k] = view->state().rope.pts[size_t(k)];
    view->state().savePins();

    Notifications::center().post(Notifications::removeNails);
    EXPECT_EQ(nailIndices(*view), (std::set<int>{0, 59}));
    EXPECT_NEAR(view->state().rope.pins.at(0).x(), 100, 1e-9);
    EXPECT_NEAR(view->state().rope.pins.at(0).y(), 80, 1e-9);
    EXPECT_EQ(view->state().rope.pts, view->state().rope.old) << "laid out again, at rest";

    Notifications::center().post(Notifications::resetString);
    EXPECT_EQ(view->state().rope.pins.at(0), QPointF(0.04 * 1440, 46));
    EXPECT_EQ(view->state().rope.pins.at(59), QPointF(0.96 * 1440, 46));
}

TEST_F(Nails, BadStoredNailsNeverCrash)
{
    for (const QVariant& bad :
         {QVariant(QStringLiteral("abc")), QVariant(QVariantMap{{"abc", QVariantList{0.5, 0.5}}}),
          QVariant(QVariantMap{{"0", QVariantList{0.1, 0.2, 0.3}}}),
          QVariant(QVariantMap{{"30", QStringLiteral("x")}})}) {
        // The rows are no map at all, a key that is no number, three coordinates instead of two,
        // and a value that is no list. Each must leave just the two end nails in their default
        // places.
        store.store->setValue("pins", bad);
        makeView();
        EXPECT_EQ(nailIndices(*view), (std::set<int>{0, 59}));
        EXPECT_EQ(view->state().rope.pins.at(0), QPointF(0.04 * 1440, 46));
    }
}

TEST_F(Nails, DraggingAnEndNailKeepsTheRopeLengthInProportion)
{
    settle();
    view->state().gesture.grabbed = 0;
    view->state().gesture.grabOffset = QPointF(0, 0);
    view->state().gesture.mouse = QPointF(300, 120);
    // With both mouse positions equal and no grab offset, one step puts the nail exactly on the
    // pointer.
    view->state().gesture.lastMouse = view->state().gesture.mouse;
    view->step();
    EXPECT_EQ(view->state().rope.pins.at(0), QPointF(300, 120));
    // From (300, 120) to (1382.4, 46) is about 1084.9, so each segment shrinks from 23.80 to about
    // 19.49.
    const double span = len(view->state().rope.pins.at(59) - QPointF(300, 120));
    EXPECT_NEAR(view->state().rope.seg, 1.06 * span / 59, 1e-9);
}

} // namespace
