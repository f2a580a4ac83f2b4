#include "platform/x11_window_state.h"

#include "platform/logging.h"
#include "platform/x11_compositor_watch.h"

#include <QEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <xcb/shape.h>

namespace {

constexpr quint32 allDesktops = 0xFFFFFFFF;

qint16 toInt16(double v)
{
    return static_cast<qint16>(std::clamp(v, -32768.0, 32767.0));
}

quint16 toUInt16(double v)
{
    return static_cast<quint16>(std::clamp(v, 0.0, 65535.0));
}

} // namespace

X11WindowState::X11WindowState(X11Connection& x, const X11CompositorWatch& compositor)
    : x_(x), compositor_(compositor)
{
    hasShape_ =
        x_.extension(&xcb_shape_id, "SHAPE", "the string window takes pointer input everywhere") != nullptr;
    // Reshape once the event that told of the change has been handled.
    connect(&compositor_, &X11CompositorWatch::changed, this, &X11WindowState::compositorCheck,
            Qt::QueuedConnection);
    poll_.setInterval(X11CompositorWatch::lifeMs);
    connect(&poll_, &QTimer::timeout, this, &X11WindowState::compositorCheck);
    if (!compositor_.reportsChanges()) poll_.start();
}

X11WindowState::~X11WindowState()
{
    for (QWindow* w : watched_)
        w->removeEventFilter(this);
}

X11WindowState::Managed& X11WindowState::managed(QWindow* window)
{
    Managed& m = managed_[window];
    if (m.window != window) {
        m = Managed();
        m.window = window;
    }
    return m;
}

void X11WindowState::watch(QWindow* window)
{
    if (watched_.count(window)) return;
    watched_.insert(window);
    if (!window->isExposed()) pending_.insert(window);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, window] {
        watched_.erase(window);
        pending_.erase(window);
        managed_.erase(window);
    });
}

bool X11WindowState::eventFilter(QObject* object, QEvent* event)
{
    auto* window = static_cast<QWindow*>(object);
    switch (event->type()) {
    case QEvent::Show:
        // Qt maps right after this event: properties written now are read by the window manager
        // when it takes the window.
        pending_.insert(window);
        reapply(window);
        break;
    case QEvent::Hide:
        pending_.insert(window);
        break;
    case QEvent::Expose:
        // The first expose after a map: the window manager manages the window now (and Qt may
        // have made a new native window on the way), so state it again.
        if (window->isExposed() && pending_.erase(window)) reapply(window);
        break;
    default:
        break;
    }
    return false;
}

void X11WindowState::compositorCheck()
{
    const bool compositor = compositor_.running();
    for (auto& [window, m] : managed_) {
        // A shape cut for the other case is cut again.
        if (m.window && m.shaped && m.boundingSet == compositor) applyShape(window, m);
    }
}

