// The scene drawn from its image caches against the same scene drawn afresh: the same picture
// to within the edges of the small shapes, still or at the turn of the density.
#include "scene/scene_renderer.h"
#include "scene/sprites.h"
#include "string_fixture.h"
#include "support/test_images.h"

#include <QImage>
#include <QPainter>

namespace {

class FrameCaches : public PhotoStringFixture
{
protected:
    void SetUp() override
    {
        PhotoStringFixture::SetUp();
        store.set("lights", QStringLiteral("always"));
        // Pictures with fine detail, so that a card copied half a pixel off would show.
        for (int k = 0; k < 5; ++k) {
            PhotoRecord r;
            r.at = 6 + 9 * k;
            r.caption = k % 2 ? QStringLiteral("Sunday ride") : QString();
            QImage img(300, k % 2 ? 200 : 300, QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 5) & 0xff, (x ^ y) & 0xff));
            view->state().photos.hang(std::make_unique<Photo>(r, img));
        }
        settle();
        view->state().clock.lightLevel = 1;
    }
    void TearDown() override
    {
        setDrawCaches(true);
        PhotoStringFixture::TearDown();
    }

    QImage frame(double ratio)
    {
        QImage img((QSizeF(view->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::transparent);
        QPainter p(&img);
        view->renderer().paint(p, view->state(), 0);
        return img;
    }
};

// A still string with its cards, bulbs and the festival's ornaments, at density 1 and 2: the
// cards are copied exactly, the small shapes land within an eighth of a pixel, a bulb's
// brightness within a 64th.
TEST_F(FrameCaches, StillSceneLooksAsIfDrawnAfresh)
{
    for (Festival f : {Festival::christmas, Festival::diwali})
        for (double ratio : {1.0, 2.0}) {
            view->state().clock.festival = f;
            view->state().clock.time = 3.7;
            setDrawCaches(true);
            frame(ratio);                       // the cards seen at rest for the first time
            const QImage cached = frame(ratio); // and at rest: their exact images
            EXPECT_FALSE(view->renderer().drewStepped());
            setDrawCaches(false);
            const QImage live = frame(ratio);
            const Difference d = compare(cached, live);
            qInfo("festival %d, density %g: at most %d levels, %.5f of the pixels by more than 6", int(f),
                  ratio, d.worst, d.share);
            // The sharp edges of stars and lamps land an eighth of a pixel off at most.
            EXPECT_LE(d.worst, 64) << "festival " << int(f) << ", density " << ratio;
            EXPECT_LT(d.share, 0.001) << "festival " << int(f) << ", density " << ratio;
        }
    EXPECT_GT(view->renderer().turnedCards().count(), 0);
}

// A window's frame is cleared with its touch band written in, and not at all under the cards'
// opaque faces (see SceneRenderer::clearFrame): it must paint, to the bit, what a frame cleared
// to transparent paints, the band where the frame repaints and nowhere else, at density 1 and 2,
// with the cards at rest and swinging (drawn at their steps, a little off where they hang).
TEST_F(FrameCaches, AFrameClearedWithItsTouchBandPaintsWhatAClearedFramePaints)
{
    ASSERT_FALSE(view->state().inFront);
    const int w = view->width(), h = view->height();
    // Across the string and its band, over cards, down a narrow column, and past the right edge.
    QRegion parts(QRect(0, 0, w / 5, h / 4));
    parts += QRect(w / 3, h / 10, w / 6, h / 2);
    parts += QRect(w / 2 + 3, 0, 5, h);
    parts += QRect(w - 40, 0, 80, h / 3);
    const QRgb lastFrame = qRgba(90, 60, 30, 255);
    for (const bool swinging : {false, true})
        for (double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(ratio);
            SCOPED_TRACE(swinging ? "swinging" : "at rest");
            // The swinging cards' every edge is repainted: a card drawn off where it hangs shows
            // there whether the clear reached far enough.
            const QRegion dirty = swinging ? QRegion(view->rect()) : parts;
            SceneRenderer& r = view->renderer();
            auto painted = [&](bool withBand) {
                QImage img((QSizeF(view->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                img.setDevicePixelRatio(ratio);
                img.fill(lastFrame);
                if (withBand) {
                    r.clearFrame(img, dirty, view->state(), 0);
                } else {
                    QPainter clear(&img);
                    clear.setCompositionMode(QPainter::CompositionMode_Source);
                    for (const QRect& box : dirty)
                        clear.fillRect(box, Qt::transparent);
                }
                QPainter p(&img);
                p.setClipRegion(dirty);
                r.paint(p, view->state(), 0);
                return img;
            };
            if (swinging) {
                // Cards turning fast (the last three drawn at every fourth step, 2°), 0.9° below
                // or above the step they are drawn at, planned as a frame plans them.
                for (size_t k = 0; k < view->state().photos.size(); ++k) {
                    Photo& ph = view->state().photos[k];
                    const double degrees = 2.0 * (double(k) - 2) + 0.9 + 0.2 * double(k % 2);
                    ph.angle = degrees * M_PI / 180;
                    ph.spin = 1.2 * double(k);
                }
                r.changedCards(view->state(), ratio, 0);
            } else {
                frame(ratio);
                frame(ratio); // the cards at rest, in their exact images
            }
            const QImage cleared = painted(false), withBand = painted(true);
            const Difference d = compare(withBand, cleared);
            EXPECT_EQ(d.worst, 0) << d.share << " of the pixels differ, most at " << d.where.x() << ","
                                  << d.where.y();
            int band = 0, untouched = 0;
            for (int y = 0; y < withBand.height(); ++y)
                for (int x = 0; x < withBand.width(); ++x) {
                    const QRgb px = reinterpret_cast<const QRgb*>(withBand.constScanLine(y))[x];
                    band += px == touchBandColor();
                    untouched += px == lastFrame;
                }
            EXPECT_GT(band, 0) << "no touch band drawn";
            if (!swinging) {
                EXPECT_GT(untouched, 0) << "the frame repainted beyond its region";
            }
            // A frame painted on without clearing draws its band as before.
            EXPECT_EQ(compare(painted(false), cleared).worst, 0);
        }
}

// A swinging card is drawn at the nearest half degree and whole pixel: close to, not exactly,
// where it hangs. At an angle first seen into its card's spare image, and into an image within
// the budget when its angle comes round again. The frame after it stops draws it exactly.
TEST_F(FrameCaches, SwingingCardsStepAndComeToRestExactly)
{
    Photo& ph = view->state().photos[2];
    setDrawCaches(true);
    frame(1);
    frame(1); // the others at rest
    const qsizetype images = view->renderer().turnedCards().count();
    ph.angle = 0.0123; // 0.70°: the step of 0.5°
    frame(1);
    EXPECT_TRUE(view->renderer().drewStepped()) << "drawn into the card's spare image the first time";
    EXPECT_EQ(view->renderer().turnedCards().count(), images) << "not yet within the budget";
    EXPECT_GT(view->renderer().turnedCards().spareBytes(), 0);
    ph.angle = 0.0171; // 0.98°: 1°
    frame(1);
    ph.angle = 0.0124;
    frame(1);
    EXPECT_TRUE(view->renderer().drewStepped()) << "copied the second time";
    EXPECT_EQ(view->renderer().turnedCards().count(), images + 1);
    const QImage still = frame(1);
    EXPECT_FALSE(view->renderer().drewStepped());
    EXPECT_EQ(view->renderer().turnedCards().count(), images + 2) << "an exact image for the card at rest";
    setDrawCaches(false);
    EXPECT_LE(compare(still, frame(1)).worst, 48);
}

// A card turning fast is drawn at every second or fourth half degree: angles up to a degree or
// two from one already seen meet its image, where a slow card needs another.
TEST_F(FrameCaches, AFastTurningCardMeetsItsImagesAtCoarserSteps)
{
    Photo& ph = view->state().photos[2];
    setDrawCaches(true);
    frame(1);
    frame(1); // the others at rest: each of them is copied from its image at every frame
    const qint64 others = qint64(view->state().photos.size()) - 1;
    const TurnedCards& turned = view->renderer().turnedCards();
    struct Case
    {
        double spin;    ///< radians a second
        double degrees; ///< the angle after 10° and 10.1°
        bool copied;    ///< drawn from the image made at 10°
    };
    for (const Case c : {Case{0.2, 10.4, false}, Case{1.4, 10.4, true}, Case{1.4, 10.6, false},
                         Case{3, 10.9, true}, Case{3, 11.2, false}}) {
        ph.spin = c.spin;
        for (double degrees : {10.0, 10.1}) { // the second sight of 10° makes its image
            ph.angle = degrees * M_PI / 180;
            frame(1);
        }
        const qint64 hits = turned.hits();
        ph.angle = c.degrees * M_PI / 180;
        frame(1);
        EXPECT_EQ(turned.hits() - hits, others + (c.copied ? 1 : 0))
            << "spin " << c.spin << ", at " << c.degrees << "°";
        ph.angle = 0.3; // elsewhere, so that the next case starts from a card in motion
        frame(1);
    }
}

// A frame repaints only where something is drawn (and was drawn at the last frame). Whatever the
// scene draws, down to the touch band's nearly clear pixels, must lie in that region, or the
// next frame leaves it behind as a trail: with lights and festivals and without them, with snow
// lying on a thick string, at density 1 and 2.
TEST_F(FrameCaches, EverythingDrawnLiesWhereTheFrameRepaints)
{
    struct Case
    {
        const char* lights;
        std::optional<Festival> festival;
        double thickness;
        double snow; ///< lying on every point of the string
    };
    const Case cases[] = {{"off", std::nullopt, 2.2, 0},   {"off", std::nullopt, 12, 6},
                          {"always", std::nullopt, 5, 0},  {"off", Festival::christmas, 5, 0},
                          {"off", Festival::diwali, 5, 0}, {"off", Festival::winter, 12, 6}};
    StringState& s = view->state();
    for (const Case& c : cases)
        for (double ratio : {1.0, 2.0}) {
            store.set("lights", QString::fromLatin1(c.lights));
            store.set("thickness", c.thickness);
            s.clock.festival = c.festival;
            s.particles.snow.fill(c.snow);
            for (size_t k = 0; k < s.photos.size(); ++k)
                s.photos[k].angle = k % 2 ? 0.35 : -0.2;
            const QImage img = frame(ratio);
            const QRegion painted = SceneRenderer::paintedRegion(s);
            int outside = 0;
            QPoint first;
            for (int y = 0; y < img.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    if (qAlpha(line[x]) > 0 && !painted.contains(QPoint(int(x / ratio), int(y / ratio)))) {
                        if (!outside++) first = QPoint(int(x / ratio), int(y / ratio));
                    }
            }
            EXPECT_EQ(outside, 0) << "lights " << c.lights << ", festival "
                                  << (c.festival ? int(*c.festival) : -1) << ", thickness " << c.thickness
                                  << ", density " << ratio << ": first at " << first.x() << "," << first.y();
        }
}

// A swinging card whose angle or rope point sways about the middle between two steps or two
// pixels keeps the look the window shows (rounding would change it at every frame), and takes
// the next one once it is clearly past.
TEST_F(FrameCaches, ACardSwayingAboutHalfwayKeepsItsLook)
{
    StringState& s = view->state();
    Photo& ph = s.photos[2];
    ph.spin = 0.5; // swinging slowly: a step at a time
    const QPointF at = s.rope.pts[size_t(ph.r.at)];
    const QPointF middle(std::floor(at.x()) + 0.5, std::floor(at.y()) + 0.5);
    auto degrees = [](double d) { return d * M_PI / 180; };
    struct Sway
    {
        const char* what;
        double angleA, angleB; // degrees, about the middle between the steps 0 and 0.5
        QPointF moveA, moveB;  // from the middle between two pixels
    };
    for (const Sway& sway :
         {Sway{"angle", 0.23, 0.27, {}, {}}, Sway{"place", 0.1, 0.11, QPointF(-0.06, 0), QPointF(0.06, 0)},
          Sway{"both", 0.22, 0.28, QPointF(0, -0.08), QPointF(0, 0.08)}}) {
        // Two frames in which the other cards rest (they are drawn exactly from the second on)
        // and this one sways.
        for (bool b : {false, true}) {
            s.rope.pts[size_t(ph.r.at)] = middle + (b ? sway.moveB : sway.moveA);
            ph.angle = degrees(b ? sway.angleB : sway.angleA);
            view->renderer().changedCards(s, 1, 0);
        }
        int changed = 0;
        for (int k = 0; k < 10; ++k) {
            const bool b = k % 2 == 1;
            s.rope.pts[size_t(ph.r.at)] = middle + (b ? sway.moveB : sway.moveA);
            ph.angle = degrees(b ? sway.angleB : sway.angleA);
            changed += view->renderer().changedCards(s, 1, 0).isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(changed, 0) << sway.what;
        ph.angle = degrees(1.0);
        EXPECT_FALSE(view->renderer().changedCards(s, 1, 0).isEmpty()) << sway.what << ": two steps on";
    }
}

// The window shows the string within half a device pixel of where it hangs. While nobody is
// near, a frame that would repaint the string alone waits until a point is a whole pixel off;
// a frame that repaints something else brings the string within half a pixel again.
TEST_F(FrameCaches, WhileNobodyIsNearTheStringAloneWaitsForAWholePixel)
{
    StringState& s = view->state();
    SceneRenderer& r = view->renderer();
    store.set("lights", QStringLiteral("off"));
    s.clock.festival = std::nullopt;
    s.particles.snow.fill(0);
    const Rope::Points hanging = s.rope.pts;
    struct Case
    {
        const char* what;
        bool awake;
        double move; ///< of one point, device pixels
        bool othersChange;
        bool repaints;
    };
    const Case cases[] = {
        {"nobody near, 0.7 px, nothing else repaints", false, 0.7, false, false},
        {"nobody near, 1.2 px, nothing else repaints", false, 1.2, false, true},
        {"nobody near, 0.7 px, a card repaints", false, 0.7, true, true},
        {"nobody near, 0.3 px, a card repaints", false, 0.3, true, false},
        {"someone near, 0.7 px, nothing else repaints", true, 0.7, false, true},
    };
    for (double ratio : {1.0, 2.0})
        for (const Case& c : cases) {
            // Shown exactly where it hangs, then one point moved.
            s.rope.pts = hanging;
            r.changedString(s, ratio, true);
            s.clock.awake = c.awake;
            s.rope.pts[20] += QPointF(0, c.move / ratio);
            const QRegion changed = r.changedString(s, ratio, false, c.othersChange);
            EXPECT_EQ(!changed.isEmpty(), c.repaints) << c.what << ", density " << ratio;
            EXPECT_EQ(r.showsStringOff(s), !c.repaints) << c.what << ", density " << ratio;
        }
}

double area(const QRegion& r)
{
    double a = 0;
    for (const QRect& box : r)
        a += double(box.width()) * box.height();
    return a;
}

// A breeze frame repaints only the pieces of the string that moved half a pixel or more
// from where the window shows them, and only the cards drawn differently than the window shows
// them: a card swaying less than a step of its angle keeps its pixels. Whatever the frames left,
// the window must show what painting it afresh shows, through a breeze, a card sent spinning
// and the string coming to rest, and at rest the string is drawn where it hangs.
TEST_F(FrameCaches, AWindowRepaintedInPartsShowsWhatAFullRepaintShows)
{
    view->show();
    QCoreApplication::processEvents();
    SceneClock& clock = view->state().clock;
    auto shown = [&] { return view->screen()->grabWindow(view->winId()).toImage(); };
    auto afresh = [&] {
        view->repaint();
        return shown();
    };
    // Without lights, and with lights lit while nobody is near (they keep still, hanging from the
    // string the window shows).
    for (const QString& lights : {QStringLiteral("off"), QStringLiteral("always")}) {
        SCOPED_TRACE(lights.toStdString());
        store.set("lights", lights);
        clock.lightLevel = lights == u"off" ? 0 : 1;
        clock.idle = true;
        clock.breeze = 1;
        clock.lastNear = clock.time - 1000;
        int repainted = 0;
        double stringShare = 0; // of the string's whole band, repainted
        for (int k = 0; k < 120; ++k) {
            view->tick(20);
            QCoreApplication::processEvents();
            repainted += view->lastRepaint().isEmpty() ? 0 : 1;
            const StringState& s = view->state();
            const QRegion band =
                SceneRenderer::paintedRegion(s, false, true) - SceneRenderer::paintedRegion(s, false, false);
            stringShare += area(band & view->lastRepaint()) / area(band) / 120;
            if (k == 60) view->state().photos[1].spin = 4;
            if (k % 40 == 39) {
                const QImage parts = shown();
                ASSERT_FALSE(parts.isNull());
                const Difference d = compare(parts, afresh());
                EXPECT_EQ(d.worst, 0)
                    << "after " << k + 1 << " frames, " << d.share << " of the pixels differ, most at "
                    << d.where.x() << "," << d.where.y();
            }
        }
        EXPECT_GT(repainted, 0);
        // (The cards repainted lie over the string too.)
        EXPECT_LT(stringShare, 0.6) << "a breeze frame repaints the whole string";
        // Calm: the cards come to rest and are drawn exactly where they hang.
        clock.breeze = 0;
        clock.idle = false;
        for (auto& ph : view->state().photos)
            ph->spin = 0;
        double hz = 20;
        for (int k = 0; k < 60 * 60 && hz != 5; ++k) {
            hz = view->tick(hz);
            QCoreApplication::processEvents();
        }
        view->tick(hz);
        QCoreApplication::processEvents();
        EXPECT_FALSE(view->renderer().showsStepped());
        EXPECT_FALSE(view->renderer().showsStringOff(view->state()));
        const QImage rest = shown();
        EXPECT_EQ(compare(rest, afresh()).worst, 0) << "at rest";
        if (lights == u"off") {
            setDrawCaches(false);
            EXPECT_LE(compare(rest, afresh()).worst, 64) << "at rest, against the scene drawn without caches";
            setDrawCaches(true);
            afresh();
        }
        // A string that came to rest less than half a pixel from where the window showed
        // it is drawn where it hangs at the next frame.
        for (QPointF& q : view->state().rope.pts)
            q += QPointF(0.1, 0.1);
        view->state().rope.old = view->state().rope.pts;
        EXPECT_TRUE(view->renderer().showsStringOff(view->state()));
        EXPECT_EQ(view->tick(5), 5);
        QCoreApplication::processEvents();
        EXPECT_FALSE(view->renderer().showsStringOff(view->state()));
        EXPECT_EQ(compare(shown(), afresh()).worst, 0) << "at rest, nudged";
    }
}

} // namespace
