#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <optional>

/// The festivals the string can dress up for. The raw values are what the `festival` setting
/// stores ("diwali", "christmas", "holi", "winter"), next to "auto" and "off".
enum class Festival { diwali, christmas, holi, winter };

/// The festival whose raw value is exactly `raw`; none for any other text (including "auto"/"off").
std::optional<Festival> festivalFromRaw(QStringView raw);
QString rawValue(Festival f);

/// The festival to show on the local day of `date` in `zone`, given the `festival` setting.
///
/// "off" shows nothing and an explicit festival holds all year. "auto" looks for, in this order:
/// Diwali (from four days before the listed date to two days after, 2026–2030), Holi (the day
/// before to the day after, 2026–2030) and Christmas (18 December to 1 January). It never picks
/// plain winter snow: that is only shown when chosen. Unknown setting values show nothing.
std::optional<Festival> currentFestival(const QString& setting, const QDateTime& date,
                                        const QTimeZone& zone = QTimeZone::systemTimeZone());
