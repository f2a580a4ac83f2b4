#pragma once

// Qt's connection to the X server, as the desktop services use it.
//
// Every part of the X11 desktop (input watch, window stack, compositor watch, window state) asks
// through this one object instead of looking the connection up itself: it is borrowed from Qt,
// found once, checked once (one warning when it is missing), and the atoms and extensions the
// parts speak in are named in one place. It also sees each event of Qt's connection before Qt
// does and hands it to the parts, so that no part installs a filter of its own.

#include <QAbstractNativeEventFilter>
#include <QtGlobal>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

struct _XDisplay;

/// A part that wants the events of Qt's connection.
class X11EventHandler
{
public:
    virtual ~X11EventHandler() = default;
    /// `kind` is the event's response type without the bit that marks a sent event. True when
    /// the event was the part's alone and Qt need not see it.
    virtual bool handleEvent(const xcb_generic_event_t* event, int kind) = 0;
};

/// Qt's X connection, the root window of our screen and the atoms the services use.
///
/// The connection belongs to Qt and is never opened or closed here. While this object lives, its
/// native event filter is installed; when it ends, the filter goes and what the parts asked on
/// their way out (they end before it, putting the root back as Qt set it up) is flushed.
class X11Connection : public QAbstractNativeEventFilter
{
public:
    struct Atoms
    {
        xcb_atom_t state = XCB_ATOM_NONE, below = XCB_ATOM_NONE, above = XCB_ATOM_NONE;
        xcb_atom_t skipTaskbar = XCB_ATOM_NONE, skipPager = XCB_ATOM_NONE, sticky = XCB_ATOM_NONE;
        xcb_atom_t desktop = XCB_ATOM_NONE, clientListStacking = XCB_ATOM_NONE;
        xcb_atom_t compositorSelection = XCB_ATOM_NONE; ///< _NET_WM_CM_S<screen>
    };

    X11Connection();
    ~X11Connection() override;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    /// Whether Qt talks to an X server; off X11 nothing else here has a value.
    bool isValid() const { return c_ != nullptr; }
    xcb_connection_t* xcb() const { return c_; }
    /// Qt's Xlib display on the same connection; null in a Qt built without Xlib.
    _XDisplay* display() const { return display_; }
    xcb_window_t root() const { return root_; }
    const Atoms& atoms() const { return atoms_; }

    /// The extension's data when the server has it. Otherwise null, and one warning that names
    /// it and says what the program does `without` it.
    const xcb_query_extension_reply_t* extension(xcb_extension_t* id, const char* name,
                                                 const char* without) const;

    /// `handler` sees the events from now on, until `stopListening`.
    void listen(X11EventHandler* handler);
    void stopListening(X11EventHandler* handler);
    void flush() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    xcb_connection_t* c_ = nullptr;
    _XDisplay* display_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    Atoms atoms_;
    std::vector<X11EventHandler*> handlers_;
};

template <typename T> struct XcbFree
{
    void operator()(T* p) const { std::free(p); }
};
/// A reply from xcb, which the caller frees.
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree<T>>;

/// Takes a reply and drops the error, if any: windows come and go between two requests, and a
/// vanished window simply has no answer.
template <typename T> XcbReply<T> take(T* reply, xcb_generic_error_t* error)
{
    std::free(error);
    return XcbReply<T>(reply);
}

/// Takes a reply whose failure is worth a warning: one line naming `what` was asked, and the
/// error the server gave.
void warnFailed(const char* what, const xcb_generic_error_t* error);
template <typename T> XcbReply<T> takeOrWarn(T* reply, xcb_generic_error_t* error, const char* what)
{
    if (error) warnFailed(what, error);
    return take(reply, error);
}

/// A 32-bit property's values; none when it is missing, has another format, or the window went.
std::vector<quint32> propertyValues(xcb_connection_t* c, xcb_get_property_cookie_t cookie,
                                    const char* warnAs = nullptr);
