/*
 * Renders cards with known colours and compares single pixels, pixel counts and image sizes with
 * values worked out separately in the test. The fixture keeps settings in a temporary store, and
 * they are read when a card is laid out or rendered, so a test can change the frame, size or
 * development between two renders of one photo. The earlier tests draw the bare card through
 * render(); the later ones add the shadow and then go through CardCache, where the running count
 * of renders shows whether a lookup was served from the cache. Those counts build up within a
 * test, so the order of its lookups matters.
 */
#include "cards/card_cache.h"
#include "cards/card_render.h"
#include "cards/fonts.h"
#include "cards/turned_pixels.h"
#include "store/image_import.h"
#include "store/palettes.h"
#include "string/card_layout.h"
#include "string/photo.h"
#include "support/temp_store.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

// Pixels per point. render() draws at this scale and at() multiplies by it, so both have to use
// the same value.
constexpr double density = 2;
// One 8-bit step per drawing stage, and a little more.
constexpr double tolerance = 0.015;

// Channels run from 0 to 1, without alpha.
struct Colour
{
    double r, g, b;
};

// Models painting a flat colour over another: alpha 0 gives `under`, alpha 1 gives `over`.
// Expected colours are built by chaining it in the order the layers are painted.
Colour mix(Colour under, Colour over, double alpha)
{
    return {under.r + (over.r - under.r) * alpha, under.g + (over.g - under.g) * alpha,
            under.b + (over.b - under.b) * alpha};
}

// An S-curve from 0 to 1, level at both ends.
double smooth(double x)
{
    // Callers pass values outside the range: at development 0 the grey stage asks for 2 * (0 -
    // 0.05) = -0.1, which without the clamp would give about 0.03 instead of 0.
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// The tolerance of 0.015 is a little under four levels of 255. The alpha check needs at least 253
// of 255, so a see-through pixel fails even if its colour matches.
void expectColour(const QColor& got, Colour want, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.redF(), want.r, tolerance);
    EXPECT_NEAR(got.greenF(), want.g, tolerance);
    EXPECT_NEAR(got.blueF(), want.b, tolerance);
    EXPECT_GT(got.alphaF(), 0.99);
}

// The colour at a point of the card, in points.
QColor at(const QImage& img, QPointF p)
{
    // Truncates to the pixel that holds the point: 72.3 points is pixel 144. The point must lie
    // inside the card, since a position outside the image has no valid colour.
    return img.pixelColor(int(p.x() * density), int(p.y() * density));
}

QImage solid(QSize size, Colour c)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor::fromRgbF(float(c.r), float(c.g), float(c.b)));
    return img;
}

// An id whose first six bytes are given: they place and colour the Holi blots.
QUuid idWith(std::array<unsigned char, 6> head)
{
    // The other ten bytes are the same in every id made here, so two ids differ just in the head.
    // The array must be 16 bytes long, or fromRfc4122 returns a null id.
    QByteArray bytes(16, '\x11');
    for (size_t i = 0; i < head.size(); ++i)
        bytes[qsizetype(i)] = char(head[i]);
    return QUuid::fromRfc4122(bytes);
}

// gtest builds a new fixture, and with it a new store, for each test, so settings don't carry over
// from one test to the next.
class CardRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Captions, notes and dates are measured and drawn in the handwriting font, so the fonts
        // are registered before a test can render.
        registerFonts();
        store.set("frame", QStringLiteral("classic"));
    }

    std::unique_ptr<Photo> photo(Colour c = picture, QSize size = QSize(300, 200))
    {
        PhotoRecord rec;
        // A photo added this long ago counts as fully developed. Tests about development set
        // `added` themselves.
        rec.added = distantPast;
        return std::make_unique<Photo>(rec, solid(size, c));
    }
    // `develop` is passed straight to renderCard, so the photo's age plays no part here. Nothing
    // is cached either: a changed note or caption shows in the next call without raising the
    // version.
    QImage render(Photo& p, bool back, double develop = 1, bool holi = false, double width = 144)
    {
        // Stays alive until the function returns, because renderCard gets a pointer into it.
        const std::optional<QImage> grey = grayscale(p.thumb);
        auto img = renderCard(p, width, p.thumb, back, develop, holi, density, grey ? &*grey : nullptr);
        EXPECT_TRUE(img);
        // A failed render is recorded above and gives a null image, so the empty optional is never
        // dereferenced.
        return img ? *img : QImage();
    }

    // These channels are exactly 51, 153 and 102 of 255, so storing them in eight bits loses
    // nothing.
    static constexpr Colour picture{0.2, 0.6, 0.4};
    TempStore store;
};

