#include "platform/x11_desktop.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

// clang-format off
// Last, and kept last: Xlib's macros collide with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#undef Expose
#undef None
#undef Bool
#undef Status
#undef Unsorted
// clang-format on

namespace {

// Without the root's change reports (never seen on a real server, but cheap to allow for):
constexpr int stackLifeMs = 10;        // one snapshot serves all the calls of one frame
constexpr int coveredLifeMs = 250;     // the idle path asks several times a second
constexpr int pointerLifeMs = 5;       // one pointer query serves all the calls of one frame
constexpr int busyFrameMs = 150;       // frames closer than this ask the server every frame
constexpr int compositorLifeMs = 2500; // without XFixes: a compositor may start or stop at any time
constexpr quint32 allDesktops = 0xFFFFFFFF;

template <typename T> struct FreeDeleter
{
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

/// Takes a reply and drops the error, if any: windows come and go between two requests, and a
/// vanished window simply has no answer.
template <typename T> Reply<T> take(T* reply, xcb_generic_error_t* error)
{
    std::free(error);
    return Reply<T>(reply);
}

xcb_atom_t internAtom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    auto reply = take(xcb_intern_atom_reply(c, cookie, &error), error);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<quint32> propertyValues(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    auto reply = take(xcb_get_property_reply(c, cookie, &error), error);
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<quint32>(data, data + count);
}

qint16 toInt16(double v)
{
    return static_cast<qint16>(std::clamp(v, -32768.0, 32767.0));
}

quint16 toUInt16(double v)
{
    return static_cast<quint16>(std::clamp(v, 0.0, 65535.0));
}

/// XInput2 event masks are bit arrays, least significant byte first on the wire.
struct RawEventMask
{
    xcb_input_event_mask_t header;
    alignas(4) quint8 bits[4] = {};

    void set(int event) { bits[event / 8] = static_cast<quint8>(bits[event / 8] | (1u << (event % 8))); }
};

RawEventMask rawEventMask(bool motion)
{
    RawEventMask mask;
    mask.header = {XCB_INPUT_DEVICE_ALL_MASTER, 1};
    for (int event : {XCB_INPUT_RAW_KEY_PRESS, XCB_INPUT_RAW_KEY_RELEASE, XCB_INPUT_RAW_BUTTON_PRESS,
                      XCB_INPUT_RAW_BUTTON_RELEASE})
        mask.set(event);
    if (motion) mask.set(XCB_INPUT_RAW_MOTION);
    return mask;
}

Qt::KeyboardModifiers modifiersOf(quint16 mask)
{
    // The usual X keymaps put Alt on Mod1 and the Super keys on Mod4 (Qt's Meta).
    Qt::KeyboardModifiers mods;
    if (mask & XCB_MOD_MASK_SHIFT) mods |= Qt::ShiftModifier;
    if (mask & XCB_MOD_MASK_CONTROL) mods |= Qt::ControlModifier;
    if (mask & XCB_MOD_MASK_1) mods |= Qt::AltModifier;
    if (mask & XCB_MOD_MASK_4) mods |= Qt::MetaModifier;
    return mods;
}

} // namespace

/// Sees the events of Qt's connection before Qt does: raw input, and the root's reports about its
/// children.
class X11EventWatcher : public QAbstractNativeEventFilter
{
public:
    explicit X11EventWatcher(X11Desktop& desktop) : desktop_(desktop)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11EventWatcher() override
    {
        if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }
    X11EventWatcher(const X11EventWatcher&) = delete;
    X11EventWatcher& operator=(const X11EventWatcher&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        return eventType == "xcb_generic_event_t" && desktop_.handleEvent(message);
    }

private:
    X11Desktop& desktop_;
};

/// Puts the string window's state back when Qt maps it again, forgets windows that go away, and
/// follows the compositor: told by XFixes when it comes or goes, or else looking every few seconds.
class X11WindowWatcher : public QObject
{
public:
    explicit X11WindowWatcher(X11Desktop& desktop) : desktop_(desktop)
    {
        timer_.setInterval(compositorLifeMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { desktop_.compositorCheck(); });
    }

    void pollCompositor() { timer_.start(); }

    /// Reshapes after a compositor change, once the event that told it has been handled.
    void compositorChanged()
    {
        QMetaObject::invokeMethod(
            this, [this] { desktop_.compositorCheck(); }, Qt::QueuedConnection);
    }

