#include "platform/x11_compositor_watch.h"

#include "platform/logging.h"

#include <QGuiApplication>
#include <xcb/xfixes.h>

X11CompositorWatch::X11CompositorWatch(X11Connection& x) : x_(x)
{
    x_.listen(this);
    const xcb_atom_t selection = x_.atoms().compositorSelection;
    const auto* xfixes = selection == XCB_ATOM_NONE ? nullptr
                                                    : x_.extension(&xcb_xfixes_id, "XFIXES",
                                                                   "a compositor is looked for every 2.5 s");
    if (xfixes) {
        // No QueryVersion here: Qt has named its XFixes version on this connection, and naming a
        // lower one would take requests away from Qt. Without Qt's, the server refuses this one;
        // then we look.
        const quint32 mask = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                             XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                             XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
        xcb_connection_t* c = x_.xcb();
        auto* failed =
            xcb_request_check(c, xcb_xfixes_select_selection_input_checked(c, x_.root(), selection, mask));
        if (failed) {
            warnFailed("watching the compositor selection (a compositor is looked for every 2.5 s)", failed);
            std::free(failed);
        } else {
            reporting_ = true;
            notifyEvent_ = static_cast<quint8>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        }
    }
    // After selecting the reports, so that no change falls in between.
    running_ = query();
    age_.start();
    qCDebug(lcX11) << "compositor:" << running_ << (reporting_ ? "(XFixes reports changes)" : "(looked for)");
}

X11CompositorWatch::~X11CompositorWatch()
{
    x_.stopListening(this);
    if (reporting_ && qGuiApp)
        xcb_xfixes_select_selection_input(x_.xcb(), x_.root(), x_.atoms().compositorSelection, 0);
}

bool X11CompositorWatch::query() const
{
    if (x_.atoms().compositorSelection == XCB_ATOM_NONE) return false;
    xcb_connection_t* c = x_.xcb();
    xcb_generic_error_t* error = nullptr;
    auto owner = take(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x_.atoms().compositorSelection), &error),
        error);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool X11CompositorWatch::running() const
{
    if (!reporting_ && (!age_.isValid() || age_.elapsed() >= lifeMs)) {
        running_ = query();
        age_.start();
    }
    return running_;
}

bool X11CompositorWatch::handleEvent(const xcb_generic_event_t* event, int kind)
{
    if (!reporting_ || kind != notifyEvent_) return false;
    const auto* e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (e->window != x_.root() || e->selection != x_.atoms().compositorSelection) return false;
    const bool compositor = e->owner != XCB_WINDOW_NONE;
    if (compositor != running_) {
        running_ = compositor;
        qCDebug(lcX11) << "compositor:" << running_;
        emit changed();
    }
    return true; // Qt follows the compositor through its own selection, on its own window
}
