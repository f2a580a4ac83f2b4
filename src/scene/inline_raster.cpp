/*
 * Hands paint work to Qt's global thread pool and blocks the caller on a semaphore, which keeps
 * everything the tasks capture by reference alive until they finish.
 */
#include "scene/inline_raster.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

void paintInline(const std::function<void()>& paint)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // Queueing and waiting from a pool thread could deadlock once every pool thread waits
    // likewise.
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

void paintInlineTwo(const std::function<void()>& a, const std::function<void()>& b)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int most = pool->maxThreadCount();
    // With a limit of 1, the second task would queue until the first ended.
    if (most < 2) pool->setMaxThreadCount(2);
    QSemaphore done;
    for (const std::function<void()>* work : {&a, &b})
        pool->start([work, &done] {
            (*work)();
            done.release();
        });
    // Takes one release from each task, in whichever order they finish.
    done.acquire(2);
    if (most < 2) pool->setMaxThreadCount(most);
}
