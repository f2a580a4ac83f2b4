/*
 * Covers how photos get onto the string and off it again: drops of files, picture data and links,
 * the samples, and direct calls to Hanging::add() and Hanging::remove(). takeDrop() answers at
 * once whether it takes the data; the photos and messages follow later, so results are checked
 * after importsAnswered(), and links need a further wait. The fixture's temporary library and its
 * list of played sounds let a test compare the string, the stored JPEGs, the records on disk and
 * what was heard. Demonstration strings run the same code but must leave the records alone.
 */
#include "almanac/sound.h"
#include "interaction/url_fetch.h"
#include "store/image_import.h"
#include "store/library.h"
#include "store/records_codec.h"
#include "store/resources.h"
#include "string_fixture.h"
#include "support/scoped_env.h"

#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <sys/stat.h>

namespace {

// Compared word for word, so a change of wording in the program has to be made here too.
const QString fullToast = QStringLiteral("Your string is full. Take one down to hang another.");
const QString notAPhoto = QStringLiteral("That file is not a photo");

// A string on a fresh library folder and settings, with the sounds going to a list.
class HangingPhotos : public PhotoStringFixture
{
protected:
    QTemporaryDir files;

    void SetUp() override
    {
        PhotoStringFixture::SetUp();
        // Full volume, so that the volumes in the played list are the program's own factors.
        store.set("volume", 1.0);
        settle();
    }

    /// A picture file in the test's own folder.
    QString picture(const QString& name, QSize size = QSize(320, 240), const char* format = "PNG")
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor(40, 120, 200));
        const QString path = files.filePath(name);
        EXPECT_TRUE(img.save(path, format));
        return path;
    }
    QString textFile(const QString& name)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all\n");
        return path;
    }
    /// A photo already on the string, without going through the library.
    Photo& hang(int at, bool sample = false, const QString& file = QStringLiteral("X.jpg"))
    {
        PhotoRecord r;
        r.file = file;
        r.at = at;
        // Left unset rather than false for an own photo, the way a dropped one is recorded.
        if (sample) r.sample = true;
        return hangRecord(r);
    }
    int own() const
    {
        return int(std::count_if(view->state().photos.begin(), view->state().photos.end(),
                                 [](const auto& ph) { return !ph->r.isSample() && !ph->r.onThisDay; }));
    }
    QStringList storedJpegs() const { return QDir(library.path()).entryList({"*.jpg"}, QDir::Files); }
    // Read back from disk, so it shows what was saved and not what the view holds.
    std::vector<PhotoRecord> savedRecords() const { return Library::load(); }
    // Tells a library that was never written from one saved with an empty list.
    bool recordsWritten() const { return QFile::exists(QDir(library.path()).filePath("photos.json")); }

    // Hands the addresses to the view as a drop and returns whether it took them. Decoding is
    // answered after takeDrop() returns, so the answers are awaited here and callers can check the
    // photos at once. Links are different: their downloads are still under way when this returns.
    bool drop(const QList<QUrl>& urls, QPointF at)
    {
        QMimeData data;
        data.setUrls(urls);
        const bool taken = takeDrop(*view, data, at);
        EXPECT_TRUE(importsAnswered());
        return taken;
    }
    static QList<QUrl> local(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls.append(QUrl::fromLocalFile(p));
        return urls;
    }
};

