#include "platform/x11_input_watch.h"

#include "platform/logging.h"
#include "platform/native_pixels.h"

#include <QGuiApplication>
#include <algorithm>
#include <limits>
#include <xcb/xinput.h>

// clang-format off
// Last, and kept last: Xlib's macros collide with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#undef Bool
#undef None
#undef Status
// clang-format on

namespace {

constexpr int pointerLifeMs = 5; // one pointer query serves all the calls of one frame
constexpr int busyFrameMs = 35;  // frames closer than this (30 and 60 a second) ask every frame

/// XInput2 event masks are bit arrays, least significant byte first on the wire.
struct RawEventMask
{
    xcb_input_event_mask_t header{XCB_INPUT_DEVICE_ALL_MASTER, 1};
    alignas(4) quint8 bits[4] = {};

    void set(int event) { bits[event / 8] = static_cast<quint8>(bits[event / 8] | (1u << (event % 8))); }
};

/// Keys and buttons always; motion while we want to hear of the next move.
RawEventMask rawEventMask(bool motion)
{
    RawEventMask mask;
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

void X11InputWatch::IdleInfoFree::operator()(void* info) const
{
    XFree(info);
}

X11InputWatch::X11InputWatch(X11Connection& x) : x_(x)
{
    x_.listen(this);
    xcb_connection_t* c = x_.xcb();
    if (const auto* xi = x_.extension(&xcb_input_id, "XInput", "the pointer is asked for every frame")) {
        // Raw events reach a client during other clients' grabs from XInput 2.1 on. Qt has
        // announced 2.2 on this connection already; the server keeps the highest version a client
        // named, and naming a lower one than before after 2.2 is no error, so this changes nothing
        // for Qt.
        xcb_generic_error_t* error = nullptr;
        auto version =
            takeOrWarn(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), &error),
                       error, "asking the XInput version");
        if (!version || version->major_version < 2 ||
            (version->major_version == 2 && version->minor_version < 1)) {
            if (version)
                qCWarning(lcX11,
                          "the X server has XInput %d.%d, not 2.1: the pointer is asked for every frame",
                          int(version->major_version), int(version->minor_version));
        } else {
            // Selected for the master devices: Qt's own selection on the root (device changes,
            // for all devices) is a separate entry that this leaves alone.
            const RawEventMask mask = rawEventMask(true);
            auto* failed =
                xcb_request_check(c, xcb_input_xi_select_events_checked(c, x_.root(), 1, &mask.header));
            if (failed) {
                warnFailed("selecting raw input events on the root (the pointer is asked for every frame)",
                           failed);
                std::free(failed);
            } else {
                xiOpcode_ = xi->major_opcode;
                motionSelected_ = true;
                qCDebug(lcX11, "XInput %d.%d: raw input events selected", int(version->major_version),
                        int(version->minor_version));
            }
        }
    }

    if (!x_.display()) return; // a Qt built without Xlib gives none: then there is no idle time
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(x_.display(), &eventBase, &errorBase))
        qCWarning(lcX11) << "the X server has no MIT-SCREEN-SAVER extension: no idle time, the desktop "
                            "always counts as in use";
    else
        idleInfo_.reset(XScreenSaverAllocInfo());
}

X11InputWatch::~X11InputWatch()
{
    x_.stopListening(this);
    if (xiOpcode_ && qGuiApp) {
        // Qt's connection outlives us: leave the root as Qt set it up.
        RawEventMask none;
        xcb_input_xi_select_events(x_.xcb(), x_.root(), 1, &none.header);
    }
}

void X11InputWatch::selectRawEvents(bool motion) const
{
    const RawEventMask mask = rawEventMask(motion);
    xcb_input_xi_select_events(x_.xcb(), x_.root(), 1, &mask.header);
    motionSelected_ = motion;
}

X11InputWatch::Heard X11InputWatch::classify(const xcb_generic_event_t* event, int kind) const
{
    if (kind == XCB_GE_GENERIC) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (!xiOpcode_ || generic->extension != xiOpcode_) return Heard::nothing;
        switch (generic->event_type) {
        case XCB_INPUT_RAW_MOTION:
            return Heard::rawMotion;
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE:
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE:
            return Heard::raw;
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
            return Heard::qtInput;
        default:
            return Heard::nothing;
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
        return Heard::qtInput; // the same, where Qt takes core events
    default:
        return Heard::nothing;
    }
}

bool X11InputWatch::takePointerFrom(const xcb_generic_event_t* event)
{
    // Motion, crossings and buttons on our windows say where the pointer is and which modifier
    // keys are held at that moment. Key events say what was held before the key, and touches
    // say nothing of the keys: those still ask.
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    xcb_window_t root = XCB_NONE;
    xcb_input_fp1616_t x = 0, y = 0;
    quint32 mods = 0;
    switch (generic->event_type) {
    case XCB_INPUT_MOTION:
    case XCB_INPUT_BUTTON_PRESS:
    case XCB_INPUT_BUTTON_RELEASE: {
        const auto* e = reinterpret_cast<const xcb_input_motion_event_t*>(event);
        root = e->root;
        x = e->root_x;
        y = e->root_y;
        mods = e->mods.effective;
        break;
    }
    case XCB_INPUT_ENTER:
    case XCB_INPUT_LEAVE: {
        const auto* e = reinterpret_cast<const xcb_input_enter_event_t*>(event);
        if (!e->same_screen) return false;
        root = e->root;
        x = e->root_x;
        y = e->root_y;
        mods = e->mods.effective;
        // Off our window the pointer moves unseen again: listen for its next move.
        if (generic->event_type == XCB_INPUT_LEAVE && !motionSelected_) {
            selectRawEvents(true);
            x_.flush();
        }
        break;
    }
    default:
        return false;
    }
    if (root != x_.root()) return false;
    // Every raw event before this one is in this state; one after it says so itself.
    inputSince_ = false;
    pointerFromEvent_ = true;
    pointerAge_.start();
    pointer_.modifiers = modifiersOf(quint16(mods));
    pointer_.native = QPoint(x >> 16, y >> 16);
    pointer_.logical = NativePixels::fromNative(pointer_.native);
    return true;
}