    void watch(QWindow* window)
    {
        if (watched_.count(window)) return;
        watched_.insert(window);
        if (!window->isExposed()) pending_.insert(window);
        window->installEventFilter(this);
        QObject::connect(window, &QObject::destroyed, this, [this, window] {
            watched_.erase(window);
            pending_.erase(window);
            desktop_.managed_.erase(window);
        });
    }

    void forgetAll()
    {
        for (QWindow* w : watched_)
            w->removeEventFilter(this);
        watched_.clear();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* window = static_cast<QWindow*>(object);
        switch (event->type()) {
        case QEvent::Show:
            // Qt maps right after this event: properties written now are read by the window
            // manager when it takes the window.
            pending_.insert(window);
            desktop_.reapply(window);
            break;
        case QEvent::Hide:
            pending_.insert(window);
            break;
        case QEvent::Expose:
            // The first expose after a map: the window manager manages the window now (and Qt
            // may have made a new native window on the way), so state it again.
            if (window->isExposed() && pending_.erase(window)) desktop_.reapply(window);
            break;
        default:
            break;
        }
        return false;
    }

private:
    X11Desktop& desktop_;
    QTimer timer_;
    std::unordered_set<QWindow*> watched_;
    std::unordered_set<QWindow*> pending_;
};

X11Desktop::X11Desktop()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    conn_ = x11->connection();
    display_ = x11->display();

    const int screenNumber = display_ ? XDefaultScreen(display_) : 0;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        conn_ = nullptr;
        return;
    }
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
    quint32* targets[] = {&atoms_.state,
                          &atoms_.below,
                          &atoms_.above,
                          &atoms_.skipTaskbar,
                          &atoms_.skipPager,
                          &atoms_.sticky,
                          &atoms_.desktop,
                          &atoms_.clientListStacking,
                          &atoms_.compositorSelection};
    constexpr std::size_t count = std::size(names);
    xcb_intern_atom_cookie_t cookies[count];
    for (std::size_t i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(conn_, 0, static_cast<quint16>(std::strlen(names[i])), names[i]);
    for (std::size_t i = 0; i < count; ++i)
        *targets[i] = internAtom(conn_, cookies[i]);

    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(conn_, &xcb_shape_id);
    hasShape_ = shape && shape->present;

    if (display_) { // a Qt built without Xlib gives none: then there is no idle time
        int eventBase = 0;
        int errorBase = 0;
        hasScreenSaver_ = XScreenSaverQueryExtension(display_, &eventBase, &errorBase) != 0;
        if (hasScreenSaver_) idleInfo_ = XScreenSaverAllocInfo();
        hasScreenSaver_ = idleInfo_ != nullptr;
    }

    watcher_ = std::make_unique<X11WindowWatcher>(*this);
    events_ = std::make_unique<X11EventWatcher>(*this);
    setUpInputEvents();
    setUpStackEvents();
    setUpCompositorEvents(); // before the first look, so that no change falls in between
    compositor_ = queryCompositor();
    compositorAge_.start();
    if (!compositorEvents_) watcher_->pollCompositor();
    xcb_flush(conn_);
}

X11Desktop::~X11Desktop()
{
    if (watcher_) watcher_->forgetAll();
    events_.reset();
    if (conn_ && qGuiApp) {
        // Qt's connection outlives us: leave the root as Qt set it up.
        if (xiOpcode_) {
            RawEventMask none;
            none.header = {XCB_INPUT_DEVICE_ALL_MASTER, 1};
            xcb_input_xi_select_events(conn_, root_, 1, &none.header);
        }
        if (stackEvents_) xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &rootMask_);
        if (compositorEvents_) xcb_xfixes_select_selection_input(conn_, root_, atoms_.compositorSelection, 0);
        xcb_flush(conn_);
    }
    if (idleInfo_) XFree(idleInfo_);
}

void X11Desktop::setUpInputEvents()
{
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(conn_, &xcb_input_id);
    if (!xi || !xi->present) return;
    // Raw events reach a client during other clients' grabs from XInput 2.1 on. Qt has announced
    // 2.2 on this connection already; the server keeps the highest version a client named, and
    // naming a lower one than before after 2.2 is no error, so this changes nothing for Qt.
    xcb_generic_error_t* error = nullptr;
    auto version =
        take(xcb_input_xi_query_version_reply(conn_, xcb_input_xi_query_version(conn_, 2, 2), &error), error);
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
        return;
    // Selected for the master devices: Qt's own selection on the root (device changes, for all
    // devices) is a separate entry that this leaves alone.
    const RawEventMask mask = rawEventMask(true);
    auto* failed =
        xcb_request_check(conn_, xcb_input_xi_select_events_checked(conn_, root_, 1, &mask.header));
    if (failed) {
        std::free(failed);
        return;
    }
    xiOpcode_ = xi->major_opcode;
    motionSelected_ = true;
}

