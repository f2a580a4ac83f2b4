#include "cards/turned_cards.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// 64 rows of 64 opaque pixels, no two neighbours alike: about 13 kB packed.
TurnedCards::Image image()
{
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x * 4, y * 4, 90));
    return {PackedImage(img), {}, QPoint(-32, -10)};
}

// Fixes every field but the photo and the angle step, so two keys made here differ only in those.
TurnedCards::Key key(const PhotoId& id, qint64 turn)
{
    return {id, false, 1, turn, 0, 0};
}

// Packed on first use, not while the program's globals are set up (the packing reads some).
qint64 oneImage()
{
    static const qint64 bytes = image().sizeInBytes();
    return bytes;
}

TEST(TurnedCards, CountsHitsAndMissesAndKeepsWhatItStores)
{
    TurnedCards cards(10 * oneImage());
    const PhotoId id = QUuid::createUuid();
    EXPECT_EQ(cards.find(key(id, 3)), nullptr);
    const TurnedCards::Image* kept = cards.store(key(id, 3), image());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->corner, QPoint(-32, -10));
    EXPECT_EQ(cards.find(key(id, 3)), kept);
    EXPECT_EQ(cards.find(key(id, 4)), nullptr) << "another angle step";
    EXPECT_EQ(cards.find(TurnedCards::Key{id, true, 1, 3, 0, 0}), nullptr) << "the other side";
    EXPECT_EQ(cards.hits(), 1);
    EXPECT_EQ(cards.misses(), 3);
    // The same key stored again replaces its image.
    cards.store(key(id, 3), image());
    EXPECT_EQ(cards.bytes(), oneImage());
    EXPECT_EQ(cards.count(), 1);
}

// Within the budget while every image is in use, nothing is dropped and the new image is not
// kept; images unused for a while make room, the least recently used first.
TEST(TurnedCards, FullBudgetDropsOnlyStaleImages)
{
    TurnedCards cards(3 * oneImage());
    const PhotoId id = QUuid::createUuid();
    for (int turn = 0; turn < 3; ++turn)
        ASSERT_NE(cards.store(key(id, turn), image()), nullptr);
    EXPECT_EQ(cards.bytes(), 3 * oneImage());
    EXPECT_FALSE(cards.hasRoomFor(oneImage()));
    EXPECT_EQ(cards.store(key(id, 9), image()), nullptr) << "all in use: drawn afresh";
    EXPECT_EQ(cards.bytes(), 3 * oneImage());

    for (qint64 f = 0; f < TurnedCards::staleFrames; ++f)
        cards.nextFrame();
    ASSERT_NE(cards.find(key(id, 0)), nullptr); // used again: the newest
    EXPECT_TRUE(cards.hasRoomFor(2 * oneImage()));
    EXPECT_FALSE(cards.hasRoomFor(3 * oneImage())) << "the image just used stays";
    ASSERT_NE(cards.store(key(id, 9), image()), nullptr);
    EXPECT_EQ(cards.bytes(), 3 * oneImage());
    EXPECT_NE(cards.find(key(id, 0)), nullptr);
    EXPECT_EQ(cards.find(key(id, 1)), nullptr) << "the least recently used went first";
    EXPECT_NE(cards.find(key(id, 2)), nullptr);
}

TEST(TurnedCards, PhotosTakenDownLoseTheirImages)
{
    TurnedCards cards(10 * oneImage());
    const PhotoId stays = QUuid::createUuid(), goes = QUuid::createUuid();
    cards.store(key(stays, 0), image());
    cards.store(key(goes, 0), image());
    cards.store(key(goes, 1), image());
    cards.keepOnly({stays});
    EXPECT_EQ(cards.count(), 1);
    EXPECT_EQ(cards.bytes(), oneImage());
    EXPECT_NE(cards.find(key(stays, 0)), nullptr);
    EXPECT_EQ(cards.find(key(goes, 1)), nullptr);
}

