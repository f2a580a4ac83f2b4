#pragma once

// Between Qt's logical screen coordinates and the X server's device pixels.
//
// Qt keeps each screen's origin in device pixels and scales only what lies within the screen, so
// a point converts through the screen it is on. Both the input watch (where the pointer is) and
// the window stack (what lies under a point) need it; neither owns it.

#include <QPoint>

namespace NativePixels {

/// A logical point (as `QCursor::pos()` gives it) in root-window device pixels.
QPoint toNative(QPoint logical);
/// The inverse: a root-window position in logical coordinates.
QPoint fromNative(QPoint native);

} // namespace NativePixels
