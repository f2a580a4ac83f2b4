#pragma once

#include <QLoggingCategory>

// Messages of this subsystem: failures leave one warning line; details are debug messages, off
// unless enabled (QT_LOGGING_RULES="strandel.cards.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcCards)
