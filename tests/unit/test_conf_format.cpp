/*
 * Checks how settings text is read and rewritten, first with conf::parse and conf::patch alone,
 * then through a Defaults store on a real file. parse turns the bytes into a map of keys and
 * values; patch takes the old bytes and the wanted map and returns new bytes, changing only the
 * lines that have to change. QSettings serves as the reference for the dialect in both directions.
 * The store tests add what happens on disk: comments survive a write, and a write that doesn't fit
 * leaves the old file whole.
 */
#include "store/conf_format.h"
#include "store/defaults.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/small_disk.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

/// Values of every shape the settings hold, and the awkward texts a person may type.
const QSettings::SettingsMap awkward{
    {"plain", "twine"},
    {"number", "0.06"},
    {"spaces", "  two words  "},
    {"punctuation", "a;b,c=d"},
    {"quotes", "say \"hi\" \\ back"},
    {"controls", QString("tab\there\nnew line\x01"
                         "1")},
    {"at", "@Invalid() is text here"},
    {"unicode", QString::fromUtf8("Привет, 世界 🎈")},
    {"empty", ""},
    {"list", QStringList{"0.04", "0.1"}},
    {"emptyList", QStringList{}},
    {"listOfAwkward", QStringList{"a,b", " c ", "@d"}},
    {"pins/0", QStringList{"0.04", "0.1"}},
    {"pins/17", QStringList{"0.5", "0.25"}},
    {"odd key/x", "y"},
};

QSettings::SettingsMap readWithQt(const QString& path)
{
    QSettings qt(path, QSettings::IniFormat);
    QSettings::SettingsMap out;
    for (const QString& k : qt.allKeys())
        out.insert(k, qt.value(k));
    return out;
}

// The same value whether it came back as a list or as text (Qt reads a one-item list as text).
QStringList asList(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? QStringList{v.toString()} : v.toStringList();
}

TEST(ConfFormat, ReadsAndWritesTheSameDialectAsQtsIni)
{
    QTemporaryDir dir;
    const QString byQt = dir.filePath("qt.conf"), byUs = dir.filePath("us.conf");
    {
        // The inner scope ends the QSettings object, whose destructor writes pending changes;
        // without it the file might not yet hold the values when it is read.
        QSettings qt(byQt, QSettings::IniFormat);
        for (auto it = awkward.cbegin(); it != awkward.cend(); ++it)
            qt.setValue(it.key(), it.value());
    }
    const QSettings::SettingsMap ours = conf::parse(readAll(byQt));
    writeAll(byUs, conf::patch({}, awkward));
    const QSettings::SettingsMap theirs = readWithQt(byUs);

    // The keys are checked first because asList turns a missing value into an empty list, so a
    // lost emptyList would pass the loop below.
    ASSERT_EQ(ours.keys(), awkward.keys());
    ASSERT_EQ(theirs.keys(), awkward.keys());
    for (auto it = awkward.cbegin(); it != awkward.cend(); ++it) {
        EXPECT_EQ(asList(ours.value(it.key())), asList(it.value()))
            << "reading Qt's file: " << it.key().toStdString();
        EXPECT_EQ(asList(theirs.value(it.key())), asList(it.value()))
            << "Qt reading ours: " << it.key().toStdString();
    }
    // An empty list comes back as a present key with an invalid value. The loop above can't tell,
    // since asList makes an empty list of it.
    EXPECT_FALSE(ours.value("emptyList").isValid());
}

TEST(ConfFormat, SerialisedValuesAreTextNeverDecoded)
{
    // Qt's own reader turns these into data through QDataStream; a list count in a few bytes made
    // it reserve gigabytes. Here they are the text they look like.
    const QByteArray bomb = "[General]\nx=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"
                            "d=@DateTime(\\0\\0\\0\\x10)\nb=@ByteArray(abc)\n";
    const QSettings::SettingsMap values = conf::parse(bomb);
    for (const char* key : {"x", "d", "b"}) {
        ASSERT_EQ(values.value(key).typeId(), QMetaType::QString) << key;
        EXPECT_TRUE(values.value(key).toString().startsWith(u'@')) << key;
    }
    // Writing must also keep the leading @ as text, so that a second parse gives equal values.
    EXPECT_EQ(conf::parse(conf::patch({}, values)), values);
}

