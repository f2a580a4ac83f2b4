/*
 * Defines the desktop services' two logging categories, silent below warnings by default.
 */
#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcX11, "strandel.x11", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDesktop, "strandel.desktop", QtWarningMsg)
