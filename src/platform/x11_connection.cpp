/*
 * Borrows Qt's X connection, finds the default screen's root window, looks up the atoms, and then
 * passes native events to registered handlers. Where no usable X screen is found the object stays
 * inert: flushing does nothing, extensions come back null and no event filter is installed. The
 * free functions at the end log X errors and turn property replies into plain vectors.
 */
#include "platform/x11_connection.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>

// clang-format off
// Last, and kept last: Xlib's macros collide with Qt's names.
#include <X11/Xlib.h>
#undef Bool
#undef None
#undef Status
// clang-format on

X11Connection::X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        // Off X11 (Qt's offscreen platform in the tests) that is expected; on xcb it is not.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            qCWarning(lcX11) << "Qt runs on xcb but gives no X connection: no idle time, stacking or shapes";
        else
            qCDebug(lcX11) << "not on X11 (platform" << QGuiApplication::platformName() << ")";
        return;
    }
    _XDisplay* display = x11->display();
    const int screenNumber = display ? XDefaultScreen(display) : 0;
    // The setup data lists screens in order, so the iterator is stepped to the default one;
    // running out means the number names no screen.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x11->connection()));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        qCWarning(lcX11) << "the X server has no screen" << screenNumber
                         << ": no idle time, stacking or shapes";
        return;
    }
    // Set only once a screen is found: the destructor, `extension` and `flush` read a null
    // connection as having no X to work with.
    c_ = x11->connection();
    display_ = display;
    root_ = it.data->root;

    const QByteArray cmSelection = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const char* names[] = {"_NET_WM_STATE",
                           "_NET_WM_STATE_BELOW",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER",
                           "_NET_WM_STATE_STICKY",
                           "_NET_WM_DESKTOP",
                           "_NET_CLIENT_LIST_STACKING",
                           cmSelection.constData()};
    // Must keep the order of `names`, since the two are paired by index; the assertion below
    // compares only their lengths.
    xcb_atom_t* targets[] = {&atoms_.state,
                             &atoms_.below,
                             &atoms_.above,
                             &atoms_.skipTaskbar,
                             &atoms_.skipPager,
                             &atoms_.sticky,
                             &atoms_.desktop,
                             &atoms_.clientListStacking,
                             &atoms_.compositorSelection};
    constexpr std::size_t count = std::size(names);
    static_assert(count == std::size(targets));
    xcb_intern_atom_cookie_t cookies[count];
    // All requests go out before any reply is read, so the lookups share one wait on the server
    // instead of taking one each. The 0 asks the server to create an atom that doesn't exist yet.
    for (std::size_t i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(c_, 0, static_cast<quint16>(std::strlen(names[i])), names[i]);
    QByteArrayList missing;
    for (std::size_t i = 0; i < count; ++i) {
        xcb_generic_error_t* error = nullptr;
        auto reply = take(xcb_intern_atom_reply(c_, cookies[i], &error), error);
        *targets[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        // A failed lookup leaves XCB_ATOM_NONE, which users of the atom must test for, as the
        // compositor watch does.
        if (*targets[i] == XCB_ATOM_NONE) missing += names[i];
    }
    if (!missing.isEmpty())
        qCWarning(lcX11, "the X server named no atom for %s: the window manager is not told of those",
                  missing.join(", ").constData());

    QCoreApplication::instance()->installNativeEventFilter(this);
    qCDebug(lcX11) << "X connection on screen" << screenNumber << "root" << Qt::hex << root_;
}

X11Connection::~X11Connection()
{
    if (!c_) return;
    // The application object may already be gone at this point; then there is no filter to remove,
    // and the connection is not touched.
    if (auto* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
        flush(); // Qt's connection outlives us: the parts' last requests leave now
    }
}

const xcb_query_extension_reply_t* X11Connection::extension(xcb_extension_t* id, const char* name,
                                                            const char* without) const
{
    // The reply belongs to xcb's cache for this connection, so callers must not free it.
    const xcb_query_extension_reply_t* data = c_ ? xcb_get_extension_data(c_, id) : nullptr;
    if (data && data->present) return data;
    if (c_) qCWarning(lcX11, "the X server has no %s extension: %s", name, without);
    return nullptr;
}

void X11Connection::listen(X11EventHandler* handler)
{
    handlers_.push_back(handler);
}

void X11Connection::stopListening(X11EventHandler* handler)
{
    handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
}

void X11Connection::flush() const
{
    if (c_) xcb_flush(c_);
}

bool X11Connection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client through SendEvent; masking it gives both
    // forms one kind, so 0xa1 becomes 33, a ClientMessage.
    const int kind = event->response_type & 0x7f;
    // By index: a handler may start or stop another one's listening on the way.
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
        // The first handler to return true ends the dispatch: later handlers and Qt itself don't
        // see the event.
        if (handlers_[i]->handleEvent(event, kind)) return true;
    }
    return false;
}

// `error` must not be null, as its fields are read unchecked.
void warnFailed(const char* what, const xcb_generic_error_t* error)
{
    qCWarning(lcX11, "%s failed: X error %d (request %d.%d)", what, int(error->error_code),
              int(error->major_code), int(error->minor_code));
}

std::vector<quint32> propertyValues(xcb_connection_t* c, xcb_get_property_cookie_t cookie, const char* warnAs)
{
    xcb_generic_error_t* error = nullptr;
    auto* raw = xcb_get_property_reply(c, cookie, &error);
    auto reply = warnAs ? takeOrWarn(raw, error, warnAs) : take(raw, error);
    // A property that isn't set has format 0, so it yields an empty vector just like a failed
    // request.
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    // The length comes in bytes: 12 bytes are 3 values. They are copied out because `data` points
    // into the reply.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<quint32>(data, data + count);
}