TEST_F(HangingPhotos, ADropTriesOnlyAsManyFilesAsThereIsRoomForCountingTheSamplesThatGiveWay)
{
    // Files that are not pictures are left out before the room is counted; a drop with no picture
    // at all is refused and says so.
    struct Case
    {
        int own, samples;
        QStringList files; // "p" a picture, "t" a text file
        int hungAfter, samplesAfter;
        QString toast;
        bool accepted = true;
    };
    const QStringList ptt{"p", "t", "t"};
    const QStringList ten(10, QStringLiteral("p"));
    // With 11 own photos one place is free, and the case with the text file in front shows that it
    // doesn't use that place up. With 2 own photos and 3 samples there is room for 12 - 2 = 10:
    // three pictures replace the samples and seven take free places. A full string still accepts
    // the drop and answers with a message, while text files alone are refused.
    for (const Case& c :
         {Case{11, 0, ptt, 12, 0, {}}, Case{11, 0, {"t", "p"}, 12, 0, {}}, Case{12, 0, ptt, 12, 0, fullToast},
          Case{12, 0, {"p"}, 12, 0, fullToast}, Case{2, 3, ten, 12, 0, {}},
          Case{0, 0, {"t"}, 0, 0, notAPhoto, false}, Case{5, 0, {"t", "t"}, 5, 0, notAPhoto, false}}) {
        SCOPED_TRACE(testing::Message() << c.own << " own, " << c.samples << " samples, "
                                        << c.files.join(QString()).toStdString());
        view->state().photos.clear();
        view->state().toast.reset();
        played.clear();
        // Own photos go on points 2, 6, 10 and so on, up to 46 for twelve, and samples on 50, 52
        // and 54, so no two share a point.
        for (int i = 0; i < c.own; ++i)
            hang(2 + 4 * i);
        for (int i = 0; i < c.samples; ++i)
            hang(50 + 2 * i, true);
        QStringList paths;
        for (int i = 0; i < c.files.size(); ++i)
            paths.append(c.files[i] == u"p" ? picture(QStringLiteral("p%1.png").arg(i))
                                            : textFile(QStringLiteral("t%1.txt").arg(i)));

        EXPECT_EQ(drop(local(paths), view->state().rope.pts[30]), c.accepted);
        EXPECT_EQ(own(), c.hungAfter);
        EXPECT_EQ(view->state().photos.samplesHung(), c.samplesAfter);
        EXPECT_EQ(view->state().toast ? view->state().toast->text : QString(), c.toast);
        // One snap is due for each photo hung. Where none was hung nothing need have been saved,
        // hence the condition on the records.
        const int hung = c.hungAfter - c.own;
        EXPECT_EQ(snaps(), hung);
        if (hung > 0) {
            EXPECT_EQ(savedRecords().size(), view->state().photos.size());
        }
    }
}

