#pragma once

#include "platform/system_desktop.h"
#include "platform/window_system.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <memory>
#include <unordered_map>
#include <vector>

struct xcb_connection_t;
struct _XDisplay;
class QWindow;
class X11WindowWatcher;
class X11EventWatcher;

/// The desktop services on an X11 session, spoken to over Qt's own X connection.
///
/// - Idle time: the MIT-SCREEN-SAVER extension (`XScreenSaverQueryInfo`), which counts input from
///   every device, desktop-wide.
/// - Pointer and modifier keys: one `QueryPointer` answers both (position and modifier mask). The
///   quiet string asks several times a second while nobody touches anything, so the answer is
///   kept until input happens: XInput2 raw key, button and motion events, selected on the root
///   for the master devices, say when. Raw events reach us wherever the input goes, also during
///   another program's grab. Motion comes fast, so after the first one we stop listening for
///   motion until the next query, which reads the newest position anyway: at most one wake-up per
///   frame, however fast the mouse reports. A pointer warped by a program makes no raw event:
///   Qt's own input events (enter, leave, motion over our windows) count as input too, and the
///   idle-time query, once a second, brings a fresh pointer along in the same round trip. Frames
///   that come 10 or more times a second (the string held, moving, near the pointer or lit) ask
///   every frame, as without XInput2, where one query serves all the calls of one frame: a raw
///   event can still wait in Qt's queue when such a frame runs, and the Alt double tap and the
///   end of a drag need each frame's true state.
/// - Stacking: the root window's children in stacking order (`QueryTree`) with their map state
///   and outer geometry, matched to the clients of `_NET_CLIENT_LIST_STACKING` through their
///   parents, because a window manager reparents each client into a frame. Answers name the
///   client, as `QWindow::winId()` does. One snapshot costs two pipelined round trips. It is kept
///   until the root says that one of its children was mapped, unmapped, moved, resized or
///   restacked (SubstructureNotify), or that the client list changed: nothing is asked while the
///   desktop stands still, and a window dragged across it costs one cheap event per step. Those
///   events go to no Qt window, so they end here. The pointer query would only answer for the
///   pointer, and `_NET_CLIENT_LIST_STACKING` alone misses menus and other unmanaged windows.
/// - Level: EWMH `_NET_WM_STATE_BELOW` puts the string window in the window manager's "below"
///   layer: over the desktop-type window that draws the icons, under every ordinary window. The
///   window keeps Qt's utility type (a desktop-type window would share the icons' layer, a dock
///   would be lifted over ordinary windows) and Qt's `WM_TRANSIENT_FOR`, which names the client
///   leader: without it openbox takes a utility window as a child of every window of the program
///   and lifts it to their level, over the Settings window. In front is `_NET_WM_STATE_ABOVE`,
///   sent straight to the window manager: changing the QWindow's stay-on-top flag instead makes
///   Qt build a new native window at the next show.
/// - Every workspace, no task bar: `_NET_WM_DESKTOP` 0xFFFFFFFF and the states `_SKIP_TASKBAR`,
///   `_SKIP_PAGER` and `_STICKY` (openbox keeps no sticky state; the desktop number does it),
///   written as properties before the window manager takes the window, sent as client messages
///   after.
/// - Click-through: the SHAPE extension's input shape. Without a compositing manager (nobody owns
///   `_NET_WM_CM_S<screen>`) the transparent pixels of an ARGB window show black, so the bounding
///   shape is cut to the same region. XFixes reports each change of that selection's owner, and
///   the shapes follow when a compositor comes or goes (without XFixes the owner is looked up
///   every few seconds).
///
/// The window manager forgets a window's states when it is hidden, and Qt may even build a new
/// native window on show, so level, states and shape are put back whenever Qt maps the window.
/// Off X11 (Qt's offscreen platform in tests) every call is harmless: no idle time, no window at
/// any point, nothing covered, no compositor, no shapes.
class X11Desktop : public SystemDesktop, public WindowSystem
{
public:
    X11Desktop();
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    /// Whether the program talks to an X server at all.
    bool onX11() const { return conn_ != nullptr; }

    double secondsSinceInput() const override;
    QPoint pointerPos() const override;
    Qt::KeyboardModifiers modifiers() const override;
    quintptr topmostWindowAt(QPoint screenPoint) const override;
    /// With XInput2 raw events and the root's stack reports, every input and every change of the
    /// window stack is heard as it comes.
    bool reportsActivity() const override { return inputEvents() && stackEvents(); }

