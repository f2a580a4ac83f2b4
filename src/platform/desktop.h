#pragma once

#include <QDateTime>
#include <QPoint>
#include <Qt>

#include <functional>
#include <utility>

/// What the string's clock and pointer tracking need to know about the desktop.
///
/// The program sees only this interface; `X11Desktop` answers it on a real X session and
/// `FakeDesktop` (tests) lets a test set every answer. All positions are global screen
/// coordinates in device-independent pixels, as Qt reports them.
class Desktop
{
public:
    virtual ~Desktop() = default;

    /// Monotonic seconds since some fixed moment (never jumps with the wall clock).
    virtual double uptime() const = 0;
    /// The wall-clock date and time, in the user's time zone.
    virtual QDateTime now() const = 0;
    /// Seconds since the last keyboard or pointer input anywhere on the desktop.
    virtual double secondsSinceInput() const = 0;
    /// Where the pointer is.
    virtual QPoint pointerPos() const = 0;
    /// The modifier keys held right now (Shift, Control, Alt, Meta=Super).
    virtual Qt::KeyboardModifiers modifiers() const = 0;
    /// The native id of the topmost top-level window that contains `screenPoint`, or 0 when none
    /// (the root window or an unknown window).
    virtual quintptr topmostWindowAt(QPoint screenPoint) const = 0;

    /// Whether the desktop tells `onActivity` of input and of changes to the window stack as
    /// they happen. Then a frame clock with nothing to do may sleep until told, instead of
    /// looking several times a second.
    virtual bool reportsActivity() const { return false; }
    /// `handler` runs on the main thread when the user gives any input anywhere on the desktop,
    /// or a window appears, goes or moves. It may run often: keep it cheap.
    void onActivity(std::function<void()> handler) { activity_ = std::move(handler); }

protected:
    void activity() const
    {
        if (activity_)
            activity_();
    }

private:
    std::function<void()> activity_;
};