bool X11InputWatch::handleEvent(const xcb_generic_event_t* event, int kind)
{
    const Heard heard = classify(event, kind);
    if (heard == Heard::nothing) return false;
    if (heard != Heard::qtInput || kind != XCB_GE_GENERIC || !takePointerFrom(event)) inputSince_ = true;
    emit input();
    if (heard == Heard::rawMotion && motionSelected_) {
        // Enough to know that the pointer moved; the next query reads where it went.
        selectRawEvents(false);
        x_.flush();
    }
    return heard != Heard::qtInput; // Qt selects no raw events and has no use for them
}

unsigned int X11InputWatch::askPointer() const
{
    // Listen for motion again before asking, so that a move after this answer is heard; a move in
    // between is in the answer.
    if (xiOpcode_ && !motionSelected_) selectRawEvents(true);
    return xcb_query_pointer(x_.xcb(), x_.root()).sequence;
}

void X11InputWatch::readPointer(unsigned int sequence) const
{
    xcb_generic_error_t* error = nullptr;
    auto reply = take(xcb_query_pointer_reply(x_.xcb(), xcb_query_pointer_cookie_t{sequence}, &error), error);
    if (!reply) {
        inputSince_ = true; // ask again next time
        return;
    }
    inputSince_ = false;
    pointerAge_.start();
    pointer_.modifiers = modifiersOf(reply->mask);
    if (reply->same_screen) { // on another X screen the position is not ours to read
        pointer_.native = QPoint(reply->root_x, reply->root_y);
        pointer_.logical = NativePixels::fromNative(pointer_.native);
    }
}

const X11InputWatch::PointerState& X11InputWatch::pointer() const
{
    // Calls within a few milliseconds belong to one frame; the gaps between frames tell a quiet
    // string from a busy one. The middle one of the last three decides: on a loaded machine a
    // late frame is followed by an early one (the timer keeps its beat), and neither a single
    // late frame of a busy string nor a single early one of a quiet string changes its kind.
    const qint64 sinceCall = lastCall_.isValid() ? lastCall_.elapsed() : std::numeric_limits<qint64>::max();
    if (sinceCall >= pointerLifeMs) {
        std::rotate(frameGaps_.rbegin(), frameGaps_.rbegin() + 1, frameGaps_.rend());
        frameGaps_[0] = sinceCall;
        lastCall_.start();
        eventSinceLastFrame_ = pointerFromEvent_;
        pointerFromEvent_ = false;
    }
    std::array<qint64, 3> gaps = frameGaps_;
    std::nth_element(gaps.begin(), gaps.begin() + 1, gaps.end());
    const qint64 frameGap = gaps[1];
    // A raw event waits in Qt's queue until the event loop comes round, and a frame may run first:
    // then the cache would miss a short key tap, or the last step of a drag, that the frame should
    // see. A string running 60 frames a second (held, moving, near the pointer) asks every frame.
    // The breeze's 20 and lit lights' 10 a second hold nothing a tap or a drag could change, and
    // a pointer coming near is seen a frame later at worst: a round trip every frame was a tenth
    // of the breeze's cost. The quiet string's 5 and 2 do not ask either.
    // A busy frame need not ask either when the pointer moved over our window since the last
    // frame, and nothing has been heard since its last event: that event told where it went and
    // which keys were held (a hand along the string makes one every frame or more).
    const bool eventDriven = xiOpcode_ && frameGap >= busyFrameMs;
    if (pointerAge_.isValid()) {
        if (eventDriven || eventSinceLastFrame_ ? !inputSince_ : pointerAge_.elapsed() < pointerLifeMs)
            return pointer_;
    }
    ++roundTrips_;
    readPointer(askPointer());
    return pointer_;
}

std::optional<double> X11InputWatch::secondsSinceInput() const
{
    if (!idleInfo_) return std::nullopt;
    // A pointer warp (XWarpPointer, as xdotool moves it) makes no raw event, and reaches us only
    // when it enters or crosses one of our windows. The pointer query rides along with this
    // round trip (the scene clock asks once a second), so a warp elsewhere is seen within it.
    const unsigned int pointerSequence = xiOpcode_ ? askPointer() : 0;
    auto* info = static_cast<XScreenSaverInfo*>(idleInfo_.get());
    const bool known = XScreenSaverQueryInfo(x_.display(), x_.root(), info) != 0;
    if (xiOpcode_) readPointer(pointerSequence);
    if (!known) return std::nullopt;
    return static_cast<double>(info->idle) / 1000.0;
}