TEST_F(HangingPhotos, SpecialFilesNeverReachTheDecoder)
{
    // Each of these could block a reader or is no file at all; beside a real picture they are
    // passed over, and on their own they are refused at once.
    const QString fifo = files.filePath("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Two links that name each other, so following them leads to no file.
    const QString loop = files.filePath("loop.jpg");
    ASSERT_TRUE(QFile::link(files.filePath("loop2.jpg"), loop));
    ASSERT_TRUE(QFile::link(loop, files.filePath("loop2.jpg")));
    const QString dangling = files.filePath("gone.jpg");
    ASSERT_TRUE(QFile::link(files.filePath("nothing-here.jpg"), dangling));
    const QString folder = files.filePath("album.jpg");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString picturePath = picture("real.png");
    const QString link = files.filePath("link-to-real.png");
    ASSERT_TRUE(QFile::link(picturePath, link));

    // /dev/zero can be read without end. The other four carry a picture's ending, so the name
    // can't tell them apart from photos; the kind of file has to be looked at.
    for (const QString& odd : {fifo, loop, dangling, folder, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(odd.toStdString());
        view->state().photos.clear();
        view->state().toast.reset();
        EXPECT_FALSE(drop(local({odd}), view->state().rope.pts[30]));
        EXPECT_EQ(view->state().toast ? view->state().toast->text : QString(), notAPhoto);
        // The link leads to a regular picture and must count as one, so links can't be refused
        // wholesale.
        EXPECT_TRUE(drop(local({odd, link}), view->state().rope.pts[30]));
        EXPECT_EQ(view->state().photos.size(), 1u) << "the linked picture hangs";
    }
}

TEST_F(HangingPhotos, FifteenFilesOnAnEmptyStringHangTwelveSideBySide)
{
    QStringList paths;
    for (int i = 0; i < 15; ++i)
        paths.append(picture(QStringLiteral("p%1.jpg").arg(i), QSize(200 + i, 150), "JPEG"));
    const QPointF at = view->state().rope.pts[6];
    ASSERT_TRUE(drop(local(paths), at));

    ASSERT_EQ(view->state().photos.size(), 12u);
    EXPECT_FALSE(view->state().toast.has_value()) << "the three left over are ignored without a word";
    EXPECT_EQ(storedJpegs().size(), 12);
    const std::vector<PhotoRecord> saved = savedRecords();
    ASSERT_EQ(saved.size(), 12u);
    // Each aimed 150 points further right. The aim keeps the drop's height while the string
    // sags, so the nearest free point may sit a little up the slope, but they hang in drop order
    // about where they were aimed, apart from each other. (Those aimed past the end crowd in
    // wherever there is still a place.)
    EXPECT_EQ(view->state().photos[0].r.at, 6);
    const double right = view->state().rope.pts[57].x();
    double lastX = -1;
    for (size_t i = 0; i < 12; ++i) {
        // Records are saved in the order of the list, so one index serves both.
        const Photo& ph = view->state().photos[i];
        EXPECT_EQ(saved[i].id, ph.r.id);
        EXPECT_LE(std::abs(ph.spin), 3.0);
        const double aim = at.x() + 150.0 * double(i);
        const double x = view->state().rope.pts[size_t(ph.r.at)].x();
        // Aims close to the right end or past it have no place of their own to be measured
        // against, so for those photos the position isn't checked.
        if (aim < right - 20) {
            EXPECT_NEAR(x, aim, 50) << i;
            EXPECT_GT(x, lastX) << i;
            lastX = x;
            for (size_t j = 0; j < i; ++j)
                EXPECT_GE(std::abs(view->state().photos[j].r.at - ph.r.at), 4) << i << " and " << j;
        }
    }
    // The stored copies are named by upper-case UUIDs and match the records.
    for (const PhotoRecord& r : saved) {
        EXPECT_TRUE(r.file.endsWith(".jpg"));
        // Upper-casing the whole name and putting the ending back must change nothing, which holds
        // only if the part before the ending has no lower-case letter.
        EXPECT_EQ(r.file, r.file.toUpper().replace(".JPG", ".jpg"));
        EXPECT_TRUE(storedJpegs().contains(r.file));
        EXPECT_FALSE(r.sample.has_value());
        EXPECT_FALSE(r.onThisDay);
        EXPECT_FALSE(r.scale.has_value());
        EXPECT_NEAR(r.added, toReferenceSeconds(desktop.wallClock), 1);
    }
}

TEST_F(HangingPhotos, TheFirstSampleGivesWayWithARustleThenTheNewPhotoSnaps)
{
    // The id is copied, as the photo itself is gone by the time it is compared.
    const QUuid firstId = hang(10, true).r.id;
    hang(20, true);
    hang(40, true);
    // Five own photos on points 44 to 56 make 8 with the samples. The string isn't full, so this
    // shows that a sample gives way even where there is room.
    for (int i = 0; i < 5; ++i)
        hang(44 + 3 * i);
    // The list holds its photos by pointer, so this address stays good when the first one is
    // removed.
    Photo* second = &view->state().photos[1];
    played.clear();

    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(Hanging::add(*view, img, std::nullopt, view->state().rope.pts[30]));

    EXPECT_EQ(view->state().photos.samplesHung(), 2);
    EXPECT_EQ(&view->state().photos.front(), second) << "the first sample in hanging order went";
    for (const auto& ph : view->state().photos)
        EXPECT_NE(ph->r.id, firstId);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_FALSE(played[0].snap);
    EXPECT_FLOAT_EQ(played[0].volume, 0.25f) << "rustle at 0.5 (rustles play at half)";
    EXPECT_TRUE(played[1].snap);
    EXPECT_FLOAT_EQ(played[1].volume, 1.0f);
    const PhotoRecord& r = view->state().photos.back().r;
    EXPECT_FALSE(r.date.has_value());
    EXPECT_TRUE(r.caption.isEmpty() && r.note.isEmpty());

    // Samples and photos of the day need no room and push nothing off... except that a photo of
    // the day, like the user's own, takes a sample's place.
    ASSERT_TRUE(Hanging::add(*view, img, std::nullopt, view->state().rope.pts[20], true, false));
    EXPECT_EQ(view->state().photos.samplesHung(), 1);
    EXPECT_TRUE(view->state().photos.back().r.onThisDay);
    ASSERT_TRUE(Hanging::add(*view, img, std::nullopt, view->state().rope.pts[20], false, true));
    EXPECT_EQ(view->state().photos.samplesHung(), 2);
    EXPECT_EQ(view->state().photos.back().r.sample, std::optional<bool>(true));

    // The edit step sees the record before the photo is made from it.
    ASSERT_TRUE(Hanging::add(*view, img, std::nullopt, view->state().rope.pts[20], false, false,
                             [](PhotoRecord& rec) { rec.caption = QStringLiteral("From the edit"); }));
    EXPECT_EQ(view->state().photos.back().r.caption, "From the edit");
}

TEST_F(HangingPhotos, TakingDownDeletesTheLibraryCopyButNeverAFileGivenByPath)
{
    ASSERT_TRUE(drop(local({picture("a.png")}), view->state().rope.pts[20]));
    ASSERT_EQ(view->state().photos.size(), 1u);
    const QString stored = photoURL(view->state().photos[0].r.file);
    ASSERT_TRUE(QFile::exists(stored));

    // Outside the library: one named by absolute path, one whose relative name climbs out.
    const QString outside = picture("outside.png");
    QDir parent(library.path());
    parent.cdUp();
    // The library's parent folder is shared with other programs, so the process id keeps two runs
    // at the same time from using one name.
    const QString climbName =
        QStringLiteral("strandel-test-victim-%1.png").arg(QCoreApplication::applicationPid());
    const QString climb = parent.filePath(climbName);
    ASSERT_TRUE(QFile::copy(outside, climb));
    Photo& byPath = hang(40, false, outside);
    // Joined to the library folder, this name leads to the file beside it, so the decision to
    // delete must go by where the path ends up.
    Photo& climbing = hang(50, false, QStringLiteral("../") + climbName);
    view->state().gesture.pressed = byPath.id();

    played.clear();
    Hanging::remove(view->state(), view->state().photos[0].id());
    EXPECT_FALSE(QFile::exists(stored));
    EXPECT_EQ(savedRecords().size(), 2u);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_FALSE(played[0].snap);
    EXPECT_FLOAT_EQ(played[0].volume, 0.25f);

    Hanging::remove(view->state(), byPath.id());
    EXPECT_FALSE(view->state().gesture.pressed.has_value()) << "no gesture keeps naming a photo that went";
    Hanging::remove(view->state(), climbing.id());
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(climb));
    EXPECT_TRUE(view->state().photos.empty());
    EXPECT_TRUE(savedRecords().empty());
    QFile::remove(climb);

    // A photo that isn't on the string is left alone.
    played.clear();
    // This id belongs to no photo in the list, so remove() has to find nothing and stay silent.
    Photo stray(PhotoRecord{}, QImage(4, 4, QImage::Format_RGB32));
    Hanging::remove(view->state(), stray.id());
    EXPECT_TRUE(played.empty());
}

// A PNG that claims to be 30000 × 30000 pixels: a valid header and a tiny body.
QByteArray hugePngHeader()
{
    // CRC-32 as PNG uses it, bit by bit. 0u - (c & 1u) is all ones when the lowest bit is set and
    // zero otherwise, so the polynomial is mixed in without a branch. quint8 keeps bytes from 0x80
    // up from spreading their sign into the upper bits.
    auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (char ch : bytes) {
            c ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // Big-endian, as PNG stores its numbers: 30000 is 0x7530 and gives the bytes 00 00 75 30.
    auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    // Length, type, body, checksum. The checksum covers type and body but not the length. If it
    // were wrong, the file could be refused as damaged and the size would go untested.
    auto chunk = [&](const char* type, const QByteArray& body) {
        const QByteArray typed = QByteArray(type) + body;
        return be32(quint32(body.size())) + typed + be32(crc(typed));
    };
    // 30000 squared is 900 million pixels, about 2.7 GB at three bytes each, from a file of 65
    // bytes.
    QByteArray ihdr = be32(30000) + be32(30000);
    ihdr += char(8); // bit depth
    ihdr += char(2); // RGB
    // Compression, filter and interlace method, all 0. They complete the 13 bytes the header must
    // have: 4 + 4 + 1 + 1 + 3.
    ihdr += QByteArray(3, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}

TEST_F(HangingPhotos, BadFilesAreNotPhotosAndLeaveNothingBehind)
{
    QByteArray jpeg;
    {
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        ASSERT_TRUE(img.save(&buf, "JPEG"));
    }
    auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // A JPEG cut off after 120 bytes, no content, too many pixels, plain text and a folder:
    // different ways to fail that must end in the same message.
    QStringList bad{write("cut.jpg", jpeg.left(120)), write("empty.jpg", {}),
                    write("huge.png", hugePngHeader()), textFile("notes.txt"), files.path()};
    const QString locked = write("locked.jpg", jpeg);
    // Has to come after write(), which opens the file for writing. The bytes are a whole JPEG, so
    // the permission is the one thing that stands in the way.
    QFile::setPermissions(locked, {});
    if (!QFileInfo(locked).isReadable()) // running as root, permissions don't stop a read
        bad.append(locked);

    for (const QString& path : bad) {
        SCOPED_TRACE(path.toStdString());
        view->state().toast.reset();
        QElapsedTimer clock;
        clock.start();
        drop(local({path}), view->state().rope.pts[30]); // refused, or taken and found wanting
        EXPECT_LT(clock.elapsed(), 2000) << "refused from the header, not after working through it";
        ASSERT_TRUE(view->state().toast.has_value());
        EXPECT_EQ(view->state().toast->text, notAPhoto);
        EXPECT_TRUE(view->state().photos.empty());
        EXPECT_TRUE(storedJpegs().isEmpty());
        // Not even an empty list may be written: nothing on the string has changed, so there is
        // nothing to save.
        EXPECT_FALSE(recordsWritten());
    }
    // The same guard holds for picture data handed over in a drop.
    QMimeData data;
    // Picture data is taken on its declared type, so takeDrop() returns true and the refusal comes
    // afterwards as a message.
    data.setData("image/png", hugePngHeader());
    view->state().toast.reset();
    EXPECT_TRUE(takeDrop(*view, data, view->state().rope.pts[30]));
    ASSERT_TRUE(importsAnswered());
    EXPECT_EQ(view->state().toast ? view->state().toast->text : QString(), notAPhoto);
    EXPECT_TRUE(view->state().photos.empty());
    EXPECT_TRUE(storedJpegs().isEmpty());
}

TEST_F(HangingPhotos, TwoHundredFilesInOneDropHangTwelveAndStop)
{
    QStringList paths;
    for (int i = 0; i < 200; ++i)
        paths.append(picture(QStringLiteral("many-%1.png").arg(i), QSize(16, 12)));
    // Started once the files are written, so the 10 s are for the drop alone.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(drop(local(paths), view->state().rope.pts[3]));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(view->state().photos.size(), 12u);
    // The other 188 pictures must not leave copies in the library.
    EXPECT_EQ(storedJpegs().size(), 12);
    EXPECT_EQ(savedRecords().size(), 12u);
}

TEST_F(HangingPhotos, DropEventsTakeFilesAndPictureDataAndRefuseTheRest)
{
    view->show();
    // Sends the enter event and then the drop, as a real drag does, and returns whether the drop
    // was accepted. Both offer copy and move. The enter event has to settle on copy, because after
    // a move the source may delete its original.
    auto send = [this](QMimeData& data, QPointF at) {
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.get(), &enter);
        EXPECT_TRUE(enter.isAccepted()) << "anything dragged in is welcome to try";
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.get(), &dropped);
        EXPECT_TRUE(importsAnswered());
        return dropped.isAccepted();
    };

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    // Plain text gets past the enter event like the rest and is turned away at the drop.
    EXPECT_FALSE(send(text, view->state().rope.pts[30]));
    EXPECT_TRUE(view->state().photos.empty());

    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        QImage img(3000, 1500, QImage::Format_RGB32);
        img.fill(Qt::magenta);
        ASSERT_TRUE(img.save(&buf, "PNG"));
    }
    QMimeData picture;
    picture.setData("image/png", png);
    EXPECT_TRUE(send(picture, view->state().rope.pts[40]));
    ASSERT_EQ(view->state().photos.size(), 1u);
    EXPECT_FALSE(view->state().photos[0].r.date.has_value()) << "picture data carries no date";
    EXPECT_NEAR(view->state().photos[0].r.at, 40, 1);
    const QImage stored(photoURL(view->state().photos[0].r.file));
    // The longer side is brought down to 1600. The same factor, 1600 / 3000, turns the height of
    // 1500 into 800.
    EXPECT_EQ(stored.size(), QSize(1600, 800));

    QMimeData file;
    // this-> is needed because the local picture hides the method.
    file.setUrls({QUrl::fromLocalFile(this->picture("f.png"))});
    EXPECT_TRUE(send(file, view->state().rope.pts[15]));
    EXPECT_EQ(view->state().photos.size(), 2u);
}

