/*
 * Defines the almanac's logging category, silent below warnings unless configured otherwise.
 */
#include "almanac/logging.h"

Q_LOGGING_CATEGORY(lcAlmanac, "strandel.almanac", QtWarningMsg)
