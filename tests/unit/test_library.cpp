/*
 * Drives the photo library's record file through real files in a temporary directory and checks
 * what ends up on disk, not just what the calls return. The fixture points the process-wide store
 * at a fresh folder before each of its tests. A typical test then plants bytes under
 * `Library::file()`, calls `load` or `save`, and compares the folder listing and raw contents with
 * what was there before. The rule behind most cases is that existing records survive: damaged ones
 * are copied aside, and a failed save changes nothing. A second fixture adds a resource folder to
 * test how a stored photo name becomes a path.
 */
#include "store/library.h"
#include "store/records_codec.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/small_disk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace {

// The mask drops the file type bits and keeps permissions plus the setuid, setgid and sticky bits.
// A failed `stat` gives 0xFFFFFFFF, which is above the largest masked value, 07777, so a missing
// path can't match an expected mode.
unsigned modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFF;
}

QStringList entries(const QString& folder)
{
    // Hidden names are included so that a stray dot file would show up in the exact listings the
    // tests compare. Sorting by name lets those comparisons use a fixed order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = tmp.path() + QStringLiteral("/Strandel");
        Library::setStoreForTesting(folder);
    }
    // Runs before the fixture's members are destroyed, so the library is pointed elsewhere while
    // the temporary directory still exists.
    void TearDown() override { Library::setStoreForTesting(QString()); }

    QTemporaryDir tmp;
    QString folder;
};

// This is the exact compact form that saving produces, key order included, and it is compared byte
// for byte. The damage cases also cut or replace literal pieces of it. If a piece no longer
// matched, the replacement would do nothing and the case would be testing a valid file.
const QByteArray validFile =
    R"([{"id":"9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D","file":"9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D.jpg","at":12,)"
    R"("caption":"Goa","note":"","date":584044200,"added":786000000.5,"onThisDay":false}])";

TEST_F(LibraryTest, FolderIsCreatedPrivateAndAnExistingOneIsLeftAlone)
{
    EXPECT_EQ(Library::store(), folder);
    EXPECT_EQ(Library::file(), folder + QStringLiteral("/photos.json"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(modeOf(folder), 0700u);

    // Neither `a` nor `b` exists yet, so the missing parents have to be created as well. Only the
    // innermost folder's mode is checked.
    const QString nested = tmp.path() + QStringLiteral("/a/b/Strandel");
    Library::setStoreForTesting(nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_EQ(modeOf(nested), 0700u);

    const QString existing = tmp.path() + QStringLiteral("/mine");
    ASSERT_TRUE(QDir().mkdir(existing));
    // The mode is set explicitly because what `mkdir` gives depends on the umask. 0755 differs
    // from the 0700 of a created folder, so any tightening of an existing one would show.
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0755), 0);
    writeAll(existing + QStringLiteral("/keep.jpg"), "x");
    Library::setStoreForTesting(existing);
    EXPECT_EQ(modeOf(existing), 0755u);
    EXPECT_EQ(entries(existing), QStringList{QStringLiteral("keep.jpg")});
}

TEST(LibraryStandardFolder, IsStrandelInTheUserDataFolderFoundOnce)
{
    // The folder is fixed on first use in a process, so this runs in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child process runs this test again from the top, so it makes a
    // temporary directory of its own. That is why the child has to remove it itself; the parent's
    // copy is cleaned up by its destructor.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString data = tmp.path() + QStringLiteral("/data");
    // The variable is changed between the two `store()` calls. The second call must still return
    // the first folder and must not create anything under the new location. All checks are folded
    // into the exit code because a failed expectation in the child would not reach the parent.
    EXPECT_EXIT(
        {
            qputenv("XDG_DATA_HOME", QFile::encodeName(data));
            const QString first = Library::store();
            qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.path() + QStringLiteral("/elsewhere")));
            const bool ok = first == data + QStringLiteral("/Strandel") && Library::store() == first &&
                            Library::file() == first + QStringLiteral("/photos.json") &&
                            modeOf(first) == 0700u &&
                            !QFileInfo::exists(tmp.path() + QStringLiteral("/elsewhere"));
            tmp.remove(); // exit() skips the destructor
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LibraryTest, MissingOrUnreadableFileLoadsEmpty)
{
    EXPECT_TRUE(Library::load().empty());
    // Loading from a folder without records must not create the file.
    EXPECT_TRUE(entries(folder).isEmpty());

    // A directory where the file should be can't be read either; it is not "damaged".
    ASSERT_TRUE(QDir().mkdir(Library::file()));
    EXPECT_TRUE(Library::load().empty());
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("photos.json")});
}

