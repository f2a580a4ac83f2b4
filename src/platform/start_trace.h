#pragma once

#include <QString>

/// Where the time before the first frame goes. With STRANDEL_TRACE_START=1 in the environment,
/// every mark prints one line to stderr,
///
///     strandel start:  123.4 ms  photos decoded (12)
///
/// counted from when the process began: the kernel's start time of the process, so the time the
/// dynamic loader and Qt's own set-up take before `main` is counted too (to the kernel's clock
/// tick, 10 ms here). Without the variable a mark costs one test of a flag.
namespace StartTrace {

/// Whether marks are printed.
bool enabled();
/// Milliseconds since the process began.
double sinceProcessStart();
/// Prints `what` with the time since the process began, when enabled.
void mark(const QString& what);

} // namespace StartTrace