void X11Desktop::selectRawEvents(bool motion) const
{
    const RawEventMask mask = rawEventMask(motion);
    xcb_input_xi_select_events(conn_, root_, 1, &mask.header);
    motionSelected_ = motion;
}

void X11Desktop::setUpStackEvents()
{
    // The event mask is per client and replaces the one before: add to what Qt selected.
    xcb_generic_error_t* error = nullptr;
    auto attributes =
        take(xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, root_), &error), error);
    if (!attributes) return;
    rootMask_ = attributes->your_event_mask;
    qtWatchesChildren_ = (rootMask_ & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) != 0;
    const quint32 mask = rootMask_ | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    auto* failed = xcb_request_check(
        conn_, xcb_change_window_attributes_checked(conn_, root_, XCB_CW_EVENT_MASK, &mask));
    stackEvents_ = failed == nullptr;
    std::free(failed);
}

void X11Desktop::setUpCompositorEvents()
{
    if (atoms_.compositorSelection == XCB_ATOM_NONE) return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(conn_, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return;
    // No QueryVersion here: Qt has named its XFixes version on this connection, and naming a lower
    // one would take requests away from Qt. Without Qt's, the server refuses this one; then we look.
    const quint32 mask = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                         XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                         XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
    auto* failed = xcb_request_check(
        conn_, xcb_xfixes_select_selection_input_checked(conn_, root_, atoms_.compositorSelection, mask));
    if (failed) {
        std::free(failed);
        return;
    }
    compositorEvents_ = true;
    xfixesEvent_ = static_cast<quint8>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
}

bool X11Desktop::handleEvent(const void* message)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int kind = event->response_type & 0x7f;
    if (compositorEvents_ && kind == xfixesEvent_) {
        const auto* e = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
        if (e->window != root_ || e->selection != atoms_.compositorSelection) return false;
        const bool compositor = e->owner != XCB_WINDOW_NONE;
        if (compositor != compositor_) {
            compositor_ = compositor;
            watcher_->compositorChanged();
            activity();
        }
        return true; // Qt follows the compositor through its own selection, on its own window
    }
    if (kind == XCB_GE_GENERIC) {
        const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
        if (!xiOpcode_ || generic->extension != xiOpcode_) return false;
        switch (generic->event_type) {
        case XCB_INPUT_RAW_MOTION:
            inputSince_ = true;
            activity();
            // Enough to know that the pointer moved; the next query reads where it went.
            if (motionSelected_) {
                selectRawEvents(false);
                xcb_flush(conn_);
            }
            return true;
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE:
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE:
            inputSince_ = true;
            activity();
            return true; // Qt selects no raw events and has no use for them
        case XCB_INPUT_KEY_PRESS:
        case XCB_INPUT_KEY_RELEASE:
        case XCB_INPUT_BUTTON_PRESS:
        case XCB_INPUT_BUTTON_RELEASE:
        case XCB_INPUT_MOTION:
        case XCB_INPUT_ENTER:
        case XCB_INPUT_LEAVE:
        case XCB_INPUT_TOUCH_BEGIN:
        case XCB_INPUT_TOUCH_UPDATE:
        case XCB_INPUT_TOUCH_END:
            // Input for one of Qt's windows. A warped pointer makes these but no raw event.
            inputSince_ = true;
            activity();
            return false;
        default:
            return false;
        }
    }
    switch (kind) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        inputSince_ = true; // the same, where Qt takes core events
        activity();
        return false;
    default:
        break;
    }
    if (!stackEvents_) return false;

    // The reports about the root's children name the root as the event window; Qt did not ask for
    // them and would take a ConfigureNotify on the root for a change of the screen's size.
    quint32 about = 0;
    quint32 window = 0;
    switch (kind) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = static_cast<const xcb_property_notify_event_t*>(message);
        if (e->window == root_ && e->atom == atoms_.clientListStacking) {
            ++stackChanges_;
            activity();
        }
        return false; // Qt watches the root's properties too
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* e = static_cast<const xcb_configure_notify_event_t*>(message);
        about = e->event;
        window = e->window;
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto* e = static_cast<const xcb_map_notify_event_t*>(message);
        about = e->event;
        window = e->window;
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto* e = static_cast<const xcb_unmap_notify_event_t*>(message);
        about = e->event;
        window = e->window;
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* e = static_cast<const xcb_destroy_notify_event_t*>(message);
        about = e->event;
        window = e->window;
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* e = static_cast<const xcb_reparent_notify_event_t*>(message);
        about = e->event;
        window = e->window;
        break;
    }
    case XCB_GRAVITY_NOTIFY: {
        const auto* e = static_cast<const xcb_gravity_notify_event_t*>(message);
        about = e->event;
        window = e->window;
        break;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto* e = static_cast<const xcb_circulate_notify_event_t*>(message);
        about = e->event;
        window = e->window;
        break;
    }
    case XCB_CREATE_NOTIFY: {
        // A new window is unmapped: nothing to see yet.
        const auto* e = static_cast<const xcb_create_notify_event_t*>(message);
        return e->parent == root_ && !qtWatchesChildren_;
    }
    default:
        return false;
    }
    if (about != root_ || window == root_) return false;
    ++stackChanges_;
    activity();
    return !qtWatchesChildren_;
}