TEST_F(HangingPhotos, ADemoStringNeverWritesTheRecords)
{
    const std::vector<SamplePhoto> samples = samplePhotos();
    ASSERT_GE(samples.size(), 5u) << "the program's samples are found";
    std::unique_ptr<StringView> demo = StringView::makeDemo(desktop, QSize(470, 200));
    EXPECT_TRUE(demo->state().demo);
    EXPECT_EQ(demo->size(), QSize(470, 200));
    ASSERT_EQ(demo->state().photos.size(), 5u);
    const int spots[] = {11, 21, 30, 39, 49};
    for (size_t k = 0; k < 5; ++k) {
        const PhotoRecord& r = demo->state().photos[k].r;
        EXPECT_EQ(r.at, spots[k]);
        // The record names the program's own file instead of a copy in the library, so removing
        // the photo further down could delete a sample for good if remove() didn't tell the two
        // apart.
        EXPECT_EQ(r.file, samples[k].url);
        EXPECT_EQ(r.caption, samples[k].caption);
        EXPECT_EQ(r.scale, std::optional<double>(0.52));
        EXPECT_EQ(r.added, distantPast);
        EXPECT_FALSE(r.sample.has_value());
        EXPECT_LE(std::abs(demo->state().photos[k].angle), 0.25);
    }
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(demo->menu().build(demo->state().rope.pts[30]), nullptr) << "no menu on the demonstration";

    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::cyan);
    // From here on the test does what would save on an ordinary string: it adds a photo, removes
    // one and leaves a save pending for refreshClock().
    EXPECT_TRUE(Hanging::add(*demo, img, std::nullopt, demo->state().rope.pts[20]));
    Hanging::remove(demo->state(), demo->state().photos[0].id());
    demo->state().clock.pendingSave = true;
    demo->refreshClock(false);
    EXPECT_FALSE(recordsWritten());
    EXPECT_TRUE(QFile::exists(samples[0].url)) << "the program's own sample stays";
}