    void makeDesktopWindow(QWindow* window) override;
    void setInFront(QWindow* window, bool front) override;
    void setInputShape(QWindow* window, const QRegion& region) override;
    bool hasCompositor() const override;
    bool isCovered(QWindow* window, const QRect& area) const override;

    /// Whether pointer and modifier answers wait for input events (XInput2 raw events) rather
    /// than asking the server every frame.
    bool inputEvents() const { return xiOpcode_ != 0; }
    /// Whether the window stack is kept until the root reports a change.
    bool stackEvents() const { return stackEvents_; }
    /// Round trips spent on the pointer and on the window stack so far (for the tests' probe). A
    /// pointer query that rides along with the idle time's costs none.
    int pointerRoundTrips() const { return pointerRoundTrips_; }
    int stackRoundTrips() const { return stackRoundTrips_; }

private:
    friend class X11WindowWatcher;
    friend class X11EventWatcher;

    /// The pointer's position (device pixels, root coordinates) and the modifier mask.
    struct PointerState
    {
        QPoint native;
        QPoint logical;
        Qt::KeyboardModifiers modifiers;
    };

    /// A viewable top-level window: the root's child (a frame, or an unmanaged window) and the
    /// client inside it, with the outer rectangle in root coordinates (device pixels).
    struct TopLevel
    {
        quint32 top = 0;
        quint32 client = 0;
        QRect rect;
    };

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

    const PointerState& pointer() const;
    unsigned int askPointer() const;
    void readPointer(unsigned int sequence) const;
    void selectRawEvents(bool motion) const;
    void setUpInputEvents();
    void setUpStackEvents();
    void setUpCompositorEvents();
    /// An event from Qt's connection; true when it was ours alone and Qt need not see it.
    bool handleEvent(const void* event);
    QPoint fromNative(QPoint native) const;
    const std::vector<TopLevel>& stack() const;
    quint32 frameOf(quint32 client, const std::vector<quint32>& rootChildren) const;
    bool queryCompositor() const;
    void compositorCheck();
    Managed& managed(QWindow* window);
    void applyState(QWindow* window, const Managed& m);
    void applyShape(QWindow* window, Managed& m);
    void reapply(QWindow* window);
    void sendState(quint32 window, bool add, quint32 first, quint32 second) const;
    QPoint toNative(QPoint logical) const;

    xcb_connection_t* conn_ = nullptr;
    _XDisplay* display_ = nullptr;
    quint32 root_ = 0;
    bool hasShape_ = false;
    bool hasScreenSaver_ = false;
    void* idleInfo_ = nullptr; // XScreenSaverInfo, kept to avoid an allocation per query

    struct Atoms
    {
        quint32 state = 0, below = 0, above = 0, skipTaskbar = 0, skipPager = 0, sticky = 0;
        quint32 desktop = 0, clientListStacking = 0, compositorSelection = 0;
    } atoms_;

    std::unordered_map<QWindow*, Managed> managed_;
    std::unique_ptr<X11WindowWatcher> watcher_;
    std::unique_ptr<X11EventWatcher> events_;

    quint8 xiOpcode_ = 0; // the XInput extension's opcode, 0 without raw events
    mutable bool motionSelected_ = false;
    mutable bool inputSince_ = true; // input seen since the last pointer query
    mutable PointerState pointer_;
    mutable QElapsedTimer pointerAge_; // never asked yet while invalid
    mutable QElapsedTimer lastCall_;   // the first call of the current frame
    mutable qint64 frameGap_ = 0;      // ms between the last two frames that asked
    mutable int pointerRoundTrips_ = 0;

    bool stackEvents_ = false;       // SubstructureNotify and PropertyChange selected on the root
    bool qtWatchesChildren_ = false; // Qt had SubstructureNotify on the root itself
    quint32 rootMask_ = 0;           // Qt's own event mask on the root, put back at the end
    quint64 stackChanges_ = 0;       // counts the root's reports of a changed stack
    mutable quint64 stackSeen_ = 0;  // the count the snapshot was taken at
    mutable std::vector<TopLevel> stack_;
    mutable QElapsedTimer stackAge_;
    mutable int stackRoundTrips_ = 0;
    mutable std::unordered_map<quint32, quint32> frames_; // client -> root child holding it

    mutable bool compositor_ = false;
    mutable QElapsedTimer compositorAge_;
    bool compositorEvents_ = false; // XFixes reports the compositor selection's owner
    quint8 xfixesEvent_ = 0;        // the response type of XFixes' SelectionNotify

    struct CoveredAnswer
    {
        quint32 window = 0;
        QRect area;
        bool covered = false;
        quint64 stackChanges = 0;
    };
    mutable CoveredAnswer covered_;
    mutable QElapsedTimer coveredAge_;
};
