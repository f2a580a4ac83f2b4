#pragma once

#include "platform/system_desktop.h"
#include "platform/window_system.h"

#include <memory>

class QWindow;
class X11Connection;
class X11InputWatch;
class X11WindowStack;
class X11CompositorWatch;
class X11WindowState;

/// The desktop services on an X11 session, spoken to over Qt's own X connection.
///
/// A facade: it answers `Desktop` and `WindowSystem` by asking the part that holds each answer,
/// and relays their reports as `activity`. The parts, one job each:
/// - `X11Connection`: Qt's connection, the root window, the atoms; hands events to the others.
/// - `X11InputWatch`: input anywhere (XInput2 raw events), pointer and modifiers (one
///   `QueryPointer`, kept until input), seconds since input (MIT-SCREEN-SAVER).
/// - `X11WindowStack`: the top-level windows in stacking order, kept until the root reports a
///   change; the topmost window at a point; whether the string window is covered.
/// - `X11CompositorWatch`: whether a compositing manager runs (the `_NET_WM_CM_S<n>` owner,
///   followed through XFixes).
/// - `X11WindowState`: the string window's level, workspaces, task bar entry and shapes, put back
///   after every map and when a compositor comes or goes.
///
/// Off X11 (Qt's offscreen platform in tests) there are no parts and every call is harmless: no
/// idle time, no window at any point, nothing covered, no compositor, no shapes.
class X11Desktop : public SystemDesktop, public WindowSystem
{
public:
    X11Desktop();
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    /// Whether the program talks to an X server at all.
    bool onX11() const { return input_ != nullptr; }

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
    bool inputEvents() const;
    /// Whether the window stack is kept until the root reports a change.
    bool stackEvents() const;
    /// Round trips spent on the pointer and on the window stack so far (for the tests' probe). A
    /// pointer query that rides along with the idle time's costs none.
    int pointerRoundTrips() const;
    int stackRoundTrips() const;

private:
    // Declared in the order they are built; each may lean on those before it, and they end in
    // reverse, the connection last.
    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11InputWatch> input_;
    std::unique_ptr<X11WindowStack> stack_;
    std::unique_ptr<X11CompositorWatch> compositor_;
    std::unique_ptr<X11WindowState> state_;
};
