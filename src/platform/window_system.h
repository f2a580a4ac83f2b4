#pragma once

#include <QRegion>
#include <QtGlobal>

class QWindow;

/// What the string window needs from the window manager and the X server.
///
/// The string window lives at one of two levels: just above the desktop (below every ordinary
/// window) or in front of all windows. It is on every workspace, never in a task bar or pager,
/// never takes focus, and takes pointer input only where it drew something (its input shape).
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    /// Prepares a shown top-level window as the string window: below ordinary windows, sticky on
    /// all workspaces, skipped by task bars and pagers. Safe to call again after a re-map.
    virtual void makeDesktopWindow(QWindow* window) = 0;
    /// Moves the window in front of all windows (`front`) or back to just above the desktop.
    /// Never recreates the native window.
    virtual void setInFront(QWindow* window, bool front) = 0;
    /// Pointer events reach the window only inside `region` (window coordinates, logical pixels);
    /// everywhere else they go to whatever lies below.
    virtual void setInputShape(QWindow* window, const QRegion& region) = 0;
    /// Whether a compositing manager runs (transparent pixels show what lies beneath).
    virtual bool hasCompositor() const = 0;
    /// Whether other windows cover the window's `area` (window coordinates) completely.
    virtual bool isCovered(QWindow* window, const QRect& area) const = 0;
};
