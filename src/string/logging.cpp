/*
 * Defines the string's log category, which by default passes warnings and worse.
 */
#include "string/logging.h"

Q_LOGGING_CATEGORY(lcString, "strandel.string", QtWarningMsg)
