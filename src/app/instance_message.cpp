/*
 * Turns a second launch's request into bytes and back. Encoding stops at the file count and total
 * size that parsing enforces. Parsing keeps no state between calls: it takes the whole buffer from
 * its first byte each time, and sets the output only when the message is complete.
 */
#include "app/instance_message.h"

#include <QStringDecoder>

namespace {

constexpr QByteArrayView reopenLine = "reopen";
constexpr QByteArrayView openLine = "open";
// Cannot be mistaken for a path, since an accepted one starts with a slash.
constexpr QByteArrayView endLine = ".";

/// A path from its percent-encoded line, or nothing when it is not one this program accepts.
std::optional<QString> decodePath(const QByteArray& line)
{
    // Percent-encoding leaves only printable ASCII on the wire.
    for (char c : line)
        if (c < 0x21 || c > 0x7e) return std::nullopt;
    // The checks below need the decoded bytes: "%00" passes the loop above but becomes a NUL here.
    const QByteArray raw = QByteArray::fromPercentEncoding(line);
    if (raw.isEmpty() || raw.size() > InstanceMessage::maxPathBytes || raw.contains('\0') ||
        !raw.startsWith('/'))
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a later
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString path = utf8(raw);
    if (utf8.hasError()) return std::nullopt;
    return path;
}

} // namespace

QByteArray InstanceMessage::encode() const
{
    if (kind == Kind::reopen) return reopenLine.toByteArray() + '\n';
    QByteArray out = openLine.toByteArray() + '\n';
    const QByteArray end = endLine.toByteArray() + '\n';
    for (qsizetype i = 0; i < files.size() && i < maxFiles; ++i) {
        const QByteArray line = files[i].toUtf8().toPercentEncoding("/") + '\n';
        // Room for the end line is kept back, so a shortened list is still properly ended.
        if (out.size() + line.size() + end.size() > maxBytes) break;
        out += line;
    }
    return out + end;
}

InstanceMessage::Parse InstanceMessage::parse(const QByteArray& bytes, InstanceMessage& out)
{
    if (bytes.size() > maxBytes) return Parse::refused;
    const qsizetype firstEnd = bytes.indexOf('\n');
    if (firstEnd < 0) {
        // Not even the command yet: fine while it could still become one.
        const QByteArrayView head(bytes);
        // "re" waits for more and "rex" is refused; an empty buffer begins both commands, so it
        // waits too.
        return reopenLine.startsWith(head) || openLine.startsWith(head) ? Parse::incomplete : Parse::refused;
    }
    const QByteArrayView command = QByteArrayView(bytes).first(firstEnd);
    if (command == reopenLine) {
        if (bytes.size() != firstEnd + 1) return Parse::refused;
        out = InstanceMessage{Kind::reopen, {}};
        return Parse::complete;
    }
    if (command != openLine) return Parse::refused;
    QStringList files;
    qsizetype at = firstEnd + 1;
    while (true) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0) return Parse::incomplete;
        const QByteArray line = bytes.mid(at, end - at);
        at = end + 1;
        if (line == endLine) {
            if (at != bytes.size()) return Parse::refused; // nothing may follow the end
            out = InstanceMessage{Kind::open, files};
            return Parse::complete;
        }
        // Tested after the end line, so exactly `maxFiles` paths still pass.
        if (files.size() >= maxFiles) return Parse::refused;
        const std::optional<QString> path = decodePath(line);
        if (!path) return Parse::refused;
        files.append(*path);
    }
}