// A string come to rest keeps the images its last frame drew, and nothing of its swing.
TEST(TurnedCards, AtRestOnlyTheLastFramesImagesStay)
{
    TurnedCards cards(10 * oneImage());
    const PhotoId a = QUuid::createUuid(), b = QUuid::createUuid();
    cards.nextFrame();
    for (int turn = 0; turn < 4; ++turn)
        ASSERT_NE(cards.store(key(a, turn), image()), nullptr);
    cards.nextFrame();
    ASSERT_NE(cards.find(key(a, 2)), nullptr);
    ASSERT_NE(cards.store(key(b, 7), image()), nullptr);
    EXPECT_FALSE(cards.missedBefore(key(a, 9)));

    cards.keepLastFrameOnly();
    EXPECT_EQ(cards.count(), 2);
    EXPECT_EQ(cards.bytes(), 2 * oneImage());
    EXPECT_NE(cards.find(key(a, 2)), nullptr) << "used by the last frame";
    EXPECT_NE(cards.find(key(b, 7)), nullptr) << "made in the last frame";
    for (int turn : {0, 1, 3})
        EXPECT_EQ(cards.find(key(a, turn)), nullptr) << turn;
    EXPECT_FALSE(cards.missedBefore(key(a, 9))) << "the swing's misses are forgotten too";
}

TEST(TurnedCards, RemembersWhatWasMissedOnce)
{
    TurnedCards cards;
    const PhotoId id = QUuid::createUuid();
    EXPECT_FALSE(cards.missedBefore(key(id, 1)));
    EXPECT_FALSE(cards.missedBefore(key(id, 2)));
    // A true answer uses up the note, so the next question about the same key starts over with
    // false.
    EXPECT_TRUE(cards.missedBefore(key(id, 1)));
    EXPECT_FALSE(cards.missedBefore(key(id, 1))) << "counted afresh once answered";
}

TEST(TurnedCards, AnImageLargerThanTheBudgetIsNotKept)
{
    TurnedCards cards(oneImage() / 2);
    EXPECT_EQ(cards.store(key(QUuid::createUuid(), 0), image()), nullptr);
    EXPECT_EQ(cards.bytes(), 0);
}

// Draws on `id`'s canvas, 40 × 30 pixels of `colour`.
QImage drawOnCanvas(TurnedCards& cards, const PhotoId& id, QColor colour, QSize size = QSize(40, 30))
{
    QImage canvas = cards.canvas(id, size);
    canvas.fill(colour);
    return canvas;
}

// One spare image per card, beside the budget: the last one drawn on the card's canvas, found
// like any other (before a kept image of the same key: it is the quicker to copy), gone with
// its photo.
TEST(TurnedCards, EachCardKeepsOneSpareImageBesideTheBudget)
{
    TurnedCards cards(oneImage());
    const PhotoId a = QUuid::createUuid(), b = QUuid::createUuid();
    ASSERT_NE(cards.store(key(a, 1), image()), nullptr) << "the budget is full now";
    EXPECT_FALSE(cards.hasRoomFor(oneImage()));

    drawOnCanvas(cards, a, Qt::red);
    const TurnedCards::Image* spare = cards.keepSpare(key(a, 2), QPoint(-5, -6));
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(cards.find(key(a, 2)), spare);
    EXPECT_EQ(spare->corner, QPoint(-5, -6));
    EXPECT_EQ(spare->plain.size(), QSize(40, 30));
    EXPECT_EQ(spare->plain.pixel(39, 29), QColor(Qt::red).rgba());
    EXPECT_EQ(cards.find(key(a, 1))->corner, QPoint(-32, -10)) << "the budget's image stays";
    drawOnCanvas(cards, b, Qt::blue);
    cards.keepSpare(key(b, 2), QPoint());
    EXPECT_NE(cards.find(key(a, 2)), nullptr) << "each card has its own";
    EXPECT_EQ(cards.find(key(a, 2))->plain.pixel(0, 0), QColor(Qt::red).rgba());
    EXPECT_EQ(cards.spareBytes(), 2 * 40 * 30 * 4);
    EXPECT_EQ(cards.bytes(), oneImage()) << "spares are not counted in the budget";

    // A canvas asked for again is the card's spare drawn over: that spare is gone at once.
    QImage canvas = cards.canvas(a, QSize(38, 31));
    EXPECT_EQ(canvas.pixel(37, 30), 0u) << "cleared";
    EXPECT_EQ(cards.find(key(a, 2)), nullptr);
    canvas.fill(Qt::green);
    cards.keepSpare(key(a, 1), QPoint());
    EXPECT_EQ(cards.find(key(a, 1))->plain.pixel(0, 0), QColor(Qt::green).rgba())
        << "the spare before the kept image";

    cards.keepOnly({b});
    EXPECT_EQ(cards.find(key(a, 1)), nullptr);
    EXPECT_NE(cards.find(key(b, 2)), nullptr);
    EXPECT_EQ(cards.spareBytes(), 40 * 30 * 4);
    EXPECT_EQ(cards.keepSpare(key(a, 4), QPoint()), nullptr) << "no canvas";

    // Come to rest: a spare the last frame used stays, one it did not goes.
    const PhotoId c = QUuid::createUuid();
    cards.keepOnly({b, c});
    cards.nextFrame();
    drawOnCanvas(cards, c, Qt::black);
    cards.keepSpare(key(c, 5), QPoint());
    cards.keepLastFrameOnly();
    EXPECT_EQ(cards.find(key(b, 2)), nullptr) << "unused in the last frame";
    EXPECT_NE(cards.find(key(c, 5)), nullptr);
    EXPECT_EQ(cards.spareBytes(), 40 * 30 * 4) << "its canvas went with it";
}

