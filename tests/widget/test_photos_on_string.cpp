/*
 * Hangs photos on a simulated rope and checks where they may go, when the pointer hits them, how
 * they swing, weigh on the rope and turn over, and how they are stored and drawn. A test lets the
 * rope settle where it needs points at rest, hangs photos straight into the view's state, and then
 * drives time itself with step or tick. Results are read back from that same state, from the
 * records file or from the renderer's card cache. The store is pointed at a temporary directory
 * before the view's fixture is set up, so records written by a test stay out of the user's
 * library.
 */
#include "string_fixture.h"

#include "store/image_import.h"
#include "store/library.h"
#include "string/geometry.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <set>

namespace {

class PhotosOnString : public StringFixture
{
protected:
    QTemporaryDir library;

    void SetUp() override
    {
        // Must come before the base set-up, so that anything loaded or saved from there on already
        // uses the temporary directory.
        Library::setStoreForTesting(library.path());
        StringFixture::SetUp();
    }
    void TearDown() override { Library::setStoreForTesting(QString()); }

    // Bypasses the store and the index search: the picture exists only in memory, no X.jpg is
    // written, and the index is used as given, so two photos can share one. The list takes
    // ownership of the photo, so the reference is good only while it hangs.
    Photo& hang(int at, QSize picture = QSize(300, 200), QString caption = {})
    {
        PhotoRecord r;
        r.file = QStringLiteral("X.jpg");
        r.at = at;
        r.caption = caption;
        QImage img(picture, QImage::Format_RGB32);
        img.fill(QColor(200, 80, 40));
        view->state().photos.hang(std::make_unique<Photo>(r, img));
        return view->state().photos.back();
    }
};

TEST_F(PhotosOnString, FreeIndexKeepsOffNailsAndOtherPhotos)
{
    settle();
    // Only the end nails: anything in 2…57, the one nearest the drop point.
    EXPECT_EQ(view->state().photos.freeIndex(view->state().rope, view->state().rope.pts[2] + QPointF(-50, 0)),
              2);
    // Index 58 lies nearer to this drop point, but it is next to the end nail, so the answer stops
    // at 57.
    EXPECT_EQ(view->state().photos.freeIndex(view->state().rope, view->state().rope.pts[57] + QPointF(50, 0)),
              57);
    EXPECT_EQ(view->state().photos.freeIndex(view->state().rope, view->state().rope.pts[20]), 20);

    // A middle nail at 30: never 29, 30 or 31.
    view->state().rope.pins[30] = view->state().rope.pts[30];
    // Each drop is exactly on the point asked about, at distance zero, so that index would win if
    // a nail did not also block its two neighbours.
    for (int i : {29, 30, 31})
        EXPECT_NE(view->state().photos.freeIndex(view->state().rope, view->state().rope.pts[size_t(i)]), i);

    // Photos at every fourth index leave no free place: any candidate will do, even next to one.
    view->state().rope.pins.erase(30);
    // The photos land on 2, 6, 10 and so on up to 54. Index 23 is then one place from the photo at
    // 22 and is still returned, because the search falls back to the nearest place clear of nails.
    for (int i = 2; i <= 57; i += 4)
        hang(i);
    const int k = view->state().photos.freeIndex(view->state().rope, view->state().rope.pts[23]);
    EXPECT_EQ(k, 23);
}

TEST_F(PhotosOnString, IndexNearIgnoresPhotosButNotNails)
{
    settle();
    hang(20);
    EXPECT_EQ(PhotoList::index(view->state().rope, view->state().rope.pts[20]), 20);
    view->state().rope.pins[21] = view->state().rope.pts[21];
    EXPECT_NE(PhotoList::index(view->state().rope, view->state().rope.pts[21]), 21);
    // With a pin on every index from 1 to 58 no candidate is left, and the search answers with the
    // middle index, 30, even for a point in the far corner.
    for (int i = 1; i <= 58; ++i)
        view->state().rope.pins[i] = view->state().rope.pts[size_t(i)];
    EXPECT_EQ(PhotoList::index(view->state().rope, QPointF(0, 0)), 30);
}

TEST_F(PhotosOnString, HitTestMarginsAndOrder)
{
    settle();
    Photo& a = hang(30);
    const QPointF top = view->state().rope.pts[30];
    const QSizeF s = a.layout().size;
    struct Case
    {
        QPointF offset;
        bool hit;
    };
    // The card's top edge hangs 6 below the rope point. The hit area reaches 2 past the sides and
    // 4 past the top and bottom, so straight down it runs from 6 - 4 = 2 to 6 + height + 4. The
    // limits themselves count as hits, and the misses lie half a unit beyond them.
    for (const Case& c : {Case{{0, 6 + s.height() / 2}, true}, Case{{-s.width() / 2 - 2, 20}, true},
                          Case{{-s.width() / 2 - 2.5, 20}, false}, Case{{s.width() / 2 + 2, 20}, true},
                          Case{{0, 2}, true}, Case{{0, 1.5}, false}, Case{{0, 6 + s.height() + 4}, true},
                          Case{{0, 6 + s.height() + 4.5}, false}}) {
        EXPECT_EQ(PhotoList::hits(view->state().rope, a, top + c.offset), c.hit)
            << c.offset.x() << "," << c.offset.y();
    }
    // Swung by 90°, the card lies to the right of its clip.
    a.angle = M_PI / 2;
    EXPECT_TRUE(PhotoList::hits(view->state().rope, a, top + QPointF(6 + s.height() / 2, 0)));
    EXPECT_FALSE(PhotoList::hits(view->state().rope, a, top + QPointF(0, 6 + s.height() / 2)));
    a.angle = 0;

    // Both photos hang at 30 and cover the same point, so only hanging order and the lifted flag
    // can decide which one is found.
    Photo& b = hang(30);
    EXPECT_EQ(view->state().photos.at(view->state().rope, top + QPointF(0, 40)), &b)
        << "the later photo is on top";
    b.lifted = true;
    EXPECT_EQ(view->state().photos.at(view->state().rope, top + QPointF(0, 40)), &a)
        << "a lifted photo is never hit";
    a.lifted = true;
    EXPECT_EQ(view->state().photos.at(view->state().rope, top + QPointF(0, 40)), nullptr);
}

TEST_F(PhotosOnString, CardHangsStillUnderAStillRopeAndSwingsAwayFromAJerk)
{
    Photo& ph = hang(30);
    settle();
    EXPECT_NEAR(ph.angle, 0, 1e-3);
    for (int i = 0; i < 120; ++i)
        view->step();
    EXPECT_NEAR(ph.angle, 0, 1e-3) << "a still rope leaves it hanging straight";

    // Jerk the rope point to the right for a few steps: the card swings left, then back.
    view->state().gesture.grabbed = 30;
    view->state().gesture.grabOffset = QPointF(0, 0);
    const QPointF start = view->state().rope.pts[30];
    // maxAfter starts below zero and is gathered only after the release. A card that merely sank
    // back to straight from the left would never make it positive, so the last check proves a real
    // swing through.
    double minAngle = 0, maxAfter = -1;
    for (int i = 1; i <= 6; ++i) {
        // The pointer moves before each step because the step is what pulls the grabbed point
        // after it: 8 to the right each time, 48 in all.
        view->state().gesture.mouse = start + QPointF(8.0 * i, 0);
        view->step();
        minAngle = std::min(minAngle, ph.angle);
    }
    view->state().gesture.grabbed.reset();
    for (int i = 0; i < 120; ++i) {
        view->step();
        maxAfter = std::max(maxAfter, ph.angle);
    }
    EXPECT_LT(minAngle, -0.05) << "away from the jerk";
    EXPECT_GT(maxAfter, 0.0) << "and back past straight";
    EXPECT_LE(std::abs(ph.angle), 1.4);
}

TEST_F(PhotosOnString, CardsWeighOnTheRope)
{
    settle();
    const double bare = view->state().rope.pts[30].y();
    hang(30, QSize(300, 300));
    settle();
    // One card pulls its point down a little; the thirty constraint passes spread the rest.
    EXPECT_GT(view->state().rope.pts[30].y(), bare + 1);
    // The rope needs settling again before it is measured. The tolerance of 0.5 is less than the
    // sag of over 1 found above, so a lifted photo that still weighed would fail.
    view->state().photos.back().lifted = true;
    settle();
    EXPECT_NEAR(view->state().rope.pts[30].y(), bare, 0.5) << "a lifted photo weighs nothing";
}

TEST_F(PhotosOnString, TurningOverTakes27StepsAndCanReverse)
{
    Photo& ph = hang(30);
    ph.flipTarget = 1;
    for (int i = 0; i < 26; ++i)
        view->step();
    EXPECT_LT(ph.flip, 1);
    view->step();
    EXPECT_NEAR(ph.flip, 1, 1e-9);
    EXPECT_TRUE(ph.showsBack());

    for (int i = 0; i < 10; ++i)
        view->step();
    // Five of the 27 steps back leave the card partway. The new target must then raise flip from
    // where it stands, without first finishing the turn to the front.
    ph.flipTarget = 0;
    for (int i = 0; i < 5; ++i)
        view->step();
    ph.flipTarget = 1; // asked again before the turn finished: it simply turns back
    const double f = ph.flip;
    view->step();
    EXPECT_GT(ph.flip, f);
}

TEST_F(PhotosOnString, SetupHangsStoredRecordsWhoseImagesExist)
{
    std::vector<PhotoRecord> records;
    for (int at : {0, 30, 70}) {
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        const auto name = saveJPEG(img);
        ASSERT_TRUE(name.has_value());
        PhotoRecord r;
        r.file = *name;
        r.at = at;
        records.push_back(r);
    }
    PhotoRecord missing;
    missing.file = QStringLiteral("00000000-0000-0000-0000-000000000000.jpg");
    missing.at = 40;
    // The record without a picture goes in second place, so the photo expected at position 1 shows
    // that it was skipped and the order kept. The stored indices 0 and 70 are brought to the
    // nearest allowed ones, 2 and 57.
    records.insert(records.begin() + 1, missing);
    Library::save(records);

    makeView();
    ASSERT_EQ(view->state().photos.size(), 3u);
    EXPECT_EQ(view->state().photos[0].r.at, 2);
    EXPECT_EQ(view->state().photos[1].r.at, 30);
    EXPECT_EQ(view->state().photos[2].r.at, 57);
    EXPECT_EQ(view->state().photos[0].thumb.width(), 400) << "small pictures keep their size";
}

TEST_F(PhotosOnString, NearACardAndSwingingSetTheRate)
{
    Photo& ph = hang(30);
    settle();
    pointAway();
    view->tick(5);
    view->state().lastDevStep = -1;
    view->tick(5);
    // tick takes the current rate and returns the one to use next: 5 at rest, 60 when something
    // moves or the pointer is near. The earlier ticks give the rate time to drop before it is
    // checked.
    EXPECT_EQ(view->tick(5), 5);

    // Below the string, 0.79 card heights from the card's centre (and far from the rope).
    const double h = ph.layout().size.height();
    const QPointF below = PhotoList::cardCenter(view->state().rope, ph) + QPointF(0, 0.79 * h);
    // Nearness to the rope raises the rate too, so without this guard the next check could pass
    // for the wrong reason. The card's own reach ends between 0.79 and 0.81 of its height.
    ASSERT_FALSE(view->state().rope.nearestPoint(below, 80).has_value()) << "far from the rope itself";
    pointAt(below);
    EXPECT_EQ(view->tick(5), 60);
    pointAt(PhotoList::cardCenter(view->state().rope, ph) + QPointF(0, 0.81 * h));
    view->tick(5);
    EXPECT_EQ(view->tick(5), 5);

    pointAway();
    ph.spin = 1;
    EXPECT_EQ(view->tick(60), 60) << "a swinging card keeps full rate";
}

TEST_F(PhotosOnString, ACardCaughtAtTheEndOfItsSwingHangsStraightAgain)
{
    Photo& ph = hang(30);
    settle();
    pointAway();
    // The turning point of a swing: tilted, and for a moment not moving at all.
    ph.angle = 0.3;
    ph.spin = 0;
    double hz = 60;
    // Feeds each returned rate into the next tick, as a running view would. At least 10 frames
    // run, so an early 5 cannot end the loop at once, and 1800 is the limit if the card never
    // rests.
    for (int frame = 0; frame < 60 * 30 && (frame < 10 || hz != 5); ++frame)
        hz = view->tick(hz);
    EXPECT_EQ(hz, 5) << "comes to rest";
    EXPECT_LT(std::abs(ph.angle), 0.005) << "and hangs straight down, not frozen at the tilt";
}

TEST_F(PhotosOnString, PendingSaveIsWrittenByTheNextClockRefresh)
{
    hang(30).r.scale = 1.3;
    // Set by hand, because writing to the record directly marks nothing as unsaved.
    view->state().clock.pendingSave = true;
    view->refreshClock(false);
    EXPECT_FALSE(view->state().clock.pendingSave);
    const auto saved = Library::load();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].scale, 1.3);
}

