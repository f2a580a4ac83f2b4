#pragma once

#include "string/photo.h"

#include <QPointF>

#include <optional>

/// The pointer's hold on the string: what a press took (a rope point or nail, or a photo that
/// hasn't become a gesture yet, or a photo being slid), where it went down and how far it has
/// moved since, and where the pointer is. Photos are named by id: a photo taken down while the
/// gesture runs is simply no longer found.
struct Gesture
{
    std::optional<int> grabbed;     ///< rope index held by the pointer
    QPointF grabOffset;             ///< pointer + offset = where the held point goes
    std::optional<PhotoId> pressed; ///< photo under a press that hasn't become a gesture yet
    std::optional<PhotoId> dragged; ///< photo being slid along the string
    double pressTime = 0;           ///< scene time of the press
    QPointF downAt;                 ///< where the press went down
    double moved = 0;               ///< farthest the pointer has been from `downAt`
    QPointF mouse{-999, -999};      ///< the pointer, view points (far away when not tracked)
    QPointF lastMouse{-999, -999};  ///< the pointer at the previous step

    /// Lets go of everything the press took.
    void end()
    {
        pressed.reset();
        dragged.reset();
        grabbed.reset();
    }
};
