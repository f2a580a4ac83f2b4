#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcX11, "strandel.x11", QtWarningMsg)