TEST_F(PhotosOnString, NailOnAPhotoMovesItAndSavesTheRecords)
{
    settle();
    hang(20);
    view->state().gesture.grabbed = 20;
    view->state().toggleNail();
    EXPECT_TRUE(view->state().rope.isNail(20));
    const int moved = view->state().photos[0].r.at;
    // The new nail at 20 also blocks 19 and 21, so the nearest places left are 18 and 22. The move
    // is in the file straight away, with no clock refresh in between.
    EXPECT_GE(std::abs(moved - 20), 2);
    const auto saved = Library::load();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].at, moved);
}

} // namespace

namespace {

TEST_F(PhotosOnString, TheScenesCardsOfAPhotoTakenDownGoWithIt)
{
    // Ids are kept instead of references, since the second photo is gone after takeDown while its
    // id is still needed to ask the cache.
    const PhotoId kept = hang(20).id();
    const PhotoId gone = hang(40).id();
    SceneRenderer& renderer = view->renderer();
    QImage frame(1440, 660, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        QPainter p(&frame);
        renderer.paint(p, view->state(), view->wallNow());
    };
    paint();
    ASSERT_EQ(renderer.cards().renders(kept), 1);
    ASSERT_EQ(renderer.cards().renders(gone), 1);

    view->state().photos.takeDown(gone);
    paint();
    // Zero means the cache entry itself is gone, not just unused. The count is read after another
    // paint, and the kept photo's count staying at 1 shows that this paint did not render its card
    // again.
    EXPECT_EQ(renderer.cards().renders(gone), 0) << "its cards are forgotten";
    EXPECT_EQ(renderer.cards().size(), 1);
    EXPECT_EQ(renderer.cards().renders(kept), 1) << "the other's card is still served from the cache";
}

} // namespace