QPoint X11Desktop::fromNative(QPoint native) const
{
    // The inverse of toNative: each screen keeps its origin, and scales what lies within it.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* screen = nullptr;
    for (const QScreen* s : screens) {
        const QRect g = s->geometry();
        if (QRect(g.topLeft(), g.size() * s->devicePixelRatio()).contains(native)) {
            screen = s;
            break;
        }
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return native;
    const QPoint origin = screen->geometry().topLeft();
    return origin + (QPointF(native - origin) / screen->devicePixelRatio()).toPoint();
}

unsigned int X11Desktop::askPointer() const
{
    // Listen for motion again before asking, so that a move after this answer is heard; a move in
    // between is in the answer.
    if (xiOpcode_ && !motionSelected_) selectRawEvents(true);
    return xcb_query_pointer(conn_, root_).sequence;
}

void X11Desktop::readPointer(unsigned int sequence) const
{
    xcb_generic_error_t* error = nullptr;
    auto reply = take(xcb_query_pointer_reply(conn_, xcb_query_pointer_cookie_t{sequence}, &error), error);
    if (!reply) {
        inputSince_ = true; // ask again next time
        return;
    }
    inputSince_ = false;
    pointerAge_.start();
    pointer_.modifiers = modifiersOf(reply->mask);
    if (reply->same_screen) { // on another X screen the position is not ours to read
        pointer_.native = QPoint(reply->root_x, reply->root_y);
        pointer_.logical = fromNative(pointer_.native);
    }
}

const X11Desktop::PointerState& X11Desktop::pointer() const
{
    // Calls within a few milliseconds belong to one frame; the gap between frames tells a quiet
    // string from a busy one.
    const qint64 sinceCall = lastCall_.isValid() ? lastCall_.elapsed() : std::numeric_limits<qint64>::max();
    if (sinceCall >= pointerLifeMs) {
        frameGap_ = sinceCall;
        lastCall_.start();
    }
    // A raw event waits in Qt's queue until the event loop comes round, and a frame may run first:
    // then the cache would miss a short key tap, or the last step of a drag, that the frame should
    // see. A string running 10 frames a second or more (held, moving, near the pointer, lit) draws
    // far more than one round trip costs, so it asks; the quiet string's 5 and 2 do not. The
    // margin keeps a busy string asking through a slow frame on a loaded machine.
    const bool eventDriven = xiOpcode_ && frameGap_ >= busyFrameMs;
    if (pointerAge_.isValid()) {
        if (eventDriven ? !inputSince_ : pointerAge_.elapsed() < pointerLifeMs) return pointer_;
    }
    ++pointerRoundTrips_;
    readPointer(askPointer());
    return pointer_;
}

QPoint X11Desktop::pointerPos() const
{
    if (!conn_) return SystemDesktop::pointerPos();
    return pointer().logical;
}

Qt::KeyboardModifiers X11Desktop::modifiers() const
{
    if (!conn_) return SystemDesktop::modifiers();
    return pointer().modifiers;
}

double X11Desktop::secondsSinceInput() const
{
    if (!hasScreenSaver_) return SystemDesktop::secondsSinceInput();
    // A pointer warp (XWarpPointer, as xdotool moves it) makes no raw event, and reaches us only
    // when it enters or crosses one of our windows. The pointer query rides along with this
    // round trip (the scene clock asks once a second), so a warp elsewhere is seen within it.
    const unsigned int pointerSequence = xiOpcode_ ? askPointer() : 0;
    auto* info = static_cast<XScreenSaverInfo*>(idleInfo_);
    const bool known = XScreenSaverQueryInfo(display_, root_, info) != 0;
    if (xiOpcode_) readPointer(pointerSequence);
    if (!known) return SystemDesktop::secondsSinceInput();
    return static_cast<double>(info->idle) / 1000.0;
}

QPoint X11Desktop::toNative(QPoint logical) const
{
    // Qt keeps each screen's origin in device pixels and scales only within the screen.
    const QScreen* screen = QGuiApplication::screenAt(logical);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return logical;
    const qreal dpr = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    const QPointF offset = QPointF(logical - origin) * dpr;
    return origin +
           QPoint(static_cast<int>(std::floor(offset.x())), static_cast<int>(std::floor(offset.y())));
}

quint32 X11Desktop::frameOf(quint32 client, const std::vector<quint32>& rootChildren) const
{
    // Window managers nest a client one or more levels deep; climb to the root's child.
    quint32 window = client;
    for (int depth = 0; depth < 8; ++depth) {
        if (std::find(rootChildren.begin(), rootChildren.end(), window) != rootChildren.end()) return window;
        xcb_generic_error_t* error = nullptr;
        auto tree = take(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), &error), error);
        if (!tree || tree->parent == XCB_WINDOW_NONE) return 0;
        if (tree->parent == root_) return window;
        window = tree->parent;
    }
    return 0;
}