// Runs the event loop until a timer started now, `ms` from now, has fired. Timers fire in the
// order they are due, so a frame timer that runs has fired by then too, however late a loaded
// machine gets there.
void runTimersDueWithin(int ms)
{
    // The 60 s deadline is far beyond the 100 ms that callers ask for, so reaching it means the
    // event loop is stuck.
    bool fired = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, [&fired] { fired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 60000));
}

TEST_F(HangingPhotos, ADemoStringRunsItsOwnFramesOnlyWhileShown)
{
    std::unique_ptr<StringView> demo = StringView::makeDemo(desktop, QSize(470, 200));
    const double t0 = demo->state().clock.time;
    runTimersDueWithin(100);
    EXPECT_EQ(demo->state().clock.time, t0) << "no frames before it is shown";

    demo->show();
    // Waits for 0.1 s of simulated time, so that frames have been seen running before hiding is
    // tested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo->state().clock.time > t0 + 0.1; }, 10000));
    demo->hide();
    const double t1 = demo->state().clock.time;
    runTimersDueWithin(100);
    EXPECT_EQ(demo->state().clock.time, t1) << "hidden, it stops";
}

TEST_F(HangingPhotos, ADemoStringAtRestTakesFewFramesUntilThePointerComesNear)
{
    std::unique_ptr<StringView> demo = StringView::makeDemo(desktop, QSize(470, 200));
    // Settled first, as a string left alone for a while is.
    auto moving = [&] {
        bool swinging = false;
        for (const auto& ph : demo->state().photos)
            swinging = swinging || std::abs(ph->spin) > 0.001 || std::abs(ph->angle) > 0.0005;
        return swinging || demo->state().rope.largestMove() > 0.001;
    };
    // At least 60 steps, one second, since a string just built may look still before it begins to
    // move. At most 5400, which is 90 s of simulated time.
    for (int i = 0; i < 60 * 90 && (i < 60 || moving()); ++i)
        demo->step();
    ASSERT_FALSE(moving());
    // The string was stepped directly and not through tick(), so the motion value is cleared by
    // hand.
    demo->state().motion = 0;
    pointAway();
    demo->show();
    // The frame timer is a child of the view, and its interval shows the chosen rate: 200 ms for 5
    // frames a second, 17 ms for 60 (1000 / 60, rounded).
    auto* frames = demo->findChild<QTimer*>();
    ASSERT_NE(frames, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames->interval() == 200; }, 3000))
        << "at rest it looks five times a second, as the real string does";

    // Mapped through the demonstration view, which is a different widget from the fixture's own.
    desktop.pointer = demo->mapToGlobal(demo->state().rope.pts[30]).toPoint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames->interval() == 17; }, 2000))
        << "full rate near the pointer";
}

