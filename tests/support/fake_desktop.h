#pragma once

#include "platform/desktop.h"

#include <QMetaMethod>

/// A desktop whose every answer the test sets.
class FakeDesktop : public Desktop
{
public:
    double up = 1000;
    QDateTime wallClock = QDateTime(QDate(2026, 6, 15), QTime(12, 0));
    double idleSeconds = 0;
    QPoint pointer{-5000, -5000};
    Qt::KeyboardModifiers mods;
    quintptr topmost = 0;

    double uptime() const override { return up; }
    QDateTime now() const override { return wallClock; }
    double secondsSinceInput() const override { return idleSeconds; }
    QPoint pointerPos() const override { return pointer; }
    Qt::KeyboardModifiers modifiers() const override { return mods; }
    quintptr topmostWindowAt(QPoint) const override { return topmost; }

    /// Whether this desktop says when input and window changes happen (off: the clock polls).
    bool reports = false;
    bool reportsActivity() const override { return reports; }
    /// Input, or a window change, as the desktop would report it.
    void act() { emit activity(); }
    /// Whether anybody listens for `activity`.
    bool heard() const { return isSignalConnected(QMetaMethod::fromSignal(&Desktop::activity)); }
};
