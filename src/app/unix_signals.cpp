/*
 * Carries Unix signals into the Qt event loop through a socket pair: the handler writes the signal
 * number as one byte, and the notifier reads it and emits the matching Qt signal.
 */
#include "app/unix_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int pipeFds[2] = {-1, -1};

extern "C" void onSignal(int sig)
{
    const char c = char(sig);
    // write may be called inside a signal handler, where Qt calls and memory allocation may not.
    [[maybe_unused]] const auto written = ::write(pipeFds[0], &c, 1);
}
} // namespace

UnixSignals::UnixSignals(QObject* parent) : QObject(parent)
{
    // Without the pair no handler is installed, and the signals keep their former effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0) return;
    notifier_ = new QSocketNotifier(pipeFds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char c = 0;
        if (::read(pipeFds[1], &c, 1) != 1) return;
        if (int(c) == SIGUSR1)
            emit drawingSwitchRequested();
        else
            emit quitRequested(int(c));
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        sigaction(sig, &sa, nullptr);
}

UnixSignals::~UnixSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        sigaction(sig, &sa, nullptr);
}