// A card's canvas is kept from one image to the next while they are about its size: it grows
// to fit a larger one, and is made anew for one much smaller (after a wide swing).
TEST(TurnedCards, ACanvasIsKeptWhileItFits)
{
    TurnedCards cards;
    const PhotoId id = QUuid::createUuid();
    struct Step
    {
        QSize size;
        qint64 bytes; ///< of the canvas after it
        const char* why;
    };
    const Step steps[] = {
        {{100, 120}, 100 * 120 * 4, "made"},
        {{98, 121}, 100 * 121 * 4, "grown in one side"},
        {{96, 118}, 100 * 121 * 4, "kept: a little smaller"},
        {{140, 160}, 140 * 160 * 4, "grown in both"},
        {{100, 121}, 100 * 121 * 4, "made anew: much smaller"},
    };
    const uchar* before = nullptr;
    for (const Step& step : steps) {
        const QImage canvas = drawOnCanvas(cards, id, Qt::white, step.size);
        EXPECT_EQ(canvas.size(), step.size) << step.why;
        EXPECT_EQ(cards.spareBytes(), step.bytes) << step.why;
        if (std::string(step.why).starts_with("kept")) {
            EXPECT_EQ(canvas.constBits(), before) << step.why;
        }
        before = canvas.constBits();
    }
    EXPECT_TRUE(cards.canvas(id, QSize(0, 10)).isNull());
}

// A smaller budget drops the images least recently used until the rest fit; it is set for
// density 1, and holds as many images at any other.
TEST(TurnedCards, ANewBudgetDropsTheLeastRecentlyUsed)
{
    TurnedCards cards(3 * oneImage());
    const PhotoId id = QUuid::createUuid();
    for (qint64 turn : {1, 2, 3})
        cards.store(key(id, turn), image());
    cards.nextFrame();
    cards.find(key(id, 1));
    cards.setBudget(oneImage() + oneImage() / 2);
    EXPECT_EQ(cards.count(), 1);
    EXPECT_EQ(cards.bytes(), oneImage());
    EXPECT_NE(cards.find(key(id, 1)), nullptr) << "the one used last stays";
    // As many images at any density: four times the bytes at density 2.
    cards.setDensity(2);
    EXPECT_EQ(cards.budget(), 6 * oneImage());
    cards.setDensity(1);
    EXPECT_EQ(cards.budget(), oneImage() + oneImage() / 2);
    cards.setBudget(0);
    EXPECT_EQ(cards.count(), 0);
    EXPECT_EQ(cards.store(key(id, 1), image()), nullptr);
}

} // namespace
