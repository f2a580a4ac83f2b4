#include "scene/inline_raster.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

void paintInline(const std::function<void()>& paint)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    pool->start([&] {
        paint();
        done.release();
    });
    done.acquire();
}
