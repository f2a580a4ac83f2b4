#pragma once

#include <QApplication>
#include <QThreadPool>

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
    }
}
