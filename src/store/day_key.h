#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

/// A date formatted with a fixed, locale-independent pattern ("MM-dd", "yyyy-MM-dd"): the
/// user's language never changes a stored or compared day key.
inline QString dayKey(const QDateTime& date, QStringView format)
{
    return QLocale::c().toString(date, format);
}
