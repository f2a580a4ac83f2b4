#pragma once

#include "platform/desktop.h"
#include "scene/sprites.h"
#include "string/particles.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QThreadPool>

#include <vector>

/// One offscreen application for every benchmark of the binary (widgets need a QApplication).
inline void ensureBenchApplication()
{
    static int argc = 1;
    static char name[] = "strandel_bench";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        // As the program does: drawing stays on the main thread (see main.cpp).
        if (qEnvironmentVariableIsEmpty("BENCH_QT_THREADS"))
            QThreadPool::globalInstance()->setMaxThreadCount(1);
        // STRANDEL_LIVE_DRAWING=1 draws every frame afresh, for the cost without the caches.
        if (qEnvironmentVariableIntValue("STRANDEL_LIVE_DRAWING") == 1) setDrawCaches(false);
    }
}

/// Pushes whatever a benchmark touched out of the processor's caches, as the 50 ms between two
/// frames of a breeze do (the X server, the compositor and other programs run meanwhile): it
/// writes 64 MB, twice the last level of cache of the machines the project measures on (a few
/// desktop processors have more).
inline void evictCaches()
{
    static std::vector<unsigned char> other(size_t(64) << 20);
    for (size_t i = 0; i < other.size(); i += 64)
        ++other[i];
    benchmark::DoNotOptimize(other.data());
}

/// A desktop where nothing happens: the pointer far away, no input, the uptime standing still.
class StillDesktop : public Desktop
{
public:
    double uptime() const override { return 0; }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    double secondsSinceInput() const override { return 0; }
    QPoint pointerPos() const override { return {-5000, -5000}; }
    Qt::KeyboardModifiers modifiers() const override { return {}; }
    quintptr topmostWindowAt(QPoint) const override { return 0; }
};

/// `count` snowflakes spread over a 1440 × 600 string window, the same ones every run.
inline void addSnowfall(std::vector<Particle>& out, int count)
{
    SeededRandom where(7);
    for (int i = 0; i < count; ++i) {
        Particle q;
        q.p = QPointF(where.real(0, 1440), where.real(-6, 600));
        q.v = QPointF(where.integer(-8, 8), where.integer(22, 40));
        q.life = 40;
        q.kind = Kind::snow;
        q.size = where.real(1.3, 3.2);
        q.seed = where.real(0, 100);
        out.push_back(q);
    }
}
