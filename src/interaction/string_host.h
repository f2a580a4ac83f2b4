#pragma once

#include "store/photo_record.h"

#include <QPointF>

class LiftController;
class QObject;
class QScreen;
class StringState;

/// What the interaction handlers need from the widget that shows the string: its state to act
/// on, and the few things only a window knows (where a view point is on the screen, which screen
/// it is on, the wall clock the desktop reports). Work a handler starts for later (a timer, a
/// download, a menu's commands) is tied to `context()`, so it ends with the view.
class StringHost
{
public:
    virtual ~StringHost() = default;

    virtual StringState& state() = 0;
    virtual LiftController& lift() = 0;
    /// A view point in global screen coordinates.
    virtual QPointF toScreen(QPointF p) const = 0;
    /// The screen the string is on; none while it has no window.
    virtual QScreen* hostScreen() const = 0;
    /// The seconds-since-2001 "now" that develop progress is measured against.
    virtual ReferenceSeconds wallNow() const = 0;
    virtual QObject* context() = 0;
};