TEST_F(CardRender, PaperOfEachSideAndImageSize)
{
    auto p = photo();
    const CardLayout l = p->layout();
    const QImage front = render(*p, false);
    const QImage back = render(*p, true);
    for (const QImage& img : {front, back}) {
        EXPECT_EQ(img.width(), int(std::floor(density * l.size.width())));
        EXPECT_EQ(img.height(), int(std::floor(density * l.size.height())));
        EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    }
    // Inside the left border, away from the edge's stroke.
    const QPointF border(l.image.left() / 2, l.image.center().y());
    expectColour(at(front, border), {0.985, 0.98, 0.965}, "front paper");
    expectColour(at(back, border), {0.96, 0.945, 0.905}, "back paper");
    expectColour(at(front, l.image.center()), picture, "picture");
    // The back never shows the picture.
    expectColour(at(back, l.image.center()), {0.96, 0.945, 0.905}, "back middle");

    // Without paper the picture is the whole card.
    store.set("frame", QStringLiteral("bare"));
    // The same photo is drawn again after the setting changed. With a paper border, pixel (1, 1)
    // would show paper.
    const QImage bare = render(*p, false);
    expectColour(bare.pixelColor(1, 1), picture, "bare corner");
}

TEST_F(CardRender, DevelopStagesFromWhiteToColour)
{
    store.set("develop", QStringLiteral("natural"));
    auto p = photo();
    const std::optional<QImage> gray = grayscale(p->thumb);
    ASSERT_TRUE(gray);
    // The picture is one flat colour, so any pixel of its grey copy will do.
    const double g = gray->pixelColor(5, 5).redF();
    const Colour base{0.93, 0.935, 0.915};
    const Colour veil{0.94, 0.945, 0.925};
    const QPointF centre = p->layout().image.center();

    // The values fall in each stage: grey comes in from 0.05 to 0.55, colour from 0.3 to 1, and
    // the veil is gone at 0.8. At 0.5 the grey covers about 0.97, the colour about 0.20 and the
    // veil about 0.27.
    for (double d : {0.0, 0.05, 0.2, 0.3, 0.5, 0.8, 0.9, 1.0}) {
        SCOPED_TRACE(d);
        Colour want = base;
        if (d >= 1) {
            want = picture;
        } else {
            // The order matters, since each layer covers the ones before it: grey over the blank
            // base, colour over the grey, the pale veil over both.
            want = mix(want, {g, g, g}, smooth(2 * (d - 0.05)));
            want = mix(want, picture, smooth((d - 0.3) / 0.7));
            want = mix(want, veil, 0.85 * (1 - smooth(d / 0.8)));
        }
        expectColour(at(render(*p, false, d), centre), want, "picture area");
    }
}

TEST_F(CardRender, DevelopedFollowsTheDevelopSetting)
{
    auto p = photo();
    p->r.added = 1000;
    store.set("develop", QStringLiteral("off"));
    EXPECT_EQ(p->developed(1000), 1);
    EXPECT_EQ(p->developed(500), 1);
    store.set("develop", QStringLiteral("natural"));
    EXPECT_DOUBLE_EQ(p->developed(1000), 0);
    // Development takes 150 seconds here: 1075 is 75 seconds after adding, so 75 / 150 = 0.5.
    EXPECT_DOUBLE_EQ(p->developed(1075), 0.5);
    EXPECT_DOUBLE_EQ(p->developed(1150), 1);
    EXPECT_DOUBLE_EQ(p->developed(99999), 1);
    // A time before the photo was added is held at 0, not taken below it.
    EXPECT_DOUBLE_EQ(p->developed(10), 0);
    p->r.added = distantPast;
    EXPECT_DOUBLE_EQ(p->developed(1000), 1);
}

