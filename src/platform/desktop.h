#pragma once

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <Qt>

/// What the string's clock and pointer tracking need to know about the desktop.
///
/// The program sees only this interface; `X11Desktop` answers it on a real X session and
/// `FakeDesktop` (tests) lets a test set every answer. All positions are global screen
/// coordinates in device-independent pixels, as Qt reports them.
class Desktop : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Monotonic seconds since some fixed moment (never jumps with the wall clock).
    virtual double uptime() const = 0;
    /// The wall-clock date and time, in the user's time zone.
    virtual QDateTime now() const = 0;
    /// The wall clock as milliseconds since 1970-01-01 UTC: what `now()` says, without working
    /// out the time zone (which frames that only compare instants need not pay for).
    virtual qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    /// Seconds since the last keyboard or pointer input anywhere on the desktop.
    virtual double secondsSinceInput() const = 0;
    /// Where the pointer is.
    virtual QPoint pointerPos() const = 0;
    /// The modifier keys held right now (Shift, Control, Alt, Meta=Super).
    virtual Qt::KeyboardModifiers modifiers() const = 0;
    /// The native id of the topmost top-level window that contains `screenPoint`, or 0 when none
    /// (the root window or an unknown window).
    virtual quintptr topmostWindowAt(QPoint screenPoint) const = 0;

    /// Whether the desktop emits `activity` for input and for changes to the window stack as
    /// they happen. Then a frame clock with nothing to do may sleep until told, instead of
    /// looking several times a second.
    virtual bool reportsActivity() const { return false; }

signals:
    /// The user gave input anywhere on the desktop, or a window appeared, went or moved. Emitted
    /// on the main thread, and possibly often: keep what it starts cheap.
    void activity();
};
