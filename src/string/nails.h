#pragma once

#include <QPointF>
#include <QSizeF>
#include <QStringView>
#include <QVariantMap>

#include <map>
#include <optional>

// The stored form of the nails: a map from the rope index in decimal ("17") to the nail's
// position as [x / view width, y / view height], so nails follow a change of screen.

/// Reads a rope index: an optional sign and decimal digits only, within 0…59.
std::optional<int> parseRopeIndex(QStringView key);

/// The nails of a stored map on a view of `size`. A map that isn't one of lists of numbers as a
/// whole gives no nails; single entries with a bad key, an index outside 0…59 or other than two
/// finite numbers are skipped. Positions are pulled inside the view; the two ends are always
/// present (missing ones go to 4 % and 96 % of the width, 46 points down).
std::map<int, QPointF> pinsFromStored(const std::optional<QVariantMap>& stored, QSizeF size);

/// The stored map for `pins` on a view of `size`.
QVariantMap pinsToStored(const std::map<int, QPointF>& pins, QSizeF size);