// Pixels of the back in `area` (points) darker than the paper: grey ones (the hint, black over
// warm paper stays warm) and ink ones (the ink is blue).
struct TextPixels
{
    int grey = 0;
    int ink = 0;
};
TextPixels textPixels(const QImage& back, const QRectF& area)
{
    TextPixels n;
    // QRect's corner is inclusive, so one is taken off the right and bottom to keep neighbouring
    // areas from sharing a row or column.
    const QRect px(QPoint(int(area.left() * density), int(area.top() * density)),
                   QPoint(int(area.right() * density) - 1, int(area.bottom() * density) - 1));
    // Clamped to the image, because an area may reach the card's edge while the image size is
    // rounded down.
    for (int y = std::max(px.top(), 0); y <= std::min(px.bottom(), back.height() - 1); ++y)
        for (int x = std::max(px.left(), 0); x <= std::min(px.right(), back.width() - 1); ++x) {
            const QColor c = back.pixelColor(x, y);
            // Only well-covered pixels: faint edges of ink and of grey look alike.
            if (double(c.greenF()) > 0.75) continue;
            // The paper has less blue than red (0.905 against 0.96), and darkening it with black
            // keeps it so. More blue than red therefore means ink.
            if (c.blueF() > c.redF())
                ++n.ink;
            else
                ++n.grey;
        }
    return n;
}

TEST_F(CardRender, BackShowsNoteOrHintAndDate)
{
    store.set("frame", QStringLiteral("polaroid"));
    auto p = photo();
    const QSizeF size = p->layout().size;
    const double w = size.width();
    const double m = 0.1 * w;
    // Margins are a tenth of the width, and another 0.12 of it is left free at the bottom for the
    // date. On a card 144 wide that is 14.4 and 17.28 points.
    const QRectF textBox(m, m, w - 2 * m, size.height() - 2 * m - 0.12 * w);
    const QRectF below(0, textBox.bottom(), w, size.height() - textBox.bottom());

    const QImage empty = render(*p, true);
    const TextPixels hint = textPixels(empty, textBox);
    EXPECT_GT(hint.grey, 30);
    EXPECT_EQ(hint.ink, 0);
    const TextPixels noDate = textPixels(empty, below);
    EXPECT_EQ(noDate.grey + noDate.ink, 0) << "no date, nothing below the text";

    p->r.note = QStringLiteral("Picnic by the lake");
    const TextPixels note = textPixels(render(*p, true), textBox);
    EXPECT_GT(note.ink, 30);
    // The note takes the hint's place and is not written over it.
    EXPECT_EQ(note.grey, 0);

    p->r.date = 700000000; // mid March 2023
    const TextPixels date = textPixels(render(*p, true), below);
    EXPECT_GT(date.ink, 30);
    // Right-aligned to the margin: nothing in the left quarter of the bottom band.
    EXPECT_EQ(textPixels(render(*p, true), QRectF(0, below.top(), w / 4, below.height())).ink, 0);
}

TEST_F(CardRender, LongNoteStopsAtTheTextBox)
{
    store.set("frame", QStringLiteral("polaroid"));
    auto p = photo();
    QString note;
    for (int i = 0; i < 80; ++i)
        note += QStringLiteral("summer ");
    p->r.note = note;
    const QSizeF size = p->layout().size;
    const double w = size.width();
    const double m = 0.1 * w;
    const double boxBottom = size.height() - m - 0.12 * w;
    const QImage back = render(*p, true);

    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    // 2835 dots per metre is 72 dpi, so the font metrics come out in points, the unit of the
    // layout.
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    const double lineHeight = QFontMetricsF(handwriting(0.095 * w), &device).height();
    int lowest = -1;
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x) {
            const QColor c = back.pixelColor(x, y);
            // Plain paper has about 0.055 less blue than red, so this picks up even faint ink.
            // Rows are scanned downwards, so the last hit is the lowest.
            if (double(c.blueF() - c.redF()) > 0.02) lowest = y;
        }
    ASSERT_GE(lowest, 0);
    // Written down to the last line that fits, and not a line further.
    EXPECT_LE(lowest / density, boxBottom);
    // Two lines of slack: less than one line may be left over under the last that fits, and the
    // letters need not reach the bottom of their own line.
    EXPECT_GT(lowest / density, boxBottom - 2 * lineHeight);
}

