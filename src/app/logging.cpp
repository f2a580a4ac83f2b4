/*
 * Defines the logging category, with debug and info messages off by default.
 */
#include "app/logging.h"

Q_LOGGING_CATEGORY(lcApp, "strandel.app", QtWarningMsg)
