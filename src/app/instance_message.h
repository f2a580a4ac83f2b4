#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

/// What a second launch tells the running instance over the local socket: come forward
/// (`reopen`), or hang these files (`open`, what "Open With" in a file manager starts).
///
/// The wire form is line-based ASCII: `reopen\n`, or `open\n`, one percent-encoded absolute path
/// per line, and `.\n` to end. The peer is the same user's program, but what arrives is still
/// checked before anything is done with it: a message that is cut short, too long, names a
/// command not known here, or carries a path that is not absolute, holds a NUL byte or is not
/// valid UTF-8 is refused whole.
struct InstanceMessage
{
    enum class Kind { reopen, open };
    Kind kind = Kind::reopen;
    QStringList files; ///< absolute paths, in the order given (only for `open`)

    /// The most files one message may name: far more than the string holds, so that a large
    /// choice still gets the string's own answer, yet a bound on what a message asks of the reader.
    static constexpr int maxFiles = 1000;
    /// The longest path accepted (Linux's PATH_MAX).
    static constexpr int maxPathBytes = 4096;
    /// The most bytes a message may take on the wire, percent-encoding included.
    static constexpr int maxBytes = 1 << 20;

    /// The wire form. Files past `maxFiles`, or past what fits in `maxBytes`, are left out: the
    /// string has room for a dozen, and the first ones are those it takes.
    QByteArray encode() const;

    enum class Parse { complete, incomplete, refused };
    /// Reads a message from the bytes received so far: `incomplete` while its end has not come
    /// (and the bytes are still within `maxBytes`), `refused` for anything malformed.
    static Parse parse(const QByteArray& bytes, InstanceMessage& out);
};
