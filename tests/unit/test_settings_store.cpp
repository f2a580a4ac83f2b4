/*
 * Runs the settings store against a real file in a temporary directory and checks three things:
 * what it answers, what it puts on disk and which keys it announces through `changed`. Some tests
 * write through a store and then inspect the bytes or open a second store on them. Others put
 * bytes in place first and open a store on those. Where a damaged file is tried, Config::load
 * usually reads through the store as well, to show that a usable configuration still comes out.
 */
#include "store/config.h"
#include "store/defaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with an empty
// directory, and QTemporaryDir removes it afterwards.
class SettingsStore : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("Strandel.conf"); }

    // Opening with WriteOnly truncates, so the content replaces whatever the file held.
    // ASSERT_TRUE needs a void function and leaves only this helper: the calling test carries on
    // after a failure here.
    void writeFile(const QByteArray& content)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A file that can't be opened gives an empty array, the same as an empty file, so a check that
    // something is absent needs a check beside it that something is present.
    QByteArray readFile() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SettingsStore, RegisteredDefaultsAnswerButAreNeverWritten)
{
    Defaults store(path());
    store.registerDefaults(defaultSettings());
    EXPECT_EQ(store.text("stringColor"), "twine");
    EXPECT_DOUBLE_EQ(store.real("sag"), 0.06);
    EXPECT_TRUE(store.flag("breeze"));
    store.setValue("hidden", true);
    // Read while the store is still alive: the value has to be on disk once setValue returns, not
    // only when the store is destroyed.
    const QByteArray file = readFile();
    EXPECT_TRUE(file.contains("hidden=true"));
    EXPECT_FALSE(file.contains("twine"));
    EXPECT_FALSE(file.contains("sag"));
}

TEST_F(SettingsStore, ValuesRoundTripAsReadableText)
{
    {
        // The inner scope destroys this store before the file is read, so the second store below
        // can have the values only from disk.
        Defaults store(path());
        store.setValue("thickness", 3.25);
        store.setValue("lights", QStringLiteral("always"));
        store.setValue("onTop", true);
        store.setValue("settingsTab", 3);
        store.setValue("pins", QVariantMap{{"0", QVariantList{0.04, 0.1}}, {"17", QVariantList{0.5, 0.25}}});
    }
    const QByteArray file = readFile();
    // @Variant is how QSettings writes a value that has no plain text form; its presence would
    // mean the file can no longer be edited by hand.
    EXPECT_FALSE(file.contains("@Variant")) << file.constData();
    EXPECT_TRUE(file.contains("[pins]")) << file.constData();
    EXPECT_TRUE(file.contains("17=0.5, 0.25")) << file.constData();

    Defaults again(path());
    EXPECT_DOUBLE_EQ(again.real("thickness"), 3.25);
    EXPECT_EQ(again.text("lights"), "always");
    EXPECT_TRUE(again.flag("onTop"));
    EXPECT_EQ(again.integer("settingsTab"), 3);
    const auto pins = again.map("pins");
    ASSERT_TRUE(pins.has_value());
    // List entries come back from the text as strings, so the numbers written as 0.5 and 0.25 are
    // compared as text.
    EXPECT_EQ(pins->value("17").toStringList(), (QStringList{"0.5", "0.25"}));
}

TEST_F(SettingsStore, MistypedValuesFallBack)
{
    // Each line is wrong in its own way: words where a number or a flag belongs, an unquoted comma
    // that turns a string into a list, and `pins` as a plain value instead of a group.
    writeFile("[General]\nthickness=thick\nbreeze=maybe\nstringColor=a, b\nsettingsTab=x\n"
              "pins=abc\n");
    Defaults store(path());
    store.registerDefaults(defaultSettings());
    EXPECT_DOUBLE_EQ(store.real("thickness"), 2.2);
    EXPECT_TRUE(store.flag("breeze"));
    EXPECT_EQ(store.text("stringColor"), "twine");
    EXPECT_EQ(store.integer("settingsTab", 0), 0);
    EXPECT_FALSE(store.map("pins").has_value());
    // `lat` is not in the file, and the fallback given in the call comes back.
    EXPECT_DOUBLE_EQ(store.real("lat", -1), -1);
}

TEST_F(SettingsStore, GarbageFileNeverCrashesAndReadsAsDefaults)
{
    QByteArray garbage;
    // 7919 is odd, so the product modulo 256 runs through all 256 byte values before repeating: 16
    // full rounds in 4096 bytes, the same on every run.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) % 256));
    writeFile("[[[ not ini\n=\n\0\0\xff\xfe" + garbage);
    Defaults store(path());
    store.registerDefaults(defaultSettings());
    const Config c = Config::load(store);
    EXPECT_EQ(c.peek, "ctrlopt");
    EXPECT_DOUBLE_EQ(c.thickness, 2.2);
}

