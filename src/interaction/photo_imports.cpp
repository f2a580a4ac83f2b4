/*
 * Decodes pictures on a single pool thread and queues each answer back to the main thread. A load
 * raises the pending count and its answer lowers it, both on the main thread, so the count needs
 * no lock. The cancel flag is read by the worker too, hence atomic.
 */
#include "interaction/photo_imports.h"

#include "store/image_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

PhotoImports::PhotoImports()
{
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("photo imports"));
}

PhotoImports::~PhotoImports()
{
    cancelled_ = true;
    pool_.clear();
    pool_.waitForDone();
}

PhotoImports& PhotoImports::shared()
{
    static PhotoImports imports;
    return imports;
}

void PhotoImports::load(const QString& path, QObject* context, Done done, bool temporary)
{
    if (cancelled_) return;
    ++pending_;
    const QPointer<QObject> receiver(context);
    pool_.start([this, path, receiver, done = std::move(done), temporary] {
        Decoded decoded;
        if (!cancelled_) {
            decoded.image = loadImage(path, importSize, cancelled_);
            if (decoded.image)
                decoded.date = photoDate(path, temporary ? FileTimes::ignore : FileTimes::count);
        }
        if (temporary) {
            QFile::remove(path);
            QDir().rmdir(QFileInfo(path).absolutePath()); // only when nothing else is in it
        }
        // Answered through this object, which lives on the main thread as long as the worker.
        QMetaObject::invokeMethod(
            this,
            [this, receiver, done, decoded] {
                // An answer queued before cancelAll() may arrive after the count was reset;
                // lowering it then would give -1.
                if (cancelled_) return;
                --pending_;
                if (receiver) done(decoded);
                // Checked after done, so a load started from there keeps the count above zero and
                // postpones idle().
                if (pending_ == 0) emit idle();
            },
            Qt::QueuedConnection);
    });
}

void PhotoImports::cancelAll(std::chrono::milliseconds wait)
{
    cancelled_ = true;
    pool_.clear();
    pool_.waitForDone(int(wait.count()));
    pending_ = 0;
}