const std::vector<X11Desktop::TopLevel>& X11Desktop::stack() const
{
    if (stackAge_.isValid() &&
        (stackEvents_ ? stackSeen_ == stackChanges_ : stackAge_.elapsed() < stackLifeMs))
        return stack_;
    stackAge_.start();
    stackSeen_ = stackChanges_; // a change reported from here on is not in this snapshot
    stack_.clear();
    if (!conn_) return stack_;
    ++stackRoundTrips_;

    const auto treeCookie = xcb_query_tree(conn_, root_);
    const auto clientsCookie =
        xcb_get_property(conn_, 0, root_, atoms_.clientListStacking, XCB_ATOM_WINDOW, 0, 65536);

    xcb_generic_error_t* error = nullptr;
    auto tree = take(xcb_query_tree_reply(conn_, treeCookie, &error), error);
    const std::vector<quint32> clients = propertyValues(conn_, clientsCookie);
    if (!tree) return stack_;
    const xcb_window_t* childData = xcb_query_tree_children(tree.get());
    const std::vector<quint32> children(childData, childData + xcb_query_tree_children_length(tree.get()));

    // Ask for every child's state and geometry at once: one round trip, not one per window.
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    attributeCookies.reserve(children.size());
    geometryCookies.reserve(children.size());
    for (quint32 child : children) {
        attributeCookies.push_back(xcb_get_window_attributes(conn_, child));
        geometryCookies.push_back(xcb_get_geometry(conn_, child));
    }
    // Clients whose frame we know and still see need no question.
    const std::unordered_set<quint32> childSet(children.begin(), children.end());
    std::vector<std::pair<quint32, xcb_query_tree_cookie_t>> parentCookies;
    for (quint32 client : clients) {
        auto known = frames_.find(client);
        if (known == frames_.end() || !childSet.count(known->second))
            parentCookies.emplace_back(client, xcb_query_tree(conn_, client));
    }

    std::vector<TopLevel> viewable;
    for (std::size_t i = 0; i < children.size(); ++i) {
        xcb_generic_error_t* attributeError = nullptr;
        xcb_generic_error_t* geometryError = nullptr;
        auto attributes = take(xcb_get_window_attributes_reply(conn_, attributeCookies[i], &attributeError),
                               attributeError);
        auto geometry =
            take(xcb_get_geometry_reply(conn_, geometryCookies[i], &geometryError), geometryError);
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const int border = 2 * geometry->border_width;
        viewable.push_back(
            {children[i], children[i],
             QRect(geometry->x, geometry->y, geometry->width + border, geometry->height + border)});
    }

    std::unordered_map<quint32, quint32> clientOfFrame;
    for (auto& [client, cookie] : parentCookies) {
        xcb_generic_error_t* parentError = nullptr;
        auto parentTree = take(xcb_query_tree_reply(conn_, cookie, &parentError), parentError);
        frames_.erase(client);
        if (!parentTree) continue;
        quint32 frame = 0;
        if (parentTree->parent == root_ || childSet.count(client))
            frame = client;
        else if (childSet.count(parentTree->parent))
            frame = parentTree->parent;
        else
            frame = frameOf(parentTree->parent, children);
        if (frame) frames_[client] = frame;
    }
    for (quint32 client : clients) {
        auto known = frames_.find(client);
        if (known != frames_.end()) clientOfFrame[known->second] = client;
    }
    // Forget clients that left the list.
    const std::unordered_set<quint32> clientSet(clients.begin(), clients.end());
    for (auto it = frames_.begin(); it != frames_.end();)
        it = clientSet.count(it->first) ? std::next(it) : frames_.erase(it);

    for (TopLevel& t : viewable) {
        auto client = clientOfFrame.find(t.top);
        if (client != clientOfFrame.end()) t.client = client->second;
    }
    stack_ = std::move(viewable);
    return stack_;
}

