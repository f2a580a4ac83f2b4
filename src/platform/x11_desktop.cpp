/*
 * Answers desktop queries by forwarding them to X11 parts that share one connection. The parts are
 * built together or not at all, so a null pointer means no valid connection, and the call then
 * falls back to `SystemDesktop` or a neutral value. Signals from three of the parts are relayed as
 * `activity`.
 */
#include "platform/x11_desktop.h"

#include "platform/x11_compositor_watch.h"
#include "platform/x11_connection.h"
#include "platform/x11_input_watch.h"
#include "platform/x11_window_stack.h"
#include "platform/x11_window_state.h"

X11Desktop::X11Desktop() : connection_(std::make_unique<X11Connection>())
{
    if (!connection_->isValid()) return;
    input_ = std::make_unique<X11InputWatch>(*connection_);
    stack_ = std::make_unique<X11WindowStack>(*connection_);
    compositor_ = std::make_unique<X11CompositorWatch>(*connection_);
    // Takes the compositor watch by reference, so that one must be built first.
    state_ = std::make_unique<X11WindowState>(*connection_, *compositor_);
    connect(input_.get(), &X11InputWatch::input, this, &Desktop::activity);
    connect(stack_.get(), &X11WindowStack::changed, this, &Desktop::activity);
    connect(compositor_.get(), &X11CompositorWatch::changed, this, &Desktop::activity);
    connection_->flush();
}

// Defined here because the header only forward-declares the parts, and `unique_ptr` needs complete
// types to delete them.
X11Desktop::~X11Desktop() = default;

double X11Desktop::secondsSinceInput() const
{
    if (!input_) return SystemDesktop::secondsSinceInput();
    // Empty when the screen saver extension is absent or its query fails.
    return input_->secondsSinceInput().value_or(SystemDesktop::secondsSinceInput());
}

QPoint X11Desktop::pointerPos() const
{
    return input_ ? input_->pointerPos() : SystemDesktop::pointerPos();
}

Qt::KeyboardModifiers X11Desktop::modifiers() const
{
    return input_ ? input_->modifiers() : SystemDesktop::modifiers();
}

quintptr X11Desktop::topmostWindowAt(QPoint screenPoint) const
{
    return stack_ ? stack_->topmostAt(screenPoint) : SystemDesktop::topmostWindowAt(screenPoint);
}

bool X11Desktop::isCovered(QWindow* window, const QRect& area) const
{
    return stack_ && stack_->isCovered(window, area);
}

bool X11Desktop::hasCompositor() const
{
    return compositor_ && compositor_->running();
}

void X11Desktop::makeDesktopWindow(QWindow* window)
{
    if (window && state_) state_->makeDesktopWindow(window);
}

void X11Desktop::setInFront(QWindow* window, bool front)
{
    if (!window || !state_) return;
    // `stack_` needs no test: it is built before `state_`. A kept covered answer would otherwise
    // count as fresh until the root's report is handled.
    stack_->forgetCovered();
    state_->setInFront(window, front);
}

void X11Desktop::setInputShape(QWindow* window, const QRegion& region)
{
    if (window && state_) state_->setInputShape(window, region);
}

bool X11Desktop::inputEvents() const
{
    return input_ && input_->rawEvents();
}

bool X11Desktop::stackEvents() const
{
    return stack_ && stack_->watchesChanges();
}

int X11Desktop::pointerRoundTrips() const
{
    return input_ ? input_->pointerRoundTrips() : 0;
}

int X11Desktop::stackRoundTrips() const
{
    // An `isCovered` call with both snapshot and origin stale adds two.
    return stack_ ? stack_->roundTrips() : 0;
}
