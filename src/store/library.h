#pragma once

#include "store/photo_record.h"

#include <QString>
#include <vector>

/// The library folder and the records file of the hung photos.
///
/// The folder is `$XDG_DATA_HOME/Strandel` (normally `~/.local/share/Strandel`). It holds
/// `photos.json`, one JPEG per hung photo named by an upper-case UUID, and copies of damaged
/// records files named `photos-<seconds since 1970>.bak.json`. Everything here runs on the main
/// thread: a records file that can't be read gives an empty string, and one that can't be written
/// leaves the photos on screen as they are, with one warning in the store's log (logging.h)
/// naming the file and the reason, and `save` says so to its caller.
namespace Library {

/// The library folder. Found once, on first use, and created then (with missing parents) with
/// mode 0700; a folder that already exists is left as it is, and a failure to create is ignored.
QString store();
/// `store()` + "/photos.json".
QString file();

/// A records file larger than this is damaged without being read (twelve photos with the longest
/// captions and notes need a few tens of kilobytes).
inline constexpr qint64 largestRecordsFile = 16 * 1024 * 1024;

/// The records in file order. First removes the temporary files an interrupted save left in the
/// folder. A missing or unreadable file gives an empty list. A file that doesn't decode (see
/// records_codec.h), or is larger than `largestRecordsFile`, is copied byte for byte to
/// `photos-<whole seconds since 1970 UTC>.bak.json` in the folder, unless a copy with the same
/// bytes is already there, and also gives an empty list; `photos.json` itself stays until the next
/// save replaces it. When no copy could be made, saves are refused until the next `load`, so the
/// damaged file is never overwritten.
std::vector<PhotoRecord> load();
/// Replaces `photos.json` with the records, atomically: the new file is written beside it and
/// renamed over it, so a crash or a full disk never leaves half a file. A failure (records that
/// can't be encoded, a file that can't be written, a damaged file without a copy) leaves one
/// warning, changes nothing on disk and returns false.
bool save(const std::vector<PhotoRecord>& records);

/// For tests only: use `folder` as the library folder from now on (created as on first use).
/// An empty string returns to the standard folder.
void setStoreForTesting(const QString& folder);

} // namespace Library

/// The image file of a record's `file` value.
///
/// Sample photos are stored by their absolute path among the program's resources. Such a path is
/// returned unchanged only when it starts with "/", contains "/Samples/sample-" and, with ".." and
/// symbolic links resolved, names an existing file inside the resource folder's "Samples". Every
/// other value is reduced to its last path component inside the library folder, so a records
/// file can never point the program at a file elsewhere ("/old/place/B.jpg" and "B.jpg" both
/// give `<store>/B.jpg`). A value with no usable last component ("", ".", "..", "dir/..", or one
/// holding a NUL) gives `<store>/.invalid`, a name no photo is ever stored under.
QString photoURL(const QString& file);

/// The string holds at most this many of the user's own photos; samples and "On this day" photos
/// don't count.
inline constexpr int maxPhotos = 12;