TEST_F(HangingPhotos, SamplesArriveOneByOneAfterTheirToast)
{
    // Only two samples in the program's resources.
    QTemporaryDir resources;
    // Asked for before the environment is changed below, as afterwards the answer would be the
    // temporary folder.
    const QString real = resourceFolder();
    ASSERT_FALSE(real.isEmpty());
    QDir(resources.path()).mkdir("Samples");
    for (const char* name : {"sample-3.jpg", "sample-2.jpg"})
        ASSERT_TRUE(
            QFile::copy(real + "/Samples/" + name, resources.filePath(QStringLiteral("Samples/") + name)));
    const ScopedEnv resourcesEnv("STRANDEL_RESOURCES", QFile::encodeName(resources.path()));
    store.set("develop", QStringLiteral("quick")); // 25 s

    // Each sample asks for a frame as it arrives: note how many hang then, and when.
    std::vector<std::pair<size_t, qint64>> arrivals;
    QElapsedTimer clock;
    // The connection ends with this object. It is declared after arrivals and clock and so is
    // destroyed before them, while the lambda's references are still good.
    QObject listening;
    QObject::connect(view.get(), &StringView::frameWanted, &listening, [&] {
        // frameWanted may also come for other reasons, so an entry is made only when more photos
        // hang than at the last one.
        if (view->state().photos.size() > (arrivals.empty() ? 0 : arrivals.back().first))
            arrivals.emplace_back(view->state().photos.size(), clock.elapsed());
    });
    // Started before the call, so a measured time can be longer than the real delay but not
    // shorter.
    clock.start();
    Hanging::hangSamples(*view);
    EXPECT_EQ(view->state().toast->text,
              "These are samples. Drag in your own photos and they take their place.");
    EXPECT_TRUE(view->state().photos.empty()) << "nothing before 0.6 s";
    // A loaded machine may hang them late, never early; the deadline only stops a test that hangs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->state().photos.size() == 2; }, 10000));

    ASSERT_EQ(arrivals.size(), 2u) << "one at a time";
    EXPECT_EQ(arrivals[0].first, 1u);
    // The limits lie 10 ms under the nominal 600 and 1050 (600 + 450) to allow for rounding in the
    // timers.
    EXPECT_GE(arrivals[0].second, 590) << "the first 0.6 s after the toast";
    EXPECT_GE(arrivals[1].second, 1040) << "the next 0.45 s after it";
    const char* captions[] = {"Pepper", "Road trip"};
    const int near[] = {12, 22};
    for (size_t k = 0; k < 2; ++k) {
        const PhotoRecord& r = view->state().photos[k].r;
        EXPECT_EQ(r.caption, captions[k]);
        EXPECT_EQ(r.at, near[k]);
        EXPECT_EQ(r.sample, std::optional<bool>(true));
        EXPECT_FALSE(r.file.startsWith('/')) << "samples are copied into the library";
        // Developed within six seconds: "added" 19 s before now with a 25 s develop.
        EXPECT_NEAR(r.added, toReferenceSeconds(desktop.wallClock) - 19, 1e-6);
    }
    EXPECT_EQ(savedRecords().size(), 2u);
    // Samples are saved like other photos but take up no room, so the twelve places are still
    // free.
    EXPECT_EQ(own(), 0);
    EXPECT_EQ(view->state().photos.roomLeft(), 12);
}

