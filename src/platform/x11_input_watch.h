#pragma once

// Input anywhere on the desktop: whether any came, where the pointer is, which modifier keys are
// held, and how long ago the last input was.
//
// One `QueryPointer` answers both position and modifier mask. The quiet string asks several times
// a second while nobody touches anything, so the answer is kept until input happens: XInput2 raw
// key, button and motion events, selected on the root for the master devices, say when. Raw
// events reach us wherever the input goes, also during another program's grab. Motion comes
// fast, so after the first one we stop listening for motion until the next query, which reads
// the newest position anyway: at most one wake-up per frame, however fast the mouse reports. A
// pointer warped by a program makes no raw event: Qt's own input events (enter, leave, motion over
// our windows) count as input too, and the idle-time query (MIT-SCREEN-SAVER, which counts input
// from every device), once a second, brings a fresh pointer along in the same round trip. Frames
// that come 30 or more times a second (the string held, moving or near the pointer) ask every
// frame, as without XInput2, where one query serves all the calls of one frame: a raw event can
// still wait in Qt's queue when such a frame runs, and the Alt double tap and the end of a drag
// need each frame's true state. The breeze's 20 frames and lit lights' 10 wait for events.
//
// Qt's own XInput2 events on our windows (motion, crossings, buttons) carry the pointer's place
// and the modifier keys held, as the query's answer does: each one is taken as the answer, and
// every raw event heard before it is in it. A busy frame that has seen one since the last frame
// asks nothing: a hand moving along the string makes one at every frame or more (asking cost
// about a twelfth of such a frame's work, most of it the wake-ups of the round trip). A frame
// that has seen none asks, so a pointer warped elsewhere is still seen at once.
//
// Kept apart from the window stack: input changes with every key and mouse step, the stack only
// when windows change, and each keeps its own answer until its own events say otherwise.

#include "platform/x11_connection.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <Qt>
#include <array>
#include <memory>
#include <optional>

class X11InputWatch : public QObject, public X11EventHandler
{
    Q_OBJECT

public:
    explicit X11InputWatch(X11Connection& x);
    ~X11InputWatch() override;

    /// Whether answers wait for input events (XInput2 raw events) rather than asking the server
    /// every frame.
    bool rawEvents() const { return xiOpcode_ != 0; }
    QPoint pointerPos() const { return pointer().logical; }
    Qt::KeyboardModifiers modifiers() const { return pointer().modifiers; }
    /// Seconds since the last input from any device; none without the screen saver extension or
    /// when the server gave no answer.
    std::optional<double> secondsSinceInput() const;
    /// Round trips spent on the pointer so far. A pointer query that rides along with the idle
    /// time's costs none.
    int pointerRoundTrips() const { return roundTrips_; }

    bool handleEvent(const xcb_generic_event_t* event, int kind) override;

signals:
    /// Input anywhere: a key, a button, the pointer moved.
    void input();

private:
    /// The pointer's position (device pixels, root coordinates) and the modifier mask.
    struct PointerState
    {
        QPoint native;
        QPoint logical;
        Qt::KeyboardModifiers modifiers;
    };
    /// What one event of Qt's connection says about input.
    enum class Heard { nothing, raw, rawMotion, qtInput };

    Heard classify(const xcb_generic_event_t* event, int kind) const;
    const PointerState& pointer() const;
    unsigned int askPointer() const;
    void readPointer(unsigned int sequence) const;
    /// Takes the pointer's position and modifier keys from one of Qt's XInput2 events on our
    /// windows that carries them, and whether it did.
    bool takePointerFrom(const xcb_generic_event_t* event);
    void selectRawEvents(bool motion) const;

    struct IdleInfoFree
    {
        void operator()(void* info) const;
    };

    X11Connection& x_;
    quint8 xiOpcode_ = 0;                          // the XInput extension's opcode, 0 without raw events
    std::unique_ptr<void, IdleInfoFree> idleInfo_; // XScreenSaverInfo, kept to avoid an allocation per query

    mutable bool motionSelected_ = false;
    mutable bool inputSince_ = true;           // input seen since the pointer was last known
    mutable bool pointerFromEvent_ = false;    // told by an event since this frame's first call
    mutable bool eventSinceLastFrame_ = false; // the same between the last frame's and this one's
    mutable PointerState pointer_;
    mutable QElapsedTimer pointerAge_;          // never asked yet while invalid
    mutable QElapsedTimer lastCall_;            // the first call of the current frame
    mutable std::array<qint64, 3> frameGaps_{}; // ms between the last frames that asked, newest first
    mutable int roundTrips_ = 0;
};