TEST(ConfFormat, AWriteKeepsWhatAPersonWrote)
{
    const QByteArray before = "; Strandel settings, tuned by hand\n"
                              "[General]\n"
                              "# the rope\n"
                              "sag = 0.08   ; a little more than usual\n"
                              "stringColor=twine\n"
                              "lat=51.5\n"
                              "this line means nothing\n"
                              "lat=52.1\n"
                              "\n"
                              "[pins]\n"
                              "; nails at the ends\n"
                              "0=0.04, 0.1\n"
                              "\n"
                              "[extra]\n"
                              "mine=keep me\n";
    QSettings::SettingsMap values = conf::parse(before);
    ASSERT_EQ(values.value("sag").toString(), "0.08");
    ASSERT_EQ(values.value("lat").toString(), "52.1") << "the last line of a key decides";

    values.insert("lat", "48.85");                        // changed
    values.insert("lon", "2.35");                         // new at the top level
    values.remove("stringColor");                         // removed
    values.insert("pins/30", QStringList{"0.6", "0.12"}); // new in a group
    values.insert("moments/last", "2026-12-15");          // new group

    const QByteArray after = conf::patch(before, values);
    // Untouched lines stay as they were, with their spacing and trailing comments. Of the two lat
    // lines only the last is rewritten, as it is the one that counts. lon follows the last key of
    // its section, ahead of the blank line, and the new group goes to the end of the file after a
    // blank line of its own.
    EXPECT_EQ(after.toStdString(), "; Strandel settings, tuned by hand\n"
                                   "[General]\n"
                                   "# the rope\n"
                                   "sag = 0.08   ; a little more than usual\n"
                                   "lat=51.5\n"
                                   "this line means nothing\n"
                                   "lat=48.85\n"
                                   "lon=2.35\n"
                                   "\n"
                                   "[pins]\n"
                                   "; nails at the ends\n"
                                   "0=0.04, 0.1\n"
                                   "30=0.6, 0.12\n"
                                   "\n"
                                   "[extra]\n"
                                   "mine=keep me\n"
                                   "\n"
                                   "[moments]\n"
                                   "last=2026-12-15\n");
    // The older lat=51.5 line is still in the file, but the later line wins, so the result parses
    // to exactly the wanted values.
    EXPECT_EQ(conf::parse(after), values);

    // Taking a whole group away takes its header; removing a key that appears twice removes both.
    values.remove("pins/0");
    values.remove("pins/30");
    values.remove("lat");
    // Dropping only the last lat line would bring 51.5 back as the value on the next parse.
    const QByteArray emptied = conf::patch(after, values);
    EXPECT_FALSE(emptied.contains("lat=")) << emptied.toStdString();
    EXPECT_TRUE(emptied.contains("; nails at the ends")) << "a comment keeps its section";
    EXPECT_EQ(conf::parse(emptied), values);
    // This section holds no comment, so it goes together with its header, unlike the [pins]
    // section above.
    EXPECT_FALSE(conf::patch("[pins]\n0=1\n\n[extra]\nmine=x\n", {{"extra/mine", "x"}}).contains("[pins]"));
}

TEST(ConfFormat, TopLevelKeysGoBeforeTheFirstGroupOfAFileWithout)
{
    const QSettings::SettingsMap values{{"pins/0", "1"}, {"hidden", "true"}};
    // hidden belongs to no group, and below [pins] it would be read as pins/hidden, so a [General]
    // section has to be put ahead of that header.
    EXPECT_EQ(conf::patch("[pins]\n0=1\n", values).toStdString(), "[General]\nhidden=true\n\n[pins]\n0=1\n");
    EXPECT_EQ(conf::patch({}, values).toStdString(), "[General]\nhidden=true\n\n[pins]\n0=1\n");
    // A file whose top-level keys have no header keeps it that way.
    EXPECT_EQ(conf::patch("a=1\n", {{"a", "1"}, {"b", "2"}}).toStdString(), "a=1\nb=2\n");
}

class ConfStore : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(ConfStore, SettingsWrittenByTheProgramKeepThePersonsComments)
{
    const QString path = dir.filePath("Strandel.conf");
    writeAll(path, "; my settings\n[General]\nsag=0.08 ; deeper\n");
    {
        // The store is gone before the file is compared. sag must read as a number although a
        // comment follows it on its line.
        Defaults store(path);
        store.setValue("lat", 51.5);
        store.setValue("lon", -0.12);
        EXPECT_DOUBLE_EQ(store.real("sag"), 0.08);
    }
    EXPECT_EQ(readAll(path).toStdString(),
              "; my settings\n[General]\nsag=0.08 ; deeper\nlat=51.5\nlon=-0.12\n");
}

TEST_F(ConfStore, AFullDiskKeepsTheOldFileAndTheChangeGoesOutLater)
{
    // Declared before the store, so that the disk is unmounted only after the store is destroyed.
    // Mounting needs root; without it the test is skipped.
    const SmallDisk disk(dir.filePath("small"));
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.error;
    const QString path = disk.path + "/Strandel.conf";
    writeAll(path, "; mine\n[General]\nlights=always\n");

    Defaults store(path);
    // Fill the disk, then free two pages: room for the lock and a small file, not for more.
    {
        QFile filler(disk.path + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        // write may only fill QFile's buffer, so the flush is needed to push each block to the
        // disk and to notice when it is full.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const QString filler = disk.path + "/filler";
    ASSERT_TRUE(QFile::resize(filler, QFileInfo(filler).size() - 8192));

    // Installed before the small write, so the single warning expected further down also shows
    // that the small write logged none.
    LogCapture log("strandel.store");
    store.setValue("lights", QStringLiteral("sunset"));
    const QByteArray written = readAll(path);
    ASSERT_EQ(written, "; mine\n[General]\nlights=sunset\n") << "a small write still fits";
    // 6000 characters need two pages of 4096 bytes, which leaves no room for the lock in the two
    // that are free.
    store.setValue("note", QString(6000, QLatin1Char('n')));
    EXPECT_EQ(log.warnings.size(), 1) << "the refused write is logged";
    EXPECT_EQ(readAll(path), written) << "the file on disk is untouched, not emptied or cut short";
    EXPECT_EQ(store.text("note").size(), 6000) << "the change is kept in memory";
    EXPECT_EQ(QDir(disk.path).entryList(QDir::Files).size(), 2) << "no temporary file is left";

    ASSERT_TRUE(QFile::remove(filler));
    // Setting one more key writes every pending change, so the note that was refused earlier
    // reaches the file together with volume.
    store.setValue("volume", 0.5);
    const QSettings::SettingsMap now = conf::parse(readAll(path));
    EXPECT_EQ(now.value("lights").toString(), "sunset");
    EXPECT_EQ(now.value("volume").toString(), "0.5");
    EXPECT_EQ(now.value("note").toString().size(), 6000) << "the pending change went out with the next write";
    EXPECT_TRUE(readAll(path).startsWith("; mine\n"));
}

} // namespace
