#pragma once

#include "store/peek_keys.h"

#include <QRect>
#include <QString>
#include <Qt>

#include <optional>

// Small rules of the frame clock, kept free of windows so they can be tested on their own.

/// The modifiers that count for the peek keys and the Alt double tap; others (Caps Lock, Num
/// Lock, keypad) are ignored.
inline constexpr Qt::KeyboardModifiers countedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

/// Whether exactly `set` is held among Shift, Ctrl, Alt and Super.
inline bool exactlyHeld(Qt::KeyboardModifiers held, Qt::KeyboardModifiers set)
{
    return (held & countedModifiers) == set;
}

/// Spots a double tap of Alt alone: two presses less than 0.4 s apart. A third quick press
/// starts over rather than counting as a second double tap.
class AltDoubleTap
{
public:
    /// Feed the modifiers seen at one frame and the uptime; true on the frame that completes a
    /// double tap.
    bool update(Qt::KeyboardModifiers held, double uptime);

private:
    bool down_ = false;
    double lastTap_ = 0;
    bool tapped_ = false;
};

/// The string window's frame: the full width of the screen's available area, along its top,
/// at most 660 tall. Without a screen, a 1440 × 900 one is assumed.
QRect stringFrame(std::optional<QRect> available);
