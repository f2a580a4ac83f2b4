#pragma once

#include "store/photo_record.h"

#include <QByteArray>
#include <optional>
#include <vector>

/// The text form of `photos.json`: one JSON array, one object per record, in string order.
///
/// Writing is canonical: the keys id, file, at, caption, note, date, birthday, added, onThisDay,
/// scale, sample in that order, no whitespace, an absent optional left out (never null), the id as
/// an upper-case 8-4-4-4-12 UUID, dates as seconds since 2001-01-01 UTC. Numbers are written in
/// the shortest text that reads back as the same double; whole numbers below 2^53 are written as
/// plain integers, anything else may use an exponent ("1e-07", "1e+300"), which JSON allows.
/// Strings escape quotes, backslashes, control characters and any UTF-16 surrogate that is not
/// half of a pair (it has no UTF-8 form; "\udc00" reads back as the same character); "/" stays
/// as it is.
///
/// Reading is forgiving about form and strict about content. Any key order, any whitespace, "\/"
/// and unknown keys are fine, and a null for an optional key counts as absent; a stored
/// `sample: false` reads as false. The whole file is rejected when it is not JSON, is not an
/// array, or any record lacks a required key, holds a value of the wrong JSON type, or has an id
/// that is not a UUID (either case of hex digits, no braces).
///
/// `at` must be a whole number: 3 and 3.0 read as 3 (JSON does not tell them apart), 3.5 is the
/// wrong type, and so is anything beyond a 64-bit signed integer such as 1e300. A whole number
/// beyond `int` is pulled to the nearest `int`; hanging clamps it to the rope anyway. Dates and
/// `scale` take any finite number.
/// Nothing when a number is NaN or infinite: JSON has no text for it, so nothing is written.
std::optional<QByteArray> encodeRecords(const std::vector<PhotoRecord>& records);
std::optional<std::vector<PhotoRecord>> decodeRecords(const QByteArray& bytes);

/// The number as written in the file. Empty for NaN and infinities, which JSON cannot hold.
QByteArray jsonNumber(double value);