TEST_F(SettingsStore, OutsideEditsAreAnnouncedOnce)
{
    Defaults store(path());
    store.setValue("sag", 0.06);
    QSignalSpy spy(&store, &Defaults::changed);

    // The edit keeps the file's size, so only its time tells it from our own write (that is how
    // the settings file is known to have changed): give it the later time an edit a moment later has.
    const QDateTime ours = QFileInfo(path()).lastModified();
    writeFile("[General]\nsag=0.15\n");
    {
        // ReadWrite, unlike WriteOnly, keeps the content just written; setFileTime needs the file
        // open.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(ours.addSecs(2), QFileDevice::FileModificationTime));
    }
    // Watcher signals arrive through the event loop, which first runs here, after both the new
    // content and its time are in place.
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_DOUBLE_EQ(store.real("sag"), 0.15);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.first().at(0).toString(), "sag");

    // Our own write is announced once, not again when the watcher sees the file change. A watcher
    // of our own hears of the change at the same moment as the store's.
    QFileSystemWatcher watcher({dir.path()});
    QSignalSpy seen(&watcher, &QFileSystemWatcher::directoryChanged);
    spy.clear();
    store.setValue("sag", 0.1);
    EXPECT_EQ(spy.count(), 1);
    ASSERT_TRUE(seen.wait(10000));
    // Delivers whatever is still queued, so that a second announcement from the store would be
    // counted below.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SettingsStore, AnOutsideEditNamesEachKeyThatChangedOnce)
{
    Defaults store(path());
    store.setValue("sag", 0.06);
    store.setValue("frame", QStringLiteral("polaroid"));
    store.setValue("pins", QVariantMap{{"0", QVariantList{0.1, 0.1}}, {"59", QVariantList{0.9, 0.1}}});
    // Created after the three writes, so their own announcements are not in the list.
    QSignalSpy spy(&store, &Defaults::changed);
    // sag changes, frame stays, two entries of the pins map change, and a new key appears.
    writeFile("[General]\nsag=0.2\nframe=polaroid\nclip=mint\n\n[pins]\n0=0.2, 0.1\n59=0.8, 0.1\n");
    store.reload();
    QStringList keys;
    for (const QList<QVariant>& call : std::as_const(spy))
        keys << call.at(0).toString();
    // The order of the announcements doesn't matter, but a key named twice would stay in the list
    // twice and fail the comparison.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"clip", "pins", "sag"}));
}

TEST_F(SettingsStore, AWriteNamesItsKey)
{
    Defaults store(path());
    QSignalSpy spy(&store, &Defaults::changed);
    store.setValue("thickness", 3.0);
    store.remove("thickness");
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "thickness");
    EXPECT_EQ(spy.at(1).at(0).toString(), "thickness");
}

// Whatever lies where the settings file should be, the program starts with the defaults.
TEST_F(SettingsStore, AnUnreadableSettingsFileReadsAsDefaults)
{
    enum class Fault { NotIni, Garbage5MB, Directory };
    for (Fault fault : {Fault::NotIni, Fault::Garbage5MB, Fault::Directory}) {
        // Clears what the last round left, whether a file or a directory; in the first round there
        // is neither, and the results are ignored.
        QFile::remove(path());
        QDir(path()).removeRecursively();
        switch (fault) {
        case Fault::NotIni:
            writeFile("<?xml version=\"1.0\"?><settings><sag>0.2</sag></settings>\n{\"sag\": 0.2}\n");
            break;
        case Fault::Garbage5MB: {
            QByteArray junk(5 * 1024 * 1024, '\0');
            // A xorshift generator with a fixed seed gives the same junk on every run. The seed
            // must not be zero, since zero would stay zero.
            quint32 x = 2463534242u;
            for (char& c : junk) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                c = char(x);
            }
            writeFile(junk);
            break;
        }
        case Fault::Directory:
            ASSERT_TRUE(QDir().mkpath(path()));
            break;
        }
        Defaults store(path());
        store.registerDefaults(defaultSettings());
        const Config c = Config::load(store);
        EXPECT_EQ(c.stringColor, "twine") << int(fault);
        EXPECT_DOUBLE_EQ(c.sag, 0.06) << int(fault);
        EXPECT_DOUBLE_EQ(c.thickness, 2.2) << int(fault);
        EXPECT_TRUE(c.sounds) << int(fault);
    }
}

TEST_F(SettingsStore, WritesReplaceTheFileWhole)
{
    Defaults store(path());
    // Twenty different keys mean twenty separate writes, each a chance to leave something behind.
    for (int i = 0; i < 20; ++i)
        store.setValue(QStringLiteral("k%1").arg(i), i);
    // No temporary files are left beside the settings after the atomic replacements.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Strandel.conf"});
}

} // namespace
