// The Pictures folder as the photo library: dates, screenshots and favourites as they are kept on
// disk.
#include "store/pictures_folder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// googletest builds a new fixture for each TEST_F, so no test sees another's pictures. The helpers
// write real files with Qt and Exiv2, which the tests then read back through PicturesFolder.
class PicturesFolderTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    /// A small JPEG at `relative`, with an Exif date taken and an XMP rating when given.
    QString picture(const QString& relative, const char* taken = nullptr, std::optional<int> rating = {})
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path, "JPEG"));
        // With neither mark asked for, Exiv2 is not run on the file and it gets no date taken,
        // which the scan.jpg test relies on.
        if (taken || rating) {
            auto file = Exiv2::ImageFactory::open(path.toStdString());
            file->readMetadata();
            if (taken) file->exifData()["Exif.Photo.DateTimeOriginal"] = std::string(taken);
            if (rating) file->xmpData()["Xmp.xmp.Rating"] = std::to_string(*rating);
            file->writeMetadata();
        }
        return path;
    }

    /// An XMP sidecar whose rating is written as `rating` says.
    void sidecar(const QString& path, const QString& rating)
    {
        QFile f(path);
        // A failed ASSERT leaves this helper, not the test that called it, so the test would run
        // on without the sidecar.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                               "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                               "xmp:Rating=\"%1\"/></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n")
                    .arg(rating)
                    .toUtf8());
    }

    // Matches on the file name alone, ignoring the folder, and gives the first hit, so names
    // within a test must differ. The pointer goes into `photos` and is good only while that vector
    // lives unchanged.
    static const LibraryPhoto* named(const std::vector<LibraryPhoto>& photos, const QString& name)
    {
        const auto it = std::find_if(photos.begin(), photos.end(), [&](const LibraryPhoto& p) {
            return QFileInfo(p.path).fileName() == name;
        });
        return it == photos.end() ? nullptr : &*it;
    }
};

TEST_F(PicturesFolderTest, FindsThePicturesOfADayWithTheirMarks)
{
    // Ratings of 5 here and 3 on the next line lie either side of the favourite mark; with the
    // sidecar rating of 4 below, they put the lowest favourite at 4.
    picture(QStringLiteral("beach.jpg"), "2019:07:04 18:30:00", 5);
    picture(QStringLiteral("2019/trip/hill.jpg"), "2019:07:04 09:00:00", 3);
    const QString sided = picture(QStringLiteral("kept.jpg"), "2019:07:04 12:00:00");
    // Both ways of naming a sidecar must be found: .xmp added to the whole name, as in
    // kept.jpg.xmp, and .xmp in place of .jpg, as in other.xmp.
    sidecar(sided + QStringLiteral(".xmp"), QStringLiteral("4"));
    const QString plainSide = picture(QStringLiteral("other.jpg"), "2019:07:04 13:00:00");
    sidecar(dir.filePath(QStringLiteral("other.xmp")), QStringLiteral("5"));
    picture(QStringLiteral("Screenshots/desk.png.jpg"), "2019:07:04 10:00:00");
    picture(QStringLiteral("Screenshot from 2019-07-04.jpg"), "2019:07:04 11:00:00");
    // Midnight is the first instant after the day asked for, so this picture shows that the end of
    // the range is excluded.
    picture(QStringLiteral("next-day.jpg"), "2019:07:05 00:00:00");
    picture(QStringLiteral("CAMERA/IMG_0042.JPG"), "2019:07:04 07:15:00");
    QFile drawing(dir.filePath(QStringLiteral("logo.svg")));
    ASSERT_TRUE(drawing.open(QIODevice::WriteOnly));
    drawing.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)");
    drawing.close();
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();

    PicturesFolder folder(dir.path());
    ASSERT_TRUE(folder.accessible());
    const QDate day(2019, 7, 4);
    const std::vector<LibraryPhoto> found = folder.taken(day.startOfDay(), day.addDays(1).startOfDay());
    ASSERT_EQ(found.size(), 7u) << "the photos of that day";

    struct Expect
    {
        const char* name;
        bool favourite;
        bool screenshot;
    };
    const Expect expected[] = {
        {"beach.jpg", true, false},    {"hill.jpg", false, false},
        {"kept.jpg", true, false},     {"other.jpg", true, false},
        {"desk.png.jpg", false, true}, {"Screenshot from 2019-07-04.jpg", false, true},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        const LibraryPhoto* p = named(found, QString::fromLatin1(e.name));
        // Ends the test when a picture is missing, which is why the lines after the loop can use
        // what named() gives for beach.jpg without a check.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->favourite, e.favourite);
        EXPECT_EQ(p->screenshot, e.screenshot);
    }
    EXPECT_EQ(named(found, QStringLiteral("beach.jpg"))->taken, QDateTime(day, QTime(18, 30)));

    // The wide range adds next-day.jpg and nothing else. The drawing and the text file were
    // written just now, so their file dates lie inside the range and it is their kind that keeps
    // them out.
    const std::vector<LibraryPhoto> everything =
        folder.taken(QDate(1990, 1, 1).startOfDay(), QDate(2100, 1, 1).startOfDay());
    EXPECT_EQ(everything.size(), 8u);
    for (const LibraryPhoto& p : everything)
        EXPECT_TRUE(p.path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) << p.path.toStdString();

    const std::optional<QImage> image = folder.image(*named(found, QStringLiteral("beach.jpg")), 16);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), 16);
}

