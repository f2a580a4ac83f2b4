#pragma once

#include <QLoggingCategory>

/// The store's log: photo records, stored pictures and images refused on import. Warnings are
/// on; debug and info lines appear with QT_LOGGING_RULES="strandel.store.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStore)
