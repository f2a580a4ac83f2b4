#pragma once

// Whether the display server is done with what a window's backing store last flushed.
//
// On X11 Qt flushes a window by handing the server its backing store's shared memory
// (MIT-SHM): the server reads the pixels when it handles the request, some time after the
// flush returns. Painting the same pixels again before that would show the next frame's half.
// Qt's own painting waits for a round trip first whenever it paints over what it flushed;
// a window that paints its frames straight into the store asks for an answer right after the
// flush instead, and looks for it before the next frame, by when it has long come.
//
// The answer is that of a GetInputFocus request: the server handles a client's requests in
// order, so it answers only after it has read the pixels. Off X11 (Qt's offscreen platform)
// there is no server to wait for, and every call does nothing.

#include <optional>

struct xcb_connection_t;

class FlushFence
{
public:
    FlushFence();
    ~FlushFence();
    FlushFence(const FlushFence&) = delete;
    FlushFence& operator=(const FlushFence&) = delete;

    /// Right after a flush: asks the question whose answer marks it handled, and sends it.
    void raise();
    /// The same question, left to go out with the requests that follow it: a frame's input
    /// shape, when it changes, takes it along in the same write to the server (see `send`).
    void ask();
    /// Sends what is still waiting to go out: the question, if nothing has taken it since.
    void send();
    /// Before painting over the flushed pixels: waits for the answer (usually already there).
    void wait();
    /// Waits until the server has handled everything sent so far: for a flush this fence was
    /// not raised after (one of Qt's own).
    void sync();

private:
    xcb_connection_t* c_ = nullptr;
    std::optional<unsigned int> pending_; ///< the sequence number of the question asked
};
