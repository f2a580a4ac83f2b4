#pragma once

#include "platform/desktop.h"

#include <QElapsedTimer>

/// Answers from Qt alone: a monotonic clock, the system time, the pointer and the modifier keys.
/// The idle time and window stacking that need the X server are left to `X11Desktop`, which
/// refines this class; on its own it reports "no input for 0 s" and "no window under the pointer".
class SystemDesktop : public Desktop
{
public:
    SystemDesktop();

    double uptime() const override;
    QDateTime now() const override;
    qint64 msecsSinceEpoch() const override;
    double secondsSinceInput() const override;
    QPoint pointerPos() const override;
    Qt::KeyboardModifiers modifiers() const override;
    quintptr topmostWindowAt(QPoint screenPoint) const override;

private:
    QElapsedTimer clock_;
};
