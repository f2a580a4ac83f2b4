#include "platform/x11_window_stack.h"

#include "platform/logging.h"
#include "platform/native_pixels.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace {

// Without the root's change reports (never seen on a real server, but cheap to allow for):
constexpr int stackLifeMs = 10;    // one snapshot serves all the calls of one frame
constexpr int coveredLifeMs = 250; // the idle path asks several times a second

/// A report the root sends about one of its children: `event` is the window it went to (the
/// root, for us), `window` the child it is about. Seven kinds of event share these two fields.
struct ChildReport
{
    xcb_window_t event = XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE;
};

template <typename Event> ChildReport reportOf(const xcb_generic_event_t* event)
{
    const auto* e = reinterpret_cast<const Event*>(event);
    return {e->event, e->window};
}

std::optional<ChildReport> childReport(const xcb_generic_event_t* event, int kind)
{
    switch (kind) {
    case XCB_CONFIGURE_NOTIFY:
        return reportOf<xcb_configure_notify_event_t>(event);
    case XCB_MAP_NOTIFY:
        return reportOf<xcb_map_notify_event_t>(event);
    case XCB_UNMAP_NOTIFY:
        return reportOf<xcb_unmap_notify_event_t>(event);
    case XCB_DESTROY_NOTIFY:
        return reportOf<xcb_destroy_notify_event_t>(event);
    case XCB_REPARENT_NOTIFY:
        return reportOf<xcb_reparent_notify_event_t>(event);
    case XCB_GRAVITY_NOTIFY:
        return reportOf<xcb_gravity_notify_event_t>(event);
    case XCB_CIRCULATE_NOTIFY:
        return reportOf<xcb_circulate_notify_event_t>(event);
    default:
        return std::nullopt;
    }
}

} // namespace

X11WindowStack::X11WindowStack(X11Connection& x) : x_(x)
{
    x_.listen(this);
    // The event mask is per client and replaces the one before: add to what Qt selected.
    xcb_connection_t* c = x_.xcb();
    xcb_generic_error_t* error = nullptr;
    auto attributes =
        takeOrWarn(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, x_.root()), &error), error,
                   "reading the root window's event mask (the window stack is read every frame)");
    if (!attributes) return;
    rootMask_ = attributes->your_event_mask;
    qtWatchesChildren_ = (rootMask_ & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) != 0;
    const quint32 mask = rootMask_ | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    auto* failed =
        xcb_request_check(c, xcb_change_window_attributes_checked(c, x_.root(), XCB_CW_EVENT_MASK, &mask));
    watching_ = failed == nullptr;
    if (failed)
        warnFailed("watching the root window's children (the window stack is read every frame)", failed);
    std::free(failed);
}

X11WindowStack::~X11WindowStack()
{
    x_.stopListening(this);
    // Qt's connection outlives us: leave the root as Qt set it up.
    if (watching_ && qGuiApp)
        xcb_change_window_attributes(x_.xcb(), x_.root(), XCB_CW_EVENT_MASK, &rootMask_);
}

void X11WindowStack::noteChange()
{
    ++changes_;
    emit changed();
}

bool X11WindowStack::handleEvent(const xcb_generic_event_t* event, int kind)
{
    if (!watching_) return false;
    // The reports about the root's children name the root as the event window; Qt did not ask for
    // them and would take a ConfigureNotify on the root for a change of the screen's size.
    if (kind == XCB_PROPERTY_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == x_.root() && e->atom == x_.atoms().clientListStacking) noteChange();
        return false; // Qt watches the root's properties too
    }
    if (kind == XCB_CREATE_NOTIFY) {
        // A new window is unmapped: nothing to see yet.
        const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
        return e->parent == x_.root() && !qtWatchesChildren_;
    }
    const std::optional<ChildReport> report = childReport(event, kind);
    if (!report || report->event != x_.root() || report->window == x_.root()) return false;
    noteChange();
    return !qtWatchesChildren_;
}

quint32 X11WindowStack::frameOf(quint32 client, const std::vector<quint32>& rootChildren) const
{
    // Window managers nest a client one or more levels deep; climb to the root's child.
    xcb_connection_t* c = x_.xcb();
    quint32 window = client;
    for (int depth = 0; depth < 8; ++depth) {
        if (std::find(rootChildren.begin(), rootChildren.end(), window) != rootChildren.end()) return window;
        xcb_generic_error_t* error = nullptr;
        auto tree = take(xcb_query_tree_reply(c, xcb_query_tree(c, window), &error), error);
        if (!tree || tree->parent == XCB_WINDOW_NONE) return 0;
        if (tree->parent == x_.root()) return window;
        window = tree->parent;
    }
    return 0;
}

