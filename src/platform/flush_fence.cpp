/*
 * Keeps at most one unanswered question on Qt's connection; `wait` uses it up, so a second `wait`
 * returns at once.
 */
#include "platform/flush_fence.h"

#include <QGuiApplication>

#include <cstdlib>
#include <xcb/xcb.h>

FlushFence::FlushFence()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        c_ = x11->connection();
}

FlushFence::~FlushFence()
{
    if (c_ && pending_) xcb_discard_reply(c_, *pending_);
}

void FlushFence::raise()
{
    ask();
    send();
}

void FlushFence::ask()
{
    if (!c_) return;
    // The newer answer covers earlier flushes too, and an unclaimed reply would stay queued in
    // xcb.
    if (pending_) xcb_discard_reply(c_, *pending_);
    pending_ = xcb_get_input_focus(c_).sequence;
}

void FlushFence::send()
{
    // Nothing is written when everything asked has gone out already.
    if (c_) xcb_flush(c_);
}

void FlushFence::wait()
{
    if (!c_ || !pending_) return;
    const xcb_get_input_focus_cookie_t cookie{*pending_};
    pending_.reset();
    // Blocks for the reply, and xcb first writes the question out if `send` never did.
    std::free(xcb_get_input_focus_reply(c_, cookie, nullptr));
}

void FlushFence::sync()
{
    raise();
    wait();
}
