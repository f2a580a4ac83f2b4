#pragma once

#include <QString>

#include <optional>

/// The XMP rating (`xmp:Rating`) in the picture file at `path`; none when it has none, when it
/// is not a file exiv2 reads, or when the reader can't be loaded (that is logged once).
///
/// The reader is exiv2, in a module of the program's own ("strandel-xmp.so") that is loaded the
/// first time a rating is wanted: only "On this day" asks, for one day's pictures, and most
/// runs never do, while exiv2 linked in would cost every run about 1.6 MB resident and its
/// nineteen thousand relocations at start. Safe to call from any thread.
std::optional<int> xmpRating(const QString& path);