TEST_F(LibraryTest, UnreadableFileLoadsEmpty)
{
    // Mode 0 does not stop root from reading, so the load would succeed and return the one valid
    // record.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
    writeAll(Library::file(), validFile);
    ASSERT_EQ(::chmod(QFile::encodeName(Library::file()).constData(), 0), 0);
    EXPECT_TRUE(Library::load().empty());
    // The bytes are valid but can't be read, so they are not treated as damage: no backup appears
    // next to the file.
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("photos.json")});
}

TEST_F(LibraryTest, LoadsAFileAndSavesItBackCanonical)
{
    // Differs from the canonical form in spacing and key order, and adds an explicit null `scale`
    // and an unknown key. All of these must load without complaint, and saving must drop the null
    // and the unknown key to arrive at `validFile` exactly.
    const QByteArray handWritten =
        R"([ {"onThisDay": false, "added": 786000000.5, "note": "", "caption": "Goa",
        "at": 12, "file": "9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D.jpg", "date": 584044200, "scale": null,
        "id": "9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D", "extra": "gone after saving"} ])";
    writeAll(Library::file(), handWritten);
    const std::vector<PhotoRecord> records = Library::load();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].caption, QStringLiteral("Goa"));
    EXPECT_EQ(records[0].at, 12);
    EXPECT_EQ(records[0].date, 584044200.0);
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("photos.json")}); // no backup

    Library::save(records);
    EXPECT_EQ(readAll(Library::file()), validFile);
    EXPECT_EQ(Library::load(), records);
}

TEST_F(LibraryTest, EmptyArrayLoadsEmptyWithoutBackupAndEmptyListSavesAsEmptyArray)
{
    writeAll(Library::file(), " [ ] ");
    EXPECT_TRUE(Library::load().empty());
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("photos.json")});

    writeAll(Library::file(), validFile);
    // An empty list is a legitimate save, not a sign of lost data, so it does replace the one
    // record on disk.
    Library::save({});
    EXPECT_EQ(readAll(Library::file()), QByteArray("[]"));
}

