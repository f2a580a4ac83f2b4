/*
 * Tests the login entry through real files: a test points XdgAutostart at a folder in a temporary
 * home, switches it or plants a file by hand, then checks what enabled() reports and what lies on
 * disk. The folder is the only state that matters, as enabled() has to follow files written behind
 * the object's back. Small helpers read and write whole files and pick out the Exec value, so the
 * checks compare raw bytes.
 */
#include "platform/login_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a missing entry surfaces as a failed comparison
// in the caller.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE returns from this helper only, and the calling test goes on. The text is
// flushed when f goes out of scope, before the caller looks at the file.
void write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Returns the text after the first "Exec=" untouched, quotes and backslashes included. Groups are
// not told apart, and without such a line the result is empty.
QByteArray execLine(const QByteArray& entry)
{
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("Exec=")) return line.mid(5);
    return {};
}

TEST(XdgAutostart, EnablingWritesTheEntryThatRunsTheProgramAndMakesTheFolder)
{
    QTemporaryDir home;
    // Neither level exists under the fresh home, so setEnabled(true) has to create both config and
    // autostart.
    const QString folder = home.filePath("config/autostart");
    XdgAutostart autostart(folder, "/opt/strandel/bin/strandel");
    EXPECT_FALSE(autostart.enabled());
    ASSERT_TRUE(autostart.setEnabled(true));
    EXPECT_TRUE(autostart.enabled());
    // Named by the application's id, like the installed menu entry, and showing the same icon.
    EXPECT_EQ(autostart.entryPath(), folder + "/" STRANDEL_APP_ID ".desktop");
    const QByteArray entry = read(autostart.entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_EQ(execLine(entry), "/opt/strandel/bin/strandel");
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nIcon=" STRANDEL_APP_ID "\n"));
    // Enabling twice leaves one entry.
    ASSERT_TRUE(autostart.setEnabled(true));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{STRANDEL_APP_ID ".desktop"});
}

TEST(XdgAutostart, AProgramPathWithSpacesOrQuotesIsQuotedForTheDesktop)
{
    QTemporaryDir home;
    struct Case
    {
        const char* program;
        // The bytes expected on disk. Two layers of escaping meet here: quoting puts one backslash
        // before $ or ", and the desktop file's own string escaping doubles it, so /home/$x ends
        // up with two backslashes before the dollar.
        const char* exec;
    } cases[] = {
        {"/home/a b/strandel", R"("/home/a b/strandel")"},
        {"/home/$x/strandel", R"("/home/\\$x/strandel")"},
        {"/home/q\"/strandel", R"("/home/q\\"/strandel")"},
    };
    for (const Case& c : cases) {
        XdgAutostart autostart(home.path(), c.program);
        ASSERT_TRUE(autostart.setEnabled(true));
        EXPECT_EQ(execLine(read(autostart.entryPath())), c.exec) << c.program;
    }
}

TEST(XdgAutostart, DisablingRemovesOnlyTheProgramsOwnEntry)
{
    QTemporaryDir home;
    XdgAutostart autostart(home.path(), "/usr/bin/strandel");
    write(home.filePath("other.desktop"), "[Desktop Entry]\nExec=/usr/bin/other\n");
    // Runs the very same program under another file name, so removal has to go by the name of the
    // file and not by its Exec line.
    write(home.filePath("strandel-by-hand.desktop"), "[Desktop Entry]\nExec=/usr/bin/strandel\n");
    ASSERT_TRUE(autostart.setEnabled(true));
    ASSERT_TRUE(autostart.setEnabled(false));
    EXPECT_FALSE(autostart.enabled());
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files),
              (QStringList{"other.desktop", "strandel-by-hand.desktop"}));
    // Nothing to remove is no failure.
    EXPECT_TRUE(autostart.setEnabled(false));
}

TEST(XdgAutostart, AnEntrySwitchedOffOrWithoutAProgramReadsAsOff)
{
    struct Case
    {
        const char* text;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nExec=/usr/bin/strandel\n", true},
        {"[Desktop Entry]\nExec=/usr/bin/strandel\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=/usr/bin/strandel\nHidden = True\n", false},
        {"[Desktop Entry]\nExec=/usr/bin/strandel\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=/usr/bin/strandel\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nName=Strandel\n", false},
        // Keys of another group are not the entry's.
        {"[Desktop Entry]\nExec=/usr/bin/strandel\n[Desktop Action x]\nHidden=true\n", true},
        {"", false},
    };
    QTemporaryDir home;
    XdgAutostart autostart(home.path(), "/usr/bin/strandel");
    for (const Case& c : cases) {
        // The file changes under one living object. An answer remembered from the first row (on)
        // would fail at the second (Hidden=true, off).
        write(autostart.entryPath(), c.text);
        EXPECT_EQ(autostart.enabled(), c.enabled) << c.text;
    }
}

TEST(XdgAutostart, AnEntryUnderTheEarlierNameIsTheSameLoginItem)
{
    // An earlier version wrote strandel.desktop: it reads as on, and either switch leaves only
    // the entry under the id (or none), so the program never starts twice at login.
    for (bool on : {true, false}) {
        // A fresh home for each switch, so the entry left by switching on cannot be mistaken for a
        // leftover of switching off.
        QTemporaryDir home;
        XdgAutostart autostart(home.path(), "/usr/bin/strandel");
        write(home.filePath("strandel.desktop"), "[Desktop Entry]\nExec=/usr/bin/strandel\n");
        EXPECT_TRUE(autostart.enabled());
        ASSERT_TRUE(autostart.setEnabled(on));
        EXPECT_EQ(autostart.enabled(), on);
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files),
                  on ? QStringList{STRANDEL_APP_ID ".desktop"} : QStringList{});
    }
}

} // namespace
