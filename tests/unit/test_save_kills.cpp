// The records file survives the program being killed at any moment of a save: a child process
// saves two different contents in turn, as fast as it can, and is killed at a random moment once
// it has finished its first save. After every kill the file holds exactly one of the two
// contents, and the next load leaves no temporary file behind.
//
// STRANDEL_SAVE_KILLS sets the number of kills (default 150; the long run uses 1000).

#include "store/library.h"
#include "store/records_codec.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

std::vector<PhotoRecord> contents(int count, const QString& caption)
{
    std::vector<PhotoRecord> records(size_t(count), PhotoRecord{});
    for (PhotoRecord& r : records) {
        r.file = r.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg");
        r.caption = caption;
        r.note = QString(380, u'n');
    }
    return records;
}

void sleepMicroseconds(long us)
{
    timespec t{us / 1'000'000, (us % 1'000'000) * 1000};
    while (::nanosleep(&t, &t) != 0) {
    }
}

TEST(SaveKills, TheRecordsFileIsAlwaysTheOldOrTheNew)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("Strandel"));
    Library::setStoreForTesting(folder);
    const std::vector<PhotoRecord> a = contents(12, QStringLiteral("old"));
    const std::vector<PhotoRecord> b = contents(7, QStringLiteral("new"));
    const QByteArray bytesA = encodeRecords(a).value();
    const QByteArray bytesB = encodeRecords(b).value();
    ASSERT_TRUE(Library::save(a));

    const int kills = qEnvironmentVariableIntValue("STRANDEL_SAVE_KILLS") > 0
                          ? qEnvironmentVariableIntValue("STRANDEL_SAVE_KILLS")
                          : 150;
    int sawA = 0, sawB = 0, leftovers = 0;
    for (int k = 0; k < kills; ++k) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            Library::save(b);
            const char one = 1;
            if (::write(started[1], &one, 1) != 1) ::_exit(1);
            for (bool flip = false;; flip = !flip)
                Library::save(flip ? b : a);
        }
        ::close(started[1]);
        char one = 0;
        const ssize_t got = ::read(started[0], &one, 1);
        ::close(started[0]);
        sleepMicroseconds(long(QRandomGenerator::global()->bounded(0, 2000)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        ASSERT_EQ(got, 1) << "the child saved once before the kill";
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        QFile f(Library::file());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "kill " << k;
        const QByteArray now = f.readAll();
        ASSERT_TRUE(now == bytesA || now == bytesB) << "kill " << k << ": " << now.size() << " bytes";
        (now == bytesA ? sawA : sawB)++;
        const int names = int(QDir(folder).entryList(QDir::Files | QDir::Hidden).size());
        if (names > 1) ++leftovers;
        ASSERT_EQ(Library::load().size(), now == bytesA ? a.size() : b.size());
        ASSERT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("photos.json")})
            << "the load removes what the killed save left";
    }
    // How the kills fell depends on the machine's load; on an idle machine both contents are seen.
    std::printf("%d kills: %d old, %d new, %d left a temporary file\n", kills, sawA, sawB, leftovers);
    Library::setStoreForTesting(QString());
}

} // namespace
