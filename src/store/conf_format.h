#pragma once

#include <QByteArray>
#include <QSettings>

/// The text format of Strandel.conf, registered with QSettings in place of its built-in INI
/// writer.
///
/// It reads and writes the same INI dialect as `QSettings::IniFormat` (sections, `%XX`-escaped
/// keys, quoted and backslash-escaped values, comma-separated lists, `@Invalid()` for an empty
/// list), so files written by either read the same. It differs in two ways that matter to the
/// person who edits the file and to the disk:
///
/// - A write patches the file that is there instead of printing a new one: comments (`;` or `#`),
///   blank lines, lines it does not understand and the spelling of every value that did not
///   change are kept; a changed value is rewritten on its own line, a new key joins its section,
///   a removed key's line goes.
/// - A write that the file system refuses (a full disk, an I/O error) is reported as a failure,
///   so QSettings discards the temporary file and the old file stays whole; the change stays
///   pending in memory and is written by the next successful sync.
namespace conf {

/// The format to hand to QSettings (registered on first use).
QSettings::Format format();

/// The keys of an INI text: `key` for the top-level section ("[General]" or no header), and
/// `section/key` for the others. Values are QString, QStringList, or invalid for `@Invalid()`.
QSettings::SettingsMap parse(const QByteArray& text);

/// `original` rewritten so that it holds exactly `values`, keeping everything else it says.
QByteArray patch(const QByteArray& original, const QSettings::SettingsMap& values);

/// A value as it is written after `key=`.
QByteArray escapedValue(const QVariant& value);

} // namespace conf