TEST_F(LibraryTest, DamagedFileIsCopiedAsideAndTheStringStartsEmpty)
{
    // The captured digits are the time of the copy in seconds since the epoch, which is compared
    // with the clock further down.
    const QRegularExpression backupName(QStringLiteral(R"(^photos-([0-9]+)\.bak\.json$)"));
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // Each replacement edits its own copy, since `replace` changes the array in place. The id case
    // includes the key in its pattern so that the same digits in the file name stay intact. The
    // binary case passes its length, 16, because the text contains NUL bytes and would otherwise
    // end after 8.
    const std::vector<Case> cases = {
        {"no note", QByteArray(validFile).replace(R"("note":"",)", "")},
        {"no added", QByteArray(validFile).replace(R"("added":786000000.5,)", "")},
        {"no onThisDay", QByteArray(validFile).replace(R"(,"onThisDay":false)", "")},
        {"at with a fraction", QByteArray(validFile).replace(R"("at":12)", R"("at":12.5)")},
        {"bad id", QByteArray(validFile).replace(R"("id":"9B8A7C6D)", R"("id":"XB8A7C6D)")},
        {"not JSON", QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16)},
        {"half a file", validFile.left(validFile.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty folder, so a backup from the previous one can't be
        // counted. The folder has to be deleted first, because setting the store is what creates
        // it again.
        QDir(folder).removeRecursively();
        Library::setStoreForTesting(folder);
        writeAll(Library::file(), c.bytes);
        writeAll(folder + QStringLiteral("/9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D.jpg"), "jpeg");

        // The clock is read on both sides of the load because a second may tick over during it.
        // The stamp may equal either reading, hence the inclusive bounds.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        EXPECT_TRUE(Library::load().empty());
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        const QStringList names = entries(folder);
        // The damaged file, the photo and one backup. The count is asserted because a second
        // backup or a leftover temporary would otherwise go unnoticed by the lookups below.
        ASSERT_EQ(names.size(), 3) << names.join(u' ').toStdString();
        EXPECT_TRUE(names.contains(QStringLiteral("photos.json")));
        EXPECT_TRUE(names.contains(QStringLiteral("9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D.jpg")));
        QString backup;
        for (const QString& name : names)
            if (backupName.match(name).hasMatch()) backup = name;
        ASSERT_FALSE(backup.isEmpty());
        const qint64 stamp = backupName.match(backup).captured(1).toLongLong();
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        EXPECT_EQ(readAll(folder + u'/' + backup), c.bytes);
        // The original stays in place after the copy; loading never moves or repairs it.
        EXPECT_EQ(readAll(Library::file()), c.bytes);
    }
}

TEST_F(LibraryTest, ADamagedFileIsCopiedOncePerContent)
{
    const QByteArray damaged = validFile.left(validFile.size() / 2);
    auto backups = [this] {
        return QDir(folder).entryList({QStringLiteral("photos-*.bak.json")}, QDir::Files);
    };
    writeAll(Library::file(), damaged);
    EXPECT_TRUE(Library::load().empty());
    EXPECT_TRUE(Library::load().empty());
    EXPECT_EQ(backups().size(), 1) << "every start sees the same damaged file";

    // Other damage within the same second gets a copy of its own, under another name.
    writeAll(Library::file(), damaged + "more");
    EXPECT_TRUE(Library::load().empty());
    const QStringList names = backups();
    ASSERT_EQ(names.size(), 2);
    // Which name sorts first is not fixed here, so the test only requires that the two copies hold
    // different contents.
    EXPECT_NE(readAll(folder + u'/' + names[0]), readAll(folder + u'/' + names[1]));

    // A file too large to be records is damaged without being read, and copied whole.
    QByteArray huge(int(Library::largestRecordsFile) + 1, ' ');
    huge.prepend('[').append(']');
    writeAll(Library::file(), huge);
    EXPECT_TRUE(Library::load().empty());
    EXPECT_EQ(backups().size(), 3);
    // Saving over a damaged file is allowed here because its content already has a copy. Compare
    // the full disk test, where no copy could be made and the save is refused.
    EXPECT_TRUE(Library::save({}));
}

TEST_F(LibraryTest, WhatAnInterruptedSaveLeftIsRemovedAtLoad)
{
    writeAll(Library::file(), validFile);
    // Each leftover is a name the library itself uses, followed by a dot and six letters or
    // digits. `photos.json.old` in the list below has a shorter ending and must survive, as must
    // files with unrelated names.
    const QStringList leftovers = {QStringLiteral("photos.json.AbC123"),
                                   QStringLiteral("9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D.jpg.x9Y8z7"),
                                   QStringLiteral("photos-1700000000.bak.json.Qq0Ww1")};
    const QStringList kept = {QStringLiteral("9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D.jpg"),
                              QStringLiteral("photos-1700000000.bak.json"), QStringLiteral("photos.json"),
                              QStringLiteral("photos.json.old"), QStringLiteral("notes.txt")};
    // `photos.json` is skipped because it already holds the valid record that the load has to
    // return; a plain "x" there would be damage and add a backup.
    for (const QString& name : leftovers + kept)
        if (name != u"photos.json") writeAll(folder + u'/' + name, "x");
    EXPECT_EQ(Library::load().size(), 1u);
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(entries(folder), expected);
}

TEST_F(LibraryTest, SavingReplacesTheFileInOneStep)
{
    writeAll(Library::file(), validFile);
    struct stat oldStat
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(Library::file()).constData(), &oldStat), 0);
    // A reader that opened the old file before the save keeps seeing the whole old file: the new
    // content arrives as a different file renamed over the name, never by rewriting in place.
    QFile reader(Library::file());
    // Besides proving that old content stays readable, the open handle keeps the old inode in use.
    // Its number can't be given to the new file, so the inode comparison below is reliable.
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    std::vector<PhotoRecord> records = Library::load();
    ASSERT_EQ(records.size(), 1u);
    records[0].caption = QStringLiteral("Goa, again");
    records.push_back(records[0]);
    records[1].id = QUuid::createUuid();
    Library::save(records);

    // Nothing was read through this handle before the save, so these bytes come from the old file
    // itself and not from an earlier buffer.
    EXPECT_EQ(reader.readAll(), validFile);
    struct stat newStat
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(Library::file()).constData(), &newStat), 0);
    EXPECT_NE(newStat.st_ino, oldStat.st_ino);
    EXPECT_EQ(readAll(Library::file()), encodeRecords(records).value());
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("photos.json")}); // no temporary left over
}

