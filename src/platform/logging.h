#pragma once

#include <QLoggingCategory>

/// Messages of the X11 desktop services. Warnings say what the X server lacks and what the
/// program does instead (one line each); debug lines trace the routine, and are off unless asked
/// for: QT_LOGGING_RULES="strandel.x11.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcX11)

/// Messages of the desktop services that are not X11's (the login item).
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
