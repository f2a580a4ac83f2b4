#pragma once

// Whether a compositing manager runs: whether anybody owns the `_NET_WM_CM_S<screen>` selection.
//
// Without one, the transparent pixels of an ARGB window show black, and the window state cuts the
// string window's bounding shape to what it drew. XFixes reports each change of the selection's
// owner; without XFixes the owner is looked up again when the last answer is a few seconds old.
// Kept apart from the window state, which acts on the answer, because it is a watch of its own:
// its own extension, its own event, its own fallback.

#include "platform/x11_connection.h"

#include <QElapsedTimer>
#include <QObject>

class X11CompositorWatch : public QObject, public X11EventHandler
{
    Q_OBJECT

public:
    /// How old an answer may be when nothing reports changes: a compositor may start or stop at
    /// any time.
    static constexpr int lifeMs = 2500;

    explicit X11CompositorWatch(X11Connection& x);
    ~X11CompositorWatch() override;

    bool running() const;
    /// Whether XFixes reports each change (then `changed` comes); otherwise ask again.
    bool reportsChanges() const { return reporting_; }

    bool handleEvent(const xcb_generic_event_t* event, int kind) override;

signals:
    /// XFixes reported that a compositor came or went.
    void changed();

private:
    bool query() const;

    X11Connection& x_;
    bool reporting_ = false; // XFixes reports the selection's owner
    quint8 notifyEvent_ = 0; // the response type of XFixes' SelectionNotify
    mutable bool running_ = false;
    mutable QElapsedTimer age_;
};
