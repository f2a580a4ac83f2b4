/*
 * Defines the log category, which by default passes warnings and worse.
 */
#include "interaction/logging.h"

Q_LOGGING_CATEGORY(lcInteraction, "strandel.interaction", QtWarningMsg)