TEST_F(PicturesFolderTest, APictureWithoutAnExifDateIsDatedByItsFile)
{
    const QString path = picture(QStringLiteral("scan.jpg"));
    const QDateTime modified = QDateTime(QDate(2011, 3, 9), QTime(10, 0));
    QFile f(path);
    // ReadWrite keeps the JPEG's contents, where WriteOnly would empty the file; setFileTime needs
    // the file open.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    f.close();
    PicturesFolder folder(dir.path());
    const QFileInfo info(path);
    // The birth time where the file system keeps one (it is the copy's, today), else the
    // modification time.
    const QDateTime expected =
        info.birthTime().isValid() && info.birthTime().toMSecsSinceEpoch() != 0 ? info.birthTime() : modified;
    const std::vector<LibraryPhoto> found =
        folder.taken(expected.date().startOfDay(), expected.date().addDays(1).startOfDay());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].taken.toSecsSinceEpoch(), expected.toSecsSinceEpoch());
}

TEST_F(PicturesFolderTest, AMissingFolderCannotBeRead)
{
    // The folder is never created. An unreadable folder gives an empty list rather than an error,
    // so accessible() is what tells it from a folder that merely holds no pictures.
    PicturesFolder folder(dir.filePath(QStringLiteral("gone")));
    EXPECT_FALSE(folder.accessible());
    EXPECT_TRUE(
        folder.taken(QDateTime(QDate(2000, 1, 1), QTime()), QDateTime(QDate(2030, 1, 1), QTime())).empty());
}

TEST(PicturesFolderRating, ADamagedFileHasNoRating)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xff\xd8\xff\xe1 this is not a JPEG after all");
    f.close();
    EXPECT_FALSE(PicturesFolder::rating(path).has_value());
    EXPECT_FALSE(PicturesFolder::rating(dir.filePath(QStringLiteral("absent.jpg"))).has_value());
}

// A rating is a whole number, as photo managers write it; anything else is no rating.
TEST_F(PicturesFolderTest, ARatingIsAWholeNumber)
{
    // An empty `read` means no rating, which is not the same as 0. 99999999999 does not fit a
    // 32-bit int and must give none, not a wrapped or clamped number.
    const struct
    {
        const char* written;
        std::optional<int> read;
    } cases[] = {
        {"5", 5},    {"+4", 4},    {" 3 ", 3}, {"-1", -1}, // -1: rejected in the photo manager, no favourite
        {"4.5", {}}, {"five", {}}, {"", {}},   {"4 stars", {}}, {"99999999999", {}},
    };
    for (const auto& c : cases) {
        // One file is rewritten for each case; sidecar() opens it WriteOnly, which truncates it,
        // so nothing of a longer earlier rating is left behind.
        const QString path = dir.filePath(QStringLiteral("rated.xmp"));
        sidecar(path, QLatin1String(c.written));
        EXPECT_EQ(PicturesFolder::rating(path), c.read) << '"' << c.written << '"';
    }
}

// The XMP reader (exiv2) is a module of the program's own, loaded the first time a rating is
// wanted; which modules a process has loaded is only seen in a fresh one.
TEST_F(PicturesFolderTest, TheRatingReaderIsLoadedOnlyWhenARatingIsWanted)
{
    // In this style the child starts the test program afresh and runs this test up to EXPECT_EXIT,
    // so it does not inherit modules that earlier tests loaded, as a plain fork would.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString path = picture(QStringLiteral("starred.jpg"), nullptr, 5);
    const auto readerLoaded = [] {
        // Linux lists the files mapped into the process here, loaded modules among them. An
        // unreadable list counts as not loaded, which fails the check after the rating rather than
        // letting the test pass.
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/strandel-xmp.so");
    };
    EXPECT_EXIT(
        {
            const bool before = readerLoaded();
            const std::optional<int> rating = PicturesFolder::rating(path);
            std::exit(!before && rating == 5 && readerLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
