#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cmath>
#include <optional>

/// Dates in the records file are seconds since 2001-01-01 00:00:00 UTC, kept as the exact double
/// read, so a record round-trips without losing a digit.
using ReferenceSeconds = double;

/// The reference instant of stored dates.
inline QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}
inline ReferenceSeconds toReferenceSeconds(const QDateTime& t)
{
    return double(referenceDate().msecsTo(t)) / 1000.0;
}
/// The same from milliseconds since 1970-01-01 UTC.
inline ReferenceSeconds referenceSecondsFromEpoch(qint64 msecsSinceEpoch)
{
    constexpr qint64 referenceEpochMs = 978307200000; // 2001-01-01 00:00:00 UTC
    return double(msecsSinceEpoch - referenceEpochMs) / 1000.0;
}
inline QDateTime fromReferenceSeconds(ReferenceSeconds s)
{
    return referenceDate().addMSecs(qint64(std::llround(s * 1000.0))).toLocalTime();
}
/// The smallest and largest card scale a record may hold.
inline constexpr double smallestScale = 0.6;
inline constexpr double largestScale = 1.7;

/// An instant earlier than every real one: a record "added" then shows fully developed.
inline constexpr ReferenceSeconds distantPast = -63114076800.0;

/// One hung photo as stored in `photos.json`.
struct PhotoRecord
{
    QUuid id = QUuid::createUuid();
    QString file; ///< "<UPPER-CASE-UUID>.jpg" in the library folder
    int at = 30;  ///< rope index the clip hangs from
    QString caption;
    QString note;
    std::optional<ReferenceSeconds> date; ///< when the picture was taken
    std::optional<QString> birthday;      ///< "MM-dd"
    ReferenceSeconds added = distantPast; ///< when it was hung (the develop effect's start)
    bool onThisDay = false;
    std::optional<double> scale; ///< card size factor; absent means 1
    std::optional<bool> sample;  ///< true for a sample photo

    bool isSample() const { return sample.value_or(false); }
    friend bool operator==(const PhotoRecord&, const PhotoRecord&) = default;
};
