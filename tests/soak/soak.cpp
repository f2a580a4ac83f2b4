// Hangs a photo and takes it down again, over and over, while the string runs its simulation,
// all through the program's own code (the hanging handlers, the library, the string view), and
// checks that nothing piles up: the process's resident memory grows by less than 5 MB after a
// warm-up, and the library folder holds as many files after every take-down as it did at the
// start (no stray JPEG, records temporary or backup).
//
//   strandel_soak [--cycles N] [--steps M]      (defaults: 10000 cycles, 1000000 steps)
//
// The steps are spread evenly over the cycles, half with the photo hanging and half without;
// every 600th step the view is also painted, as a frame would be. Prints its figures, and exits
// non-zero when a check fails.

#include "support/fake_desktop.h"
#include "support/temp_store.h"

#include "interaction/hanging.h"
#include "interaction/photo_imports.h"
#include "store/library.h"
#include "string/view/string_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr double rssLimitMB = 5;
constexpr int paintEvery = 600;

// The process's resident memory now, in megabytes.
double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return -1;
    return double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int fileCount(const QString& folder)
{
    return int(
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size());
}

// Three different photographs' worth of pixels, as JPEG files a person would drop.
QStringList makePictures(const QString& folder)
{
    QStringList paths;
    for (int k = 0; k < 3; ++k) {
        QImage image(1200 + 200 * k, 800, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(100 * k, 160, 200));
        QPainter painter(&image);
        painter.setBrush(QColor::fromHsv(100 * k + 50, 200, 120));
        painter.drawEllipse(image.rect().adjusted(100, 100, -100, -100));
        painter.end();
        const QString path = folder + QStringLiteral("/picture-%1.jpg").arg(k);
        if (!image.save(path, "jpeg", 85)) return {};
        paths << path;
    }
    return paths;
}

bool readArgument(const QStringList& args, const QString& name, long long& value)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0) return true;
    bool ok = false;
    value = at + 1 < args.size() ? args[at + 1].toLongLong(&ok) : 0;
    return ok && value > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    long long cycles = 10'000;
    long long steps = 1'000'000;
    const QStringList args = QApplication::arguments();
    if (!readArgument(args, QStringLiteral("--cycles"), cycles) ||
        !readArgument(args, QStringLiteral("--steps"), steps)) {
        std::fprintf(stderr, "usage: strandel_soak [--cycles N] [--steps M]\n");
        return 2;
    }

    QTemporaryDir library;
    QTemporaryDir files;
    const QStringList pictures = makePictures(files.path());
    if (!library.isValid() || !files.isValid() || pictures.size() != 3) {
        std::fprintf(stderr, "soak: could not make the scratch folders and pictures\n");
        return 2;
    }
    Library::setStoreForTesting(library.path());
    // A string that has been used before: its records file is there from the start.
    if (!Library::save({})) {
        std::fprintf(stderr, "soak: could not write the first records file\n");
        return 2;
    }
    TempStore store;
    store.set(QStringLiteral("sounds"), false);
    store.set(QStringLiteral("lights"), QStringLiteral("off"));
    store.set(QStringLiteral("festival"), QStringLiteral("off"));
    FakeDesktop desktop;
    auto view = std::make_unique<StringView>(desktop);
    view->setGeometry(0, 0, 1440, 660);
    view->setup();
    StringState& s = view->state();
    const int startFiles = fileCount(library.path());

    const long long warmUp = std::max(1LL, std::min(100LL, cycles / 10));
    const long long stepsPerCycle = steps / cycles;
    long long stepsDone = 0;
    const auto run = [&](long long count) {
        for (long long i = 0; i < count; ++i) {
            view->step();
            if (++stepsDone % paintEvery == 0) {
                (void)view->grab();
                QCoreApplication::processEvents();
            }
        }
    };

    const double startMB = residentMB();
    double baselineMB = startMB;
    double highestMB = startMB;
    int failures = 0;
    QElapsedTimer timer;
    timer.start();
    for (long long c = 0; c < cycles; ++c) {
        if (c == warmUp) baselineMB = residentMB();
        const QString picture = pictures[int(c % pictures.size())];
        Hanging::addFile(*view, picture, s.rope.pts[size_t(10 + c % 40)]);
        // The picture is read on the import worker; the photo hangs when its answer arrives.
        while (PhotoImports::shared().pending() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (s.photos.size() != 1) {
            std::fprintf(stderr, "soak: cycle %lld: %zu photos hang after hanging one\n", c, s.photos.size());
            ++failures;
            break;
        }
        // The rest of the steps go to the last cycle.
        const long long share = c + 1 == cycles ? steps - stepsDone : stepsPerCycle;
        run(share / 2);
        Hanging::remove(s, s.photos.back().id());
        run(share - share / 2);
        QCoreApplication::processEvents();
        const int held = fileCount(library.path());
        if (!s.photos.empty() || held != startFiles) {
            std::fprintf(stderr,
                         "soak: cycle %lld: %zu photos hang and the library holds %d files (%d at start)\n",
                         c, s.photos.size(), held, startFiles);
            ++failures;
            break;
        }
        highestMB = std::max(highestMB, residentMB());
    }
    const double seconds = double(timer.elapsed()) / 1000.0;
    const double endMB = residentMB();
    const double growthMB = endMB - baselineMB;
    const int endFiles = fileCount(library.path());

    std::printf("soak: %lld hang / take-down cycles and %lld simulation steps in %.1f s\n", cycles, stepsDone,
                seconds);
    std::printf(
        "soak: resident memory %.1f MB at the start, %.1f MB after %lld warm-up cycles, %.1f MB at the "
        "end, %.1f MB at most: grew %.2f MB (limit %.0f MB)\n",
        startMB, baselineMB, warmUp, endMB, highestMB, growthMB, rssLimitMB);
    std::printf("soak: library folder files %d at the start, %d at the end\n", startFiles, endFiles);
    if (growthMB >= rssLimitMB) {
        std::fprintf(stderr, "soak: resident memory grew %.2f MB, more than %.0f MB\n", growthMB, rssLimitMB);
        ++failures;
    }
    if (stepsDone != steps && failures == 0) {
        std::fprintf(stderr, "soak: ran %lld steps of %lld\n", stepsDone, steps);
        ++failures;
    }
    view.reset();
    Library::setStoreForTesting(QString());
    std::printf("soak: %s\n", failures == 0 ? "passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