// A web server of a few lines: answers "/photo.png" with a picture, "/big" with more bytes than
// the fetch allows, and everything else with 404.
class TinyServer : public QTcpServer
{
public:
    // Also read by the test, which compares its size with the download cap.
    QByteArray png;
    TinyServer()
    {
        QImage img(500, 400, QImage::Format_RGB32);
        img.fill(Qt::darkBlue);
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    // The request begins like "GET /photo.png HTTP/1.1", so the second word is the
                    // path. Without a second word value(1) is empty, and that ends as a 404.
                    const QByteArray path = request.split(' ').value(1);
                    QByteArray body, status = "200 OK";
                    if (path == "/photo.png")
                        body = png;
                    else if (path == "/big")
                        body = QByteArray(300000, 'x');
                    else
                        status = "404 Not Found";
                    s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body);
                    // Closes after the bytes still waiting have been written, so the answer isn't
                    // cut off.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString& path) const
    {
        // The system picks the port when listen() runs, so addresses can be made only after that.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
};

TEST_F(HangingPhotos, LinksAreFetchedIntoAFreshFolderHungAndTheirFilesRemoved)
{
    TinyServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // A temporary folder of the test's own, so that nobody else's files come and go in it.
    QTemporaryDir tmp;
    // Qt takes its temporary folder from TMPDIR on Unix. The check below confirms it, as otherwise
    // finding the folder empty at the end would prove nothing.
    const ScopedEnv tmpEnv("TMPDIR", QFile::encodeName(tmp.path()));
    ASSERT_EQ(QDir::tempPath(), tmp.path());

    // One link works and one is missing in the same drop: the failure must not hold back the
    // photo, and the photo must not hide the message.
    ASSERT_TRUE(drop({server.url("/photo.png"), server.url("/missing.png")}, view->state().rope.pts[20]));
    EXPECT_TRUE(view->state().photos.empty()) << "the answer comes later";
    // Both are waited for, since the two answers may come in either order.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->state().photos.size() == 1 && view->state().toast; }, 5000));
    EXPECT_EQ(view->state().toast->text, "That photo could not be downloaded.");
    EXPECT_NEAR(view->state().photos[0].r.at, 20, 1);
    EXPECT_EQ(savedRecords().size(), 1u);
    auto left = [&] { return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return left().isEmpty(); }, 5000))
        << "the download folder and its files are gone: " << left().join(", ").toStdString();

    // A download past the cap is stopped and reported as failed.
    std::vector<QString> delivered;
    const QString folder = QDir(tmp.path()).filePath("fetch");
    // The picture has to fit under the cap of 100000 bytes, while "/big" sends 300000.
    ASSERT_LT(server.png.size(), 100000);
    // The callback gets the link's index and the path of the downloaded file, which is empty when
    // the fetch failed. The view is passed as parent, so no pointer is kept here.
    new UrlFetch(
        {server.url("/big"), server.url("/photo.png")}, folder, 100000,
        [&](int i, const QString& f) {
            delivered.push_back(QString::number(i) + ":" + (f.isEmpty() ? "failed" : "ok"));
            // The receiver removes the file it was given; the folder is expected to disappear
            // after that.
            if (!f.isEmpty()) QFile::remove(f);
        },
        view.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 2; }, 5000));
    // Sorted because the downloads may finish in either order.
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(delivered, (std::vector<QString>{"0:failed", "1:ok"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(folder); }, 5000));
}

} // namespace