const std::vector<X11WindowStack::TopLevel>& X11WindowStack::stack() const
{
    if (stackAge_.isValid() && (watching_ ? seen_ == changes_ : stackAge_.elapsed() < stackLifeMs))
        return stack_;
    stackAge_.start();
    seen_ = changes_; // a change reported from here on is not in this snapshot
    stack_.clear();
    ++roundTrips_;

    xcb_connection_t* c = x_.xcb();
    const xcb_window_t root = x_.root();
    const auto treeCookie = xcb_query_tree(c, root);
    const auto clientsCookie =
        xcb_get_property(c, 0, root, x_.atoms().clientListStacking, XCB_ATOM_WINDOW, 0, 65536);

    xcb_generic_error_t* error = nullptr;
    auto tree = take(xcb_query_tree_reply(c, treeCookie, &error), error);
    const std::vector<quint32> clients =
        propertyValues(c, clientsCookie, "reading _NET_CLIENT_LIST_STACKING");
    if (!tree) return stack_;
    const xcb_window_t* childData = xcb_query_tree_children(tree.get());
    const std::vector<quint32> children(childData, childData + xcb_query_tree_children_length(tree.get()));

    // Ask for every child's state and geometry at once: one round trip, not one per window.
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    attributeCookies.reserve(children.size());
    geometryCookies.reserve(children.size());
    for (quint32 child : children) {
        attributeCookies.push_back(xcb_get_window_attributes(c, child));
        geometryCookies.push_back(xcb_get_geometry(c, child));
    }
    // Clients whose frame we know and still see need no question.
    const std::unordered_set<quint32> childSet(children.begin(), children.end());
    std::vector<std::pair<quint32, xcb_query_tree_cookie_t>> parentCookies;
    for (quint32 client : clients) {
        auto known = frames_.find(client);
        if (known == frames_.end() || !childSet.count(known->second))
            parentCookies.emplace_back(client, xcb_query_tree(c, client));
    }

    std::vector<TopLevel> viewable;
    for (std::size_t i = 0; i < children.size(); ++i) {
        xcb_generic_error_t* attributeError = nullptr;
        xcb_generic_error_t* geometryError = nullptr;
        auto attributes =
            take(xcb_get_window_attributes_reply(c, attributeCookies[i], &attributeError), attributeError);
        auto geometry = take(xcb_get_geometry_reply(c, geometryCookies[i], &geometryError), geometryError);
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
        auto parentTree = take(xcb_query_tree_reply(c, cookie, &parentError), parentError);
        frames_.erase(client);
        if (!parentTree) continue;
        quint32 frame = 0;
        if (parentTree->parent == root || childSet.count(client))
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
    qCDebug(lcX11) << "window stack:" << stack_.size() << "viewable top-level windows," << clients.size()
                   << "clients";
    return stack_;
}

quintptr X11WindowStack::topmostAt(QPoint screenPoint) const
{
    const QPoint p = NativePixels::toNative(screenPoint);
    const auto& windows = stack();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->rect.contains(p)) return it->client;
    }
    return 0;
}

bool X11WindowStack::isCovered(QWindow* window, const QRect& area) const
{
    if (!window || !window->handle() || area.isEmpty()) return false;
    const auto id = static_cast<quint32>(window->winId());
    const bool fresh =
        coveredAge_.isValid() && covered_.window == id &&
        (watching_ ? covered_.stackChanges == changes_ : coveredAge_.elapsed() < coveredLifeMs);
    if (fresh && covered_.area == area) return covered_.covered;

    // Where the window lies on the screen changes only with the stack (its frame, or itself, moved):
    // a string whose cards sway asks about a new area at every frame, and is answered without
    // asking the server again.
    std::optional<QPoint> origin = fresh ? covered_.origin : std::nullopt;
    xcb_connection_t* c = x_.xcb();
    const auto originCookie =
        fresh ? xcb_translate_coordinates_cookie_t{} : xcb_translate_coordinates(c, id, x_.root(), 0, 0);
    const auto& windows = stack(); // a new snapshot, when one is due, overlaps that round trip
    if (!fresh) {
        ++roundTrips_;
        xcb_generic_error_t* error = nullptr;
        auto reply = take(xcb_translate_coordinates_reply(c, originCookie, &error), error);
        origin = reply ? std::optional(QPoint(reply->dst_x, reply->dst_y)) : std::nullopt;
    }

    bool covered = false;
    auto self =
        std::find_if(windows.begin(), windows.end(), [id](const TopLevel& t) { return t.client == id; });
    if (origin && self != windows.end()) {
        const qreal dpr = window->devicePixelRatio();
        const QRect native(*origin + QPoint(static_cast<int>(std::floor(area.x() * dpr)),
                                            static_cast<int>(std::floor(area.y() * dpr))),
                           QSize(static_cast<int>(std::ceil(area.width() * dpr)),
                                 static_cast<int>(std::ceil(area.height() * dpr))));
        QRegion visible(native);
        for (auto above = std::next(self); above != windows.end() && !visible.isEmpty(); ++above)
            visible -= above->rect;
        covered = visible.isEmpty();
    }
    if (!fresh) coveredAge_.start();
    covered_ = {id, area, covered, fresh ? covered_.stackChanges : seen_, origin};
    return covered;
}