quintptr X11Desktop::topmostWindowAt(QPoint screenPoint) const
{
    if (!conn_) return SystemDesktop::topmostWindowAt(screenPoint);
    const QPoint p = toNative(screenPoint);
    const auto& windows = stack();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->rect.contains(p)) return it->client;
    }
    return 0;
}

bool X11Desktop::isCovered(QWindow* window, const QRect& area) const
{
    if (!conn_ || !window || !window->handle() || area.isEmpty()) return false;
    const auto id = static_cast<quint32>(window->winId());
    const bool fresh =
        stackEvents_ ? covered_.stackChanges == stackChanges_ : coveredAge_.elapsed() < coveredLifeMs;
    if (coveredAge_.isValid() && fresh && covered_.window == id && covered_.area == area)
        return covered_.covered;

    const auto originCookie = xcb_translate_coordinates(conn_, id, root_, 0, 0);
    const auto& windows = stack();
    xcb_generic_error_t* error = nullptr;
    auto origin = take(xcb_translate_coordinates_reply(conn_, originCookie, &error), error);

    bool covered = false;
    auto self =
        std::find_if(windows.begin(), windows.end(), [id](const TopLevel& t) { return t.client == id; });
    if (origin && self != windows.end()) {
        const qreal dpr = window->devicePixelRatio();
        const QRect native(QPoint(origin->dst_x, origin->dst_y) +
                               QPoint(static_cast<int>(std::floor(area.x() * dpr)),
                                      static_cast<int>(std::floor(area.y() * dpr))),
                           QSize(static_cast<int>(std::ceil(area.width() * dpr)),
                                 static_cast<int>(std::ceil(area.height() * dpr))));
        QRegion visible(native);
        for (auto above = std::next(self); above != windows.end() && !visible.isEmpty(); ++above)
            visible -= above->rect;
        covered = visible.isEmpty();
    }
    covered_ = {id, area, covered, stackSeen_};
    coveredAge_.start();
    return covered;
}

