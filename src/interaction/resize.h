#pragma once

#include "store/photo_record.h" // smallestScale, largestScale

class Photo;
class QNativeGestureEvent;
class QWheelEvent;
class StringState;

// Resizing a photo with the scroll wheel, a pinch or the Size menu. Neither the wheel nor a pinch
// plays a sound or swings the card; the records are written by the next scene-clock refresh
// rather than on every wheel notch.

/// Sets the photo's scale (kept within the two limits) and marks the records for saving, unless
/// the change is too small to matter.
void resizePhoto(StringState& s, Photo& photo, double to);
/// The wheel over a card resizes it; elsewhere it is ignored (and keeps its ordinary meaning).
void wheelResize(StringState& s, QWheelEvent& event);
/// A pinch over a card resizes it. Whether the gesture was taken.
bool pinchResize(StringState& s, QNativeGestureEvent& event);
