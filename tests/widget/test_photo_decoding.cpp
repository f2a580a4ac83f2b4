// The pictures a string starts with, decoded on worker threads while the program makes its
// window: each comes out as the photo's own picture would be read on the main thread, in the
// records' order, and one that can't be read comes out as nothing without holding up the others.

#include "stored_photos.h"
#include "string_fixture.h"

#include "store/image_import.h"

#include <QFile>

namespace {

class PhotoDecodingTest : public PhotoStringFixture
{
};

TEST_F(PhotoDecodingTest, PicturesComeInTheRecordsOrderAndUnreadableOnesAsNothing)
{
    const QString damaged = QStringLiteral("11111111-2222-3333-4444-555555555555.jpg");
    {
        QFile f(photoURL(damaged));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xff\xd8\xff\xe0 not really a picture", 26));
    }
    struct Case
    {
        QString file;
        QSize decoded; ///< empty: nothing comes out
        QColor color;
    };
    const std::vector<Case> cases = {
        {storedPicture(Qt::darkGreen, {1200, 800}), {420, 280}, Qt::darkGreen},
        {QStringLiteral("00000000-0000-0000-0000-000000000000.jpg"), {}, {}},
        {storedPicture(Qt::darkBlue, {300, 450}), {280, 420}, Qt::darkBlue},
        {damaged, {}, {}},
        {storedPicture(Qt::darkRed, {200, 100}), {200, 100}, Qt::darkRed},
    };
    // More pictures than threads, so each thread decodes several.
    std::vector<PhotoRecord> records;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < cases.size(); ++i)
            records.push_back(recordFor(cases[i].file, int(3 + 4 * i)));

    for (int threads : {1, 2, 5}) {
        SCOPED_TRACE(threads);
        PhotoDecoding decoding(records, threads);
        ASSERT_EQ(decoding.records().size(), records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            const Case& c = cases[i % cases.size()];
            SCOPED_TRACE(c.file.toStdString());
            EXPECT_EQ(decoding.records()[i].file, c.file);
            const std::optional<QImage> picture = decoding.take(i);
            if (c.decoded.isEmpty()) {
                EXPECT_FALSE(picture && !picture->isNull());
                continue;
            }
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->size(), c.decoded);
            const QColor mid = picture->pixelColor(picture->width() / 2, picture->height() / 2);
            EXPECT_NEAR(mid.red(), c.color.red(), 6);
            EXPECT_NEAR(mid.green(), c.color.green(), 6);
            EXPECT_NEAR(mid.blue(), c.color.blue(), 6);
            // The same picture as the main thread reads for a photo of this record, and reads
            // again after letting it go.
            const auto made = Photo::make(records[i]);
            ASSERT_TRUE(made);
            EXPECT_TRUE(made->thumb == *picture);
            made->releasePicture();
            EXPECT_TRUE(made->thumb.isNull());
            EXPECT_TRUE(made->picture() == *picture);
            EXPECT_TRUE(made->thumb == *picture) << "kept again once read";
        }
        EXPECT_FALSE(decoding.take(0)) << "each picture is handed out once";
        EXPECT_FALSE(decoding.take(records.size())) << "past the records";
    }
}

// While the string sleeps, a developed print's picture goes when its file can give it again; a
// print still developing keeps it for its next stages, and a picture from nowhere stays.
TEST_F(PhotoDecodingTest, OnlyPicturesThatCanBeReadAgainGoWhileTheStringSleeps)
{
    store.set("develop", QStringLiteral("natural"));
    const QString file = storedPicture(Qt::darkGreen, {800, 600});
    std::vector<PhotoRecord> records{recordFor(file, 10), recordFor(file, 30)};
    records[0].added = 0;                                                    // long developed
    records[1].added = referenceSecondsFromEpoch(desktop.msecsSinceEpoch()); // just hung
    ASSERT_TRUE(Library::save(records));
    makeView();
    ASSERT_EQ(view->state().photos.size(), 2u);
    PhotoRecord own = recordFor(QString(), 50);
    own.added = 0;
    Photo& fromNowhere = hangRecord(own);
    view->prepareFrame();

    view->releasePictures();
    const auto& photos = view->state().photos;
    EXPECT_TRUE(photos[0].thumb.isNull()) << "developed, and its file is there";
    EXPECT_FALSE(photos[1].thumb.isNull()) << "still developing";
    EXPECT_FALSE(fromNowhere.thumb.isNull()) << "nothing to read it from again";
    const int renders = view->renderer().cards().renders(photos[0].id());
    view->grab();
    EXPECT_EQ(view->renderer().cards().renders(photos[0].id()), renders) << "its card is still kept";
    EXPECT_TRUE(photos[0].thumb.isNull());
}