TEST_F(LibraryTest, FailedSaveLeavesEverythingAsItWasAndOneWarning)
{
    LogCapture log("strandel.store");
    // Checks the whole list of warnings, so the list is cleared before each later stage. A failed
    // `ASSERT` returns from the lambda only, and the test goes on.
    auto warnedOnce = [&log](const char* what) {
        ASSERT_EQ(log.warnings.size(), 1) << what << ": " << log.warnings.join(u'\n').toStdString();
        EXPECT_TRUE(log.warnings[0].startsWith(QStringLiteral("Could not save ") + Library::file() + ": "))
            << log.warnings[0].toStdString();
        // The fixed text and the path have a known total length; anything longer means a reason
        // was appended, without tying the test to the system's wording.
        EXPECT_GT(log.warnings[0].size(), QStringLiteral("Could not save : ").size() + Library::file().size())
            << "a reason follows";
    };
    // The name is taken by a directory: the rename fails, and nothing else may appear.
    ASSERT_TRUE(QDir().mkdir(Library::file()));
    PhotoRecord r;
    r.file = QStringLiteral("A.jpg");
    EXPECT_FALSE(Library::save({r}));
    EXPECT_TRUE(QFileInfo(Library::file()).isDir());
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("photos.json")});
    warnedOnce("the name taken");

    // The folder vanished while running: nothing is written, nothing is recreated.
    log.warnings.clear();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(Library::save({r}));
    EXPECT_FALSE(QFileInfo::exists(folder));
    warnedOnce("the folder gone");

    // Records that JSON can't hold are not written at all.
    log.warnings.clear();
    // The previous stage removed the folder. It has to exist again, or the save would fail for
    // that reason and the NaN would never be tested.
    ASSERT_TRUE(QDir().mkpath(folder));
    r.scale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(Library::save({r}));
    EXPECT_EQ(entries(folder), QStringList{});
    warnedOnce("a NaN");
}

TEST_F(LibraryTest, AFullDiskKeepsTheOldRecords)
{
    const SmallDisk disk(tmp.path() + QStringLiteral("/small"));
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.error;
    const QString small = disk.path;
    Library::setStoreForTesting(small);
    PhotoRecord r;
    r.file = QStringLiteral("A.jpg");
    // This small save has to succeed first: it supplies the old records that must survive, and it
    // takes up part of the disk.
    Library::save({r});
    const QByteArray before = readAll(Library::file());
    ASSERT_FALSE(before.isEmpty());

    // Records that need more than the 12 KB left, but less than a file's write buffer: the
    // writes themselves succeed, only the flush meets the full disk.
    r.note = QString(300, u'x');
    std::vector<PhotoRecord> many;
    // Each record adds more than 300 bytes, so the loop stops a little past 13000. That is more
    // than 12 KB (12288 bytes), yet the assertion after it keeps the total under 16000. A larger
    // record format could break that upper bound.
    while (encodeRecords(many).value().size() < 13000)
        many.push_back(r);
    ASSERT_LT(encodeRecords(many).value().size(), 16000);
    const LogCapture log("strandel.store");
    EXPECT_FALSE(Library::save(many));
    EXPECT_EQ(readAll(Library::file()), before);
    EXPECT_EQ(entries(small), QStringList{QStringLiteral("photos.json")});
    ASSERT_EQ(log.warnings.size(), 1) << log.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(log.warnings[0].startsWith(QStringLiteral("Could not save ") + Library::file() + ": "))
        << log.warnings[0].toStdString();
    // The disk object goes out of scope at the end of the test, so the library is moved off its
    // path first.
    Library::setStoreForTesting(folder);
}

TEST_F(LibraryTest, ADamagedFileWithNoRoomForItsCopyIsNeverOverwritten)
{
    const SmallDisk disk(tmp.path() + QStringLiteral("/small"));
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.error;
    const QString small = disk.path;
    Library::setStoreForTesting(small);
    // Ten kilobytes of damaged records on a 16 KB disk: no room for a second copy.
    const QByteArray damaged = "[" + QByteArray(10000, 'x');
    writeAll(Library::file(), damaged);
    const LogCapture log("strandel.store");
    EXPECT_TRUE(Library::load().empty());
    // The damaged file is the only copy of its content, so even an empty save must be refused and
    // report failure.
    EXPECT_FALSE(Library::save({}));
    EXPECT_EQ(readAll(Library::file()), damaged);
    EXPECT_EQ(entries(small), QStringList{QStringLiteral("photos.json")}) << "no partial copy left";
    // Both the load and the save run under this capture, so the test asks for a warning without
    // fixing how many.
    EXPECT_FALSE(log.warnings.isEmpty());
    Library::setStoreForTesting(folder);
}

class PhotoURLTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it checks the temporary directory and sets `folder`, which the
        // expected paths are built from.
        LibraryTest::SetUp();
        resources = tmp.path() + QStringLiteral("/Resources");
        outside = tmp.path() + QStringLiteral("/other");
        ASSERT_TRUE(QDir().mkpath(resources + QStringLiteral("/Samples")));
        ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/Samples")));
        writeAll(resources + QStringLiteral("/Samples/sample-3.jpg"), "jpeg");
        writeAll(outside + QStringLiteral("/Samples/sample-3.jpg"), "jpeg");
        writeAll(outside + QStringLiteral("/secret"), "secret");
        // The link lies inside the samples folder under a sample's name, but its target is
        // outside. A check on the path text alone would accept it.
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/secret"),
                                resources + QStringLiteral("/Samples/sample-9.jpg")));
        resourcesEnv.emplace("STRANDEL_RESOURCES", QFile::encodeName(resources));
    }

    // Optional because its value depends on the temporary path, which is put together only in
    // `SetUp`.
    std::optional<ScopedEnv> resourcesEnv;
    QString resources;
    QString outside;
};

TEST_F(PhotoURLTest, SamplesStayWhereTheyAreEverythingElseIsInTheLibrary)
{
    const QString sample = resources + QStringLiteral("/Samples/sample-3.jpg");
    struct Case
    {
        QString file;
        QString expected;
    };
    // A real sample keeps its full path. Any other name is cut down to its last component and
    // placed in the library folder, so `dir/B.jpg/` becomes `B.jpg`. When that component is empty,
    // `.`, `..` or contains a NUL, `.invalid` takes its place. A NUL in an earlier component does
    // no harm, because that part is dropped.
    const std::vector<Case> cases = {
        {sample, sample},
        {QStringLiteral("/old/place/B.jpg"), folder + QStringLiteral("/B.jpg")},
        {QStringLiteral("B.jpg"), folder + QStringLiteral("/B.jpg")},
        {QStringLiteral("dir/B.jpg/"), folder + QStringLiteral("/B.jpg")},
        {QStringLiteral("../../etc/passwd"), folder + QStringLiteral("/passwd")},
        // Looks like a sample, but lies elsewhere, by place, by "..", or by a link.
        {outside + QStringLiteral("/Samples/sample-3.jpg"), folder + QStringLiteral("/sample-3.jpg")},
        {resources + QStringLiteral("/Samples/../../other/Samples/sample-3.jpg"),
         folder + QStringLiteral("/sample-3.jpg")},
        {resources + QStringLiteral("/Samples/sample-9.jpg"), folder + QStringLiteral("/sample-9.jpg")},
        {QStringLiteral("/Samples/sample-3.jpg"), folder + QStringLiteral("/sample-3.jpg")},
        // A relative path into the resources is not a sample either.
        {QStringLiteral("Resources/Samples/sample-3.jpg"), folder + QStringLiteral("/sample-3.jpg")},
        // Nothing that names the folder itself or its parent.
        {QString(), folder + QStringLiteral("/.invalid")},
        {QStringLiteral("."), folder + QStringLiteral("/.invalid")},
        {QStringLiteral(".."), folder + QStringLiteral("/.invalid")},
        {QStringLiteral("/photos/.."), folder + QStringLiteral("/.invalid")},
        {QStringLiteral("/"), folder + QStringLiteral("/.invalid")},
        {QStringLiteral("A.jpg") + QChar(0) + QStringLiteral("/x"), folder + QStringLiteral("/x")},
        {QStringLiteral("A") + QChar(0) + QStringLiteral(".jpg"), folder + QStringLiteral("/.invalid")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(photoURL(c.file), c.expected) << c.file.toStdString();

    // Without any resource folder nothing counts as a sample.
    resourcesEnv->set(QFile::encodeName(tmp.path() + QStringLiteral("/missing")));
    // The same path was returned unchanged above, so the resource folder must be looked up again
    // on each call and not remembered.
    EXPECT_EQ(photoURL(sample), folder + QStringLiteral("/sample-3.jpg"));
}

} // namespace
