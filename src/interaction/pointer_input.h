#pragma once

#include <QPointF>

class StringHost;

/// The left button on the string. The handlers only record the gesture; the next fixed
/// simulation steps apply it.
namespace PointerInput {

/// A press at view point `p`; `clicks` is 2 for the second press of a double click.
void press(StringHost& host, QPointF p, int clicks);
/// The pointer moved to `p` with the button down.
void move(StringHost& host, QPointF p);
/// The button was let go at `p`.
void release(StringHost& host, QPointF p);

} // namespace PointerInput
