#pragma once

// What the string window asks of the window manager and the X server, and keeps asking for.
//
// - Level: EWMH `_NET_WM_STATE_BELOW` puts the string window in the window manager's "below"
//   layer: over the desktop-type window that draws the icons, under every ordinary window. The
//   window keeps Qt's utility type (a desktop-type window would share the icons' layer, a dock
//   would be lifted over ordinary windows) and Qt's `WM_TRANSIENT_FOR`, which names the client
//   leader: without it openbox takes a utility window as a child of every window of the program
//   and lifts it to their level, over the Settings window. In front is `_NET_WM_STATE_ABOVE`,
//   sent straight to the window manager: changing the QWindow's stay-on-top flag instead makes
//   Qt build a new native window at the next show.
// - Every workspace, no task bar: `_NET_WM_DESKTOP` 0xFFFFFFFF and the states `_SKIP_TASKBAR`,
//   `_SKIP_PAGER` and `_STICKY` (openbox keeps no sticky state; the desktop number does it),
//   written as properties before the window manager takes the window, sent as client messages
//   after.
// - Click-through: the SHAPE extension's input shape. Without a compositing manager the
//   transparent pixels of an ARGB window show black, so the bounding shape is cut to the same
//   region, and the shapes follow when a compositor comes or goes.
//
// The window manager forgets a window's states when it is hidden, and Qt may even build a new
// native window on show, so level, states and shape are put back whenever Qt maps the window:
// this object watches the windows it was given for that. Kept apart from the window stack, which
// only looks at windows, because this is the one part that changes them, and it remembers what
// it asked for.

#include "platform/x11_connection.h"

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <array>
#include <unordered_map>
#include <unordered_set>

class QWindow;
class X11CompositorWatch;

class X11WindowState : public QObject
{
    Q_OBJECT

public:
    X11WindowState(X11Connection& x, const X11CompositorWatch& compositor);
    ~X11WindowState() override;

    /// Below ordinary windows, sticky on all workspaces, skipped by task bars and pagers.
    void makeDesktopWindow(QWindow* window);
    void setInFront(QWindow* window, bool front);
    /// `region`: logical pixels, window coordinates.
    void setInputShape(QWindow* window, const QRegion& region);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    /// What we keep per string window, to put back after a re-map or a compositor change.
    struct Managed
    {
        QPointer<QWindow> window;
        bool desktop = false; ///< makeDesktopWindow was called
        bool front = false;
        bool levelSet = false;    ///< setInFront was called
        bool shaped = false;      ///< setInputShape was called
        QRegion shape;            ///< logical pixels, window coordinates
        bool boundingSet = false; ///< we cut the bounding shape (no compositor)
        quint32 shapedWindow = 0; ///< the native window the shape was last set on
    };

    Managed& managed(QWindow* window);
    void watch(QWindow* window);
    void reapply(QWindow* window);
    void applyState(QWindow* window, const Managed& m);
    void applyShape(QWindow* window, Managed& m);
    /// Reshapes the windows whose bounding shape was cut for the other case.
    void compositorCheck();
    /// A client message to the window manager about `window`.
    void tell(quint32 window, xcb_atom_t type, std::array<quint32, 5> data) const;
    void sendState(quint32 window, bool add, xcb_atom_t first, xcb_atom_t second) const;

    X11Connection& x_;
    const X11CompositorWatch& compositor_;
    bool hasShape_ = false;
    QTimer poll_; // looks for a compositor when nothing reports one
    std::unordered_map<QWindow*, Managed> managed_;
    std::unordered_set<QWindow*> watched_;
    std::unordered_set<QWindow*> pending_; // shown or hidden, not exposed since
};