TEST_F(CardRender, CaptionShrinksButNotBelowSeven)
{
    QImage device(10, 10, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(2835); // 72 dpi, as cards are drawn
    device.setDotsPerMeterY(2835);
    const QRectF strip = *cardLayout(QStringLiteral("polaroid"), 144, 1, true).strip; // 126.72 × 36

    EXPECT_DOUBLE_EQ(captionSize(QStringLiteral("Pepper"), strip, &device), 18);

    const QString medium = QStringLiteral("Summer in the garden");
    const double size = captionSize(medium, strip, &device);
    EXPECT_LT(size, 18);
    EXPECT_GT(size, 7);
    EXPECT_DOUBLE_EQ(std::fmod(18 - size, 0.5), 0) << "shrinks in half points";
    EXPECT_LE(QFontMetricsF(handwriting(size), &device).horizontalAdvance(medium), 0.94 * strip.width());
    // The limit is 0.94 * 126.72, about 119.1 points. Fitting at `size` but not half a point
    // larger proves that the shrinking stopped at the first size that fits.
    EXPECT_GT(QFontMetricsF(handwriting(size + 0.5), &device).horizontalAdvance(medium), 0.94 * strip.width())
        << "the largest size that fits";

    QString endless;
    for (int i = 0; i < 20; ++i)
        endless += QStringLiteral("and then ");
    EXPECT_DOUBLE_EQ(captionSize(endless, strip, &device), 7.5);

    // A smaller caption is written with shorter letters on the card too.
    auto p = photo();
    // Counts the pixel rows of the caption strip that hold at least one clearly blue pixel, which
    // measures the height of the writing.
    auto inkRows = [&](const QString& caption) {
        p->r.caption = caption;
        const QImage front = render(*p, false);
        const QRectF s = *p->layout().strip;
        int rows = 0;
        for (int y = int(s.top() * density); y < int(s.bottom() * density); ++y) {
            bool any = false;
            for (int x = int(s.left() * density); x < int(s.right() * density) && !any; ++x) {
                const QColor c = front.pixelColor(x, y);
                any = double(c.blueF() - c.redF()) > 0.1;
            }
            rows += any ? 1 : 0;
        }
        return rows;
    };
    const int shortRows = inkRows(QStringLiteral("Pepper"));
    const int longRows = inkRows(endless);
    EXPECT_GT(shortRows, 0);
    EXPECT_GT(longRows, 0);
    EXPECT_LT(longRows, shortRows);
}

TEST_F(CardRender, HoliBlotsComeFromTheId)
{
    const Colour grey{0.5, 0.5, 0.5};
    auto p = photo(grey);
    // First blot: byte 0 = 128 picks colour 128 % 5 = 3 (blue), at 128/255 of the width and
    // 100/255 of the height. The others sit near the corners.
    p->r.id = idWith({128, 10, 245, 100, 10, 245});
    // Blots are placed by the size of the whole card, not of the picture: 144 * 128 / 255 is about
    // 72.3 points across.
    const QSizeF size = p->layout().size;
    const QPointF centre(size.width() * 128 / 255, size.height() * 100 / 255);

    const QImage plain = render(*p, false, 1, false);
    const QImage festive = render(*p, false, 1, true);
    EXPECT_NE(plain, festive);
    expectColour(at(plain, centre), grey, "no blot without the festival");
    const Colour blue{holiColors[3].r, holiColors[3].g, holiColors[3].b};
    expectColour(at(festive, centre), mix(grey, blue, 0.45), "blot centre");

    // The same id gives the same blots; another id puts them elsewhere.
    EXPECT_EQ(render(*p, false, 1, true), festive);
    // Just the first byte differs, so the first blot moves sideways from about 72.3 to 16.9 points
    // and the other two keep their places.
    p->r.id = idWith({30, 10, 245, 100, 10, 245});
    const QImage moved = render(*p, false, 1, true);
    EXPECT_NE(moved, festive);
    expectColour(at(moved, centre), grey, "no blot where the first one was");

    // The back carries no tint.
    EXPECT_EQ(render(*p, true, 1, true), render(*p, true, 1, false));
}

TEST_F(CardRender, ShadowCanvasAndPlacement)
{
    auto p = photo();
    const QImage card = render(*p, false);
    for (double scale : {2.0, 1.5}) {
        SCOPED_TRACE(scale);
        const std::optional<QImage> shadowed = withShadow(card, scale);
        ASSERT_TRUE(shadowed);
        // The margin is 16 points on each side: 32 pixels at scale 2, 24 at 1.5.
        const int pad = int(16 * scale);
        EXPECT_EQ(shadowed->width(), card.width() + 2 * pad);
        EXPECT_EQ(shadowed->height(), card.height() + 2 * pad);

        const int mid = pad + card.width() / 2;
        const int aboveTop = qAlpha(shadowed->pixel(mid, pad - 4));
        // This is the fourth row below the card, as `pad - 4` is the fourth above it. At equal
        // distances, a darker row below shows that the shadow is shifted down.
        const int belowBottom = qAlpha(shadowed->pixel(mid, pad + card.height() + 3));
        EXPECT_GT(belowBottom, aboveTop);
        EXPECT_GT(belowBottom, 20);
        EXPECT_LE(belowBottom, int(0.36 * 255) + 1);
        EXPECT_EQ(qAlpha(shadowed->pixel(0, 0)), 0) << "fades out before the canvas corner";
        // The card itself is drawn unchanged at (pad, pad).
        EXPECT_EQ(shadowed->copy(pad, pad, card.width(), card.height()), card);
    }
    // A null card gives no image instead of an empty canvas.
    EXPECT_FALSE(withShadow(QImage()));
}

TEST_F(CardRender, CardIsRenderedOncePerKey)
{
    store.set("develop", QStringLiteral("natural")); // 150 s
    auto p = photo();
    CardCache cache;
    p->r.added = 0;
    const double now = 150 * 0.5; // half developed: step 20 of 40

    const QImage* first = cache.card(*p, false, false, now);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), int(std::floor(density * 144)) + 2 * 32);
    // The lookups span 0.49 seconds, while one step of development lasts 150 / 40 = 3.75, so all
    // of them fall in step 20.
    for (int i = 0; i < 50; ++i)
        cache.card(*p, false, false, now + 0.01 * i);
    EXPECT_EQ(cache.renders(p->id()), 1);

    // Each side is kept separately: turning over renders the back once.
    cache.card(*p, true, false, now);
    cache.card(*p, true, false, now);
    cache.card(*p, false, false, now);
    // One render for each side: the last lookup finds the front still there after the back was
    // rendered.
    EXPECT_EQ(cache.renders(p->id()), 2);

    // The next fortieth of development renders again, and only then.
    const double later = now + 150.0 / 40 + 0.1;
    cache.card(*p, false, false, later);
    EXPECT_EQ(cache.renders(p->id()), 3);
    cache.card(*p, false, false, later + 0.5);
    EXPECT_EQ(cache.renders(p->id()), 3);

    ++p->version;
    cache.card(*p, false, false, later);
    cache.card(*p, true, false, later);
    // Raising the version outdates both sides, so two renders are added to the three.
    EXPECT_EQ(cache.renders(p->id()), 5);

    store.set("frame", QStringLiteral("polaroid"));
    cache.card(*p, false, false, later);
    cache.card(*p, false, false, later);
    EXPECT_EQ(cache.renders(p->id()), 6);

    cache.card(*p, false, true, later);
    EXPECT_EQ(cache.renders(p->id()), 7) << "the festival's tint is part of the key";

    store.set("size", QStringLiteral("large"));
    const QImage* large = cache.card(*p, false, true, later);
    EXPECT_EQ(cache.renders(p->id()), 8);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width(), int(std::floor(density * 176)) + 2 * 32);
}