void X11WindowState::tell(quint32 window, xcb_atom_t type, std::array<quint32, 5> data) const
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(x_.xcb(), 0, x_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

void X11WindowState::sendState(quint32 window, bool add, xcb_atom_t first, xcb_atom_t second) const
{
    constexpr quint32 fromApplication = 1;
    tell(window, x_.atoms().state, {add ? 1u : 0u, first, second, fromApplication, 0});
}

void X11WindowState::applyState(QWindow* window, const Managed& m)
{
    xcb_connection_t* c = x_.xcb();
    const X11Connection::Atoms& atoms = x_.atoms();
    const auto id = static_cast<quint32>(window->winId());
    const auto attributesCookie = xcb_get_window_attributes(c, id);
    const auto stateCookie = xcb_get_property(c, 0, id, atoms.state, XCB_ATOM_ATOM, 0, 1024);
    xcb_generic_error_t* error = nullptr;
    auto attributes =
        takeOrWarn(xcb_get_window_attributes_reply(c, attributesCookie, &error), error,
                   "reading the string window's map state (its level and workspaces stay as they are)");
    std::vector<quint32> states = propertyValues(c, stateCookie);
    if (!attributes) return;

    const xcb_atom_t level = m.front ? atoms.above : atoms.below;
    const xcb_atom_t otherLevel = m.front ? atoms.below : atoms.above;
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
        // Not managed yet: the window manager reads these when it takes the window.
        states.erase(std::remove(states.begin(), states.end(), otherLevel), states.end());
        std::vector<quint32> wanted{level};
        if (m.desktop) wanted.insert(wanted.end(), {atoms.skipTaskbar, atoms.skipPager, atoms.sticky});
        for (quint32 atom : wanted) {
            if (std::find(states.begin(), states.end(), atom) == states.end()) states.push_back(atom);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms.state, XCB_ATOM_ATOM, 32,
                            static_cast<quint32>(states.size()), states.data());
        if (m.desktop)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms.desktop, XCB_ATOM_CARDINAL, 32, 1,
                                &allDesktops);
    }
    // Managed (or about to be, with the properties read already): ask the window manager. One
    // message per level, since a message adds or removes both of its atoms.
    sendState(id, false, otherLevel, 0);
    sendState(id, true, level, 0);
    if (m.desktop) {
        sendState(id, true, atoms.skipTaskbar, atoms.skipPager);
        sendState(id, true, atoms.sticky, 0);
        tell(id, atoms.desktop, {allDesktops, 1, 0, 0, 0});
    }
    qCDebug(lcX11, "window 0x%x: %s%s", id, m.front ? "in front" : "below",
            m.desktop ? ", on every workspace" : "");
}

void X11WindowState::applyShape(QWindow* window, Managed& m)
{
    if (!hasShape_ || !window->handle()) return;
    xcb_connection_t* c = x_.xcb();
    const auto id = static_cast<quint32>(window->winId());
    if (m.shapedWindow != id) {
        m.boundingSet = false; // a new native window starts unshaped
        m.shapedWindow = id;
    }
    const qreal dpr = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(static_cast<std::size_t>(m.shape.rectCount()));
    for (const QRect& r : m.shape) {
        const double x0 = std::floor(r.x() * dpr);
        const double y0 = std::floor(r.y() * dpr);
        const double x1 = std::ceil((r.x() + r.width()) * dpr);
        const double y1 = std::ceil((r.y() + r.height()) * dpr);
        rects.push_back({toInt16(x0), toInt16(y0), toUInt16(x1 - x0), toUInt16(y1 - y0)});
    }
    const auto n = static_cast<quint32>(rects.size());
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, n,
                         rects.data());
    if (!compositor_.running()) {
        // Nobody blends the transparent pixels over what lies beneath: show only what we drew.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             n, rects.data());
        m.boundingSet = true;
    } else if (m.boundingSet) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_PIXMAP_NONE);
        m.boundingSet = false;
    }
    x_.flush();
}

void X11WindowState::reapply(QWindow* window)
{
    auto found = managed_.find(window);
    if (found == managed_.end() || !found->second.window || !window->handle()) return;
    Managed& m = found->second;
    if (m.desktop || m.levelSet) applyState(window, m);
    if (m.shaped) applyShape(window, m);
    x_.flush();
}

void X11WindowState::makeDesktopWindow(QWindow* window)
{
    managed(window).desktop = true;
    window->winId(); // make sure the native window exists
    watch(window);
    reapply(window);
}

void X11WindowState::setInFront(QWindow* window, bool front)
{
    Managed& m = managed(window);
    m.front = front;
    m.levelSet = true;
    // Straight to the window manager. Changing the QWindow's stay-on-top/bottom flags instead
    // would make Qt build a new native window at the next show (losing the input shape, and
    // leaving QWidget::winId() behind); the state is put back after every map.
    watch(window);
    reapply(window);
}

void X11WindowState::setInputShape(QWindow* window, const QRegion& region)
{
    Managed& m = managed(window);
    m.shaped = true;
    m.shape = region;
    watch(window);
    applyShape(window, m);
}