bool X11Desktop::queryCompositor() const
{
    if (!conn_ || atoms_.compositorSelection == XCB_ATOM_NONE) return false;
    xcb_generic_error_t* error = nullptr;
    auto owner = take(xcb_get_selection_owner_reply(
                          conn_, xcb_get_selection_owner(conn_, atoms_.compositorSelection), &error),
                      error);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool X11Desktop::hasCompositor() const
{
    if (!conn_) return false;
    if (!compositorEvents_ && (!compositorAge_.isValid() || compositorAge_.elapsed() >= compositorLifeMs)) {
        compositor_ = queryCompositor();
        compositorAge_.start();
    }
    return compositor_;
}

void X11Desktop::compositorCheck()
{
    const bool compositor = hasCompositor();
    for (auto& [window, m] : managed_) {
        // A shape cut for the other case is cut again.
        if (m.window && m.shaped && m.boundingSet == compositor) applyShape(window, m);
    }
}

X11Desktop::Managed& X11Desktop::managed(QWindow* window)
{
    Managed& m = managed_[window];
    if (m.window != window) {
        m = Managed();
        m.window = window;
    }
    return m;
}

void X11Desktop::sendState(quint32 window, bool add, quint32 first, quint32 second) const
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atoms_.state;
    event.data.data32[0] = add ? 1 : 0;
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    event.data.data32[3] = 1; // an application asks
    xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

void X11Desktop::applyState(QWindow* window, const Managed& m)
{
    const auto id = static_cast<quint32>(window->winId());
    const auto attributesCookie = xcb_get_window_attributes(conn_, id);
    const auto stateCookie = xcb_get_property(conn_, 0, id, atoms_.state, XCB_ATOM_ATOM, 0, 1024);
    xcb_generic_error_t* error = nullptr;
    auto attributes = take(xcb_get_window_attributes_reply(conn_, attributesCookie, &error), error);
    std::vector<quint32> states = propertyValues(conn_, stateCookie);
    if (!attributes) return;

    const quint32 level = m.front ? atoms_.above : atoms_.below;
    const quint32 otherLevel = m.front ? atoms_.below : atoms_.above;
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
        // Not managed yet: the window manager reads these when it takes the window.
        states.erase(std::remove(states.begin(), states.end(), otherLevel), states.end());
        std::vector<quint32> wanted{level};
        if (m.desktop) wanted.insert(wanted.end(), {atoms_.skipTaskbar, atoms_.skipPager, atoms_.sticky});
        for (quint32 atom : wanted) {
            if (std::find(states.begin(), states.end(), atom) == states.end()) states.push_back(atom);
        }
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id, atoms_.state, XCB_ATOM_ATOM, 32,
                            static_cast<quint32>(states.size()), states.data());
        if (m.desktop)
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id, atoms_.desktop, XCB_ATOM_CARDINAL, 32, 1,
                                &allDesktops);
    }
    // Managed (or about to be, with the properties read already): ask the window manager. One
    // message per level, since a message adds or removes both of its atoms.
    sendState(id, false, otherLevel, 0);
    sendState(id, true, level, 0);
    if (m.desktop) {
        sendState(id, true, atoms_.skipTaskbar, atoms_.skipPager);
        sendState(id, true, atoms_.sticky, 0);
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atoms_.desktop;
        event.data.data32[0] = allDesktops;
        event.data.data32[1] = 1;
        xcb_send_event(conn_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
}

void X11Desktop::applyShape(QWindow* window, Managed& m)
{
    if (!conn_ || !hasShape_ || !window->handle()) return;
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
    xcb_shape_rectangles(conn_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, n,
                         rects.data());
    if (!hasCompositor()) {
        // Nobody blends the transparent pixels over what lies beneath: show only what we drew.
        xcb_shape_rectangles(conn_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, id,
                             0, 0, n, rects.data());
        m.boundingSet = true;
    } else if (m.boundingSet) {
        xcb_shape_mask(conn_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_PIXMAP_NONE);
        m.boundingSet = false;
    }
    xcb_flush(conn_);
}

void X11Desktop::reapply(QWindow* window)
{
    auto found = managed_.find(window);
    if (!conn_ || found == managed_.end() || !found->second.window || !window->handle()) return;
    Managed& m = found->second;
    if (m.desktop || m.levelSet) applyState(window, m);
    if (m.shaped) applyShape(window, m);
    xcb_flush(conn_);
}

void X11Desktop::makeDesktopWindow(QWindow* window)
{
    if (!window) return;
    Managed& m = managed(window);
    m.desktop = true;
    if (!conn_) return;
    window->winId(); // make sure the native window exists
    watcher_->watch(window);
    reapply(window);
}

void X11Desktop::setInFront(QWindow* window, bool front)
{
    if (!window) return;
    Managed& m = managed(window);
    m.front = front;
    m.levelSet = true;
    coveredAge_.invalidate();
    if (!conn_) return;
    // Straight to the window manager. Changing the QWindow's stay-on-top/bottom flags instead
    // would make Qt build a new native window at the next show (losing the input shape, and
    // leaving QWidget::winId() behind); the watcher states the level again after every map.
    watcher_->watch(window);
    reapply(window);
}

void X11Desktop::setInputShape(QWindow* window, const QRegion& region)
{
    if (!window) return;
    Managed& m = managed(window);
    m.shaped = true;
    m.shape = region;
    if (!conn_) return;
    watcher_->watch(window);
    applyShape(window, m);
}