// Only the card the screen shows is kept: at density 1 the card rendered at density 2 is brought
// down once, exactly as it was drawn before but for its outermost pixels (made clear for the
// turn), and not kept beside it.
TEST_F(CardRender, CardIsKeptAtTheScreenDensityOnly)
{
    auto p = photo();
    CardCache cache;
    const double now = 1000;
    // The reference is made without the cache: the same card and shadow at density 2, 352 pixels
    // wide, which gives 176 at ratio 1 and 264 at 1.5.
    const QImage rendered = *withShadow(render(*p, false), density);
    struct Case
    {
        double pixelRatio;
        QSize size;
        int renders; ///< renders so far, counting this one
    };
    const Case cases[] = {
        {1, (QSizeF(rendered.size()) / 2).toSize(), 1},
        {1, (QSizeF(rendered.size()) / 2).toSize(), 1}, // served from the cache
        {2, rendered.size(), 2},                        // another density: rendered again
        {1.5, (QSizeF(rendered.size()) * 0.75).toSize(), 3},
    };
    // The cases share one cache and must run in this order, as each expected count includes the
    // renders before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelRatio);
        const QImage* card = cache.card(*p, false, false, now, c.pixelRatio);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->size(), c.size);
        EXPECT_EQ(cache.renders(p->id()), c.renders);
        // Equal to a single image's bytes, so the copy for the previous density has been dropped.
        EXPECT_EQ(cache.bytes(), card->sizeInBytes()) << "one image of the one side shown";
        const QImage brought = c.pixelRatio == density
                                   ? rendered
                                   : rendered.scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage edgesClear = brought;
        TurnedPixels::clearEdges(edgesClear);
        EXPECT_TRUE(*card == edgesClear)
            << "the same pixels as the rendered card brought to the screen's density, but its edges";
        // The shadow has all but faded at the edges: clearing them is not to be seen.
        int most = 0;
        // Compares with the image before its edges were cleared; the check above already covers
        // the cleared one.
        for (int y = 0; y < brought.height(); ++y)
            for (int x = 0; x < brought.width(); ++x) {
                const QRgb a = brought.pixel(x, y), b = card->pixel(x, y);
                most = std::max({most, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                 std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(most, 4) << "levels of 255 that clearing the edges took away";
    }
    // The back is kept beside the front, each once.
    const QImage* back = cache.card(*p, true, false, now, 1);
    ASSERT_NE(back, nullptr);
    const QImage* front = cache.card(*p, false, false, now, 1);
    ASSERT_NE(front, nullptr);
    // The front was last kept at ratio 1.5 and is replaced by one at 1, so two images remain.
    // Reading `back` here relies on the front's lookup leaving the back's image in place.
    EXPECT_EQ(cache.bytes(), front->sizeInBytes() + back->sizeInBytes());
}

TEST_F(CardRender, GreyCopyIsReleasedOnceDeveloped)
{
    store.set("develop", QStringLiteral("natural"));
    auto p = photo();
    CardCache cache;
    p->r.added = 0;
    // Ten of 150 seconds is about 0.07 developed, a stage that still needs the grey copy.
    ASSERT_TRUE(cache.card(*p, false, false, 10));
    ASSERT_NE(cache.gray(*p), nullptr);
    EXPECT_EQ(cache.gray(*p)->size(), p->thumb.size());

    ASSERT_TRUE(cache.card(*p, false, false, 150));
    EXPECT_EQ(cache.gray(*p), nullptr);
    // Never made again, even if something still renders an undeveloped card.
    ASSERT_TRUE(renderCard(*p, 144, p->thumb, false, 0.5, false, density));
    // The render above was given neither the cache nor a grey copy, so it must manage without
    // leaving one behind here.
    EXPECT_EQ(cache.gray(*p), nullptr);
}

} // namespace
