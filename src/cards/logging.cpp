/*
 * Defines a logging category that by default drops debug and info.
 */
#include "cards/logging.h"

Q_LOGGING_CATEGORY(lcCards, "strandel.cards", QtWarningMsg)
