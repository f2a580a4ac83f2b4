#include "platform/start_trace.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace StartTrace {

namespace {

double bootMs()
{
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// The process's start on the boot clock, in milliseconds: field 22 of /proc/self/stat, in clock
/// ticks since boot. When it can't be read, the first call stands in for it.
double processStartMs()
{
    QFile f(QStringLiteral("/proc/self/stat"));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray stat = f.readAll();
        // The command name (field 2) may hold spaces and brackets: fields are counted after its ')'.
        const qsizetype close = stat.lastIndexOf(')');
        if (close >= 0) {
            const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
            // fields[0] is field 3 (the state), so field 22 is fields[19].
            bool ok = false;
            const qulonglong ticks = fields.size() > 19 ? fields[19].toULongLong(&ok) : 0;
            const long hz = sysconf(_SC_CLK_TCK);
            if (ok && hz > 0) return double(ticks) * 1e3 / double(hz);
        }
    }
    return bootMs();
}

} // namespace

bool enabled()
{
    static const bool on = qEnvironmentVariableIntValue("STRANDEL_TRACE_START") == 1;
    return on;
}

double sinceProcessStart()
{
    static const double start = processStartMs();
    return bootMs() - start;
}

void mark(const QString& what)
{
    if (!enabled()) return;
    std::fprintf(stderr, "strandel start: %7.1f ms  %s\n", sinceProcessStart(), qPrintable(what));
    std::fflush(stderr);
}

} // namespace StartTrace
