#pragma once

// The top-level windows in stacking order: which window is topmost at a point, and whether other
// windows cover the string window.
//
// A snapshot is the root window's children in stacking order (`QueryTree`) with their map state
// and outer geometry, matched to the clients of `_NET_CLIENT_LIST_STACKING` through their
// parents, because a window manager reparents each client into a frame. Answers name the client,
// as `QWindow::winId()` does. One snapshot costs two pipelined round trips. It is kept until the
// root says that one of its children was mapped, unmapped, moved, resized or restacked
// (SubstructureNotify), or that the client list changed: nothing is asked while the desktop
// stands still, and a window dragged across it costs one cheap event per step. Those events go to
// no Qt window, so they end here. The pointer query would only answer for the pointer, and
// `_NET_CLIENT_LIST_STACKING` alone misses menus and other unmanaged windows.
//
// Kept apart from the input watch (the stack changes with windows, not with keys and pointer
// steps) and from the window state (this only looks; that one asks the window manager for
// things).

#include "platform/x11_connection.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <optional>
#include <unordered_map>
#include <vector>

class QWindow;

class X11WindowStack : public QObject, public X11EventHandler
{
    Q_OBJECT

public:
    explicit X11WindowStack(X11Connection& x);
    ~X11WindowStack() override;

    /// Whether the snapshot is kept until the root reports a change.
    bool watchesChanges() const { return watching_; }
    /// The client of the topmost viewable top-level window containing `screenPoint` (logical
    /// coordinates), or 0.
    quintptr topmostAt(QPoint screenPoint) const;
    /// Whether the windows above `window` hide its `area` (window coordinates) completely.
    bool isCovered(QWindow* window, const QRect& area) const;
    /// Forgets the last `isCovered` answer: the window's level changed.
    void forgetCovered() { coveredAge_.invalidate(); }
    /// Round trips for snapshots and for where a window lies, so far (for the tests' probe).
    int roundTrips() const { return roundTrips_; }

    bool handleEvent(const xcb_generic_event_t* event, int kind) override;

signals:
    /// A window appeared, went, moved, resized or was restacked.
    void changed();

private:
    /// A viewable top-level window: the root's child (a frame, or an unmanaged window) and the
    /// client inside it, with the outer rectangle in root coordinates (device pixels).
    struct TopLevel
    {
        quint32 top = 0;
        quint32 client = 0;
        QRect rect;
    };
    struct CoveredAnswer
    {
        quint32 window = 0;
        QRect area;
        bool covered = false;
        quint64 stackChanges = 0;
        std::optional<QPoint> origin; ///< the window's top-left pixel on the screen
    };

    const std::vector<TopLevel>& stack() const;
    quint32 frameOf(quint32 client, const std::vector<quint32>& rootChildren) const;
    void noteChange();

    X11Connection& x_;
    bool watching_ = false;          // SubstructureNotify and PropertyChange selected on the root
    bool qtWatchesChildren_ = false; // Qt had SubstructureNotify on the root itself
    quint32 rootMask_ = 0;           // Qt's own event mask on the root, put back at the end
    quint64 changes_ = 0;            // counts the root's reports of a changed stack
    mutable quint64 seen_ = 0;       // the count the snapshot was taken at
    mutable std::vector<TopLevel> stack_;
    mutable QElapsedTimer stackAge_;
    mutable int roundTrips_ = 0;
    mutable std::unordered_map<quint32, quint32> frames_; // client -> root child holding it
    mutable CoveredAnswer covered_;
    mutable QElapsedTimer coveredAge_;
};
