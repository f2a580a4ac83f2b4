#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QCoreApplication> app;
std::unique_ptr<QTemporaryDir> scratch;
qint64 writes = 0;

} // namespace

void startFuzzing(int* argc, char*** argv)
{
    // Each refused input leaves a warning line; millions of them would bury libFuzzer's own.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\nqt.*=false"));
    // Files the inputs are written to are on a RAM disk when there is one.
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    scratch = std::make_unique<QTemporaryDir>(base + QStringLiteral("/strandel-fuzz-XXXXXX"));
    if (!scratch->isValid()) {
        std::fprintf(stderr, "no scratch folder under %s\n", qPrintable(base));
        std::abort();
    }
    app = std::make_unique<QCoreApplication>(*argc, *argv);
    // libFuzzer leaves through exit(), which runs no destructor of a static unique_ptr before
    // the leak check; removing the folder here keeps /dev/shm clean.
    std::atexit([] {
        scratch.reset();
        app.reset();
    });
}

QString scratchFolder()
{
    return scratch->path();
}

void writeInput(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        std::fprintf(stderr, "could not write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        std::abort();
    }
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'000'000'000 + ++writes, Qt::UTC);
    if (!file.setFileTime(stamp, QFileDevice::FileModificationTime)) {
        std::fprintf(stderr, "could not date %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        std::abort();
    }
}

void require(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}
