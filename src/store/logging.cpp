/*
 * Defines the store's log category, with warnings and above on by default.
 */
#include "store/logging.h"

Q_LOGGING_CATEGORY(lcStore, "strandel.store", QtWarningMsg)