// Pictures never taken are waited for and dropped with the decoding; none taken at all is fine.
TEST_F(PhotoDecodingTest, AnUntakenDecodingEndsCleanly)
{
    const QString file = storedPicture(Qt::gray, {1600, 1200});
    std::vector<PhotoRecord> records(8, recordFor(file, 10));
    for (size_t taken : {size_t(0), size_t(3)}) {
        PhotoDecoding decoding(records, 2);
        for (size_t i = 0; i < taken; ++i)
            EXPECT_TRUE(decoding.take(i));
    }
    PhotoDecoding none({}, 2);
    EXPECT_FALSE(none.take(0));
}

// The string given an early decoding hangs what it hangs decoding its records itself, the
// pictures a string can't show staying in the file either way.
TEST_F(PhotoDecodingTest, SetupFromAnEarlyDecodingHangsTheSamePhotos)
{
    const QString shown = storedPicture(Qt::darkCyan, {640, 480});
    std::vector<PhotoRecord> records;
    for (int i = 0; i < 14; ++i)
        records.push_back(recordFor(shown, 3 + 4 * i));
    records[5].file = QStringLiteral("00000000-0000-0000-0000-000000000000.jpg");
    ASSERT_TRUE(Library::save(records));

    makeView();
    std::vector<std::pair<PhotoId, QSize>> own;
    for (const auto& ph : view->state().photos)
        own.emplace_back(ph->id(), ph->thumb.size());
    const size_t unshown = view->state().unshown.size();

    view = std::make_unique<StringView>(desktop);
    view->setGeometry(0, 0, 1440, 660);
    view->setup(StringView::startDecoding(Library::load()));
    std::vector<std::pair<PhotoId, QSize>> early;
    for (const auto& ph : view->state().photos)
        early.emplace_back(ph->id(), ph->thumb.size());
    EXPECT_EQ(early, own);
    EXPECT_EQ(early.size(), size_t(maxPhotos));
    EXPECT_EQ(view->state().unshown.size(), unshown);
    EXPECT_EQ(unshown, 2u) << "the missing picture and the thirteenth";
}

} // namespace

namespace {

// The first frame's cards, made two at a time before the frame, are the cards a frame makes one
// after another, and the frame finds them made.
TEST_F(PhotoDecodingTest, CardsMadeAheadAreTheCardsTheFrameWouldMake)
{
    const QString landscape = storedPicture(Qt::darkMagenta, {900, 600});
    const QString portrait = storedPicture(Qt::darkYellow, {500, 800});
    std::vector<PhotoRecord> records;
    for (int i = 0; i < 12; ++i) {
        records.push_back(recordFor(i % 2 ? portrait : landscape, 3 + 4 * i));
        records.back().caption = i % 3 ? QString() : QStringLiteral("Card %1").arg(i);
        records.back().added = 0; // long developed
    }
    ASSERT_TRUE(Library::save(records));
    makeView();
    ASSERT_EQ(view->state().photos.size(), records.size());
    view->state().photos.front().flip = 1; // one shows its back

    view->prepareFrame();
    CardCache& ahead = view->renderer().cards();
    for (const auto& ph : view->state().photos)
        EXPECT_EQ(ahead.renders(ph->id()), 1);
    const QImage frame = view->grab().toImage();
    for (const auto& ph : view->state().photos)
        EXPECT_EQ(ahead.renders(ph->id()), 1) << "the frame drew the cards made ahead";

    CardCache oneByOne;
    const double ratio = view->devicePixelRatioF();
    for (const auto& ph : view->state().photos) {
        const bool back = ph->showsBack();
        const QImage* a = ahead.card(*ph, back, false, view->wallNow(), ratio);
        const QImage* b = oneByOne.card(*ph, back, false, view->wallNow(), ratio);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(*a == *b) << "photo at " << ph->r.at;
    }
    EXPECT_FALSE(frame.isNull());
}

} // namespace
