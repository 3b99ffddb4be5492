#include <glib-unix.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/end_request.h"
#include "platform/loop.h"

namespace vt::platform {
namespace {

using Handler = std::function<void()>;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<bool> heard_request{false};
// Written from a signal handler: lock-free. The signals taken while a child was started, one flag each.
std::atomic<bool> taken_while_let_through[NSIG];

sigset_t end_signals() {
    sigset_t ends;
    sigemptyset(&ends);
    for (int signal : kEndSignals) sigaddset(&ends, signal);
    return ends;
}

bool end_signal_pending() {
    sigset_t pending;
    sigpending(&pending);
    for (int signal : kEndSignals)
        if (sigismember(&pending, signal)) return true;
    return false;
}

// Takes the end requests waiting on `fd` (a signalfd), so that they are answered once.
void take_pending(int fd) {
    signalfd_siginfo info;
    while (::read(fd, &info, sizeof info) == sizeof info) {
    }
}

struct Answer {
    Handler handler;
    int fd;
};

// On the main thread, outside any signal handler, so it may do anything the program does.
void answer(Answer& answer) {
    take_pending(answer.fd);
    heard_request = true;
    run_guarded("ending the program on request", answer.handler);
}

gboolean on_readable(gint, GIOCondition, gpointer data) {
    answer(*static_cast<Answer*>(data));
    return G_SOURCE_CONTINUE;
}

gboolean on_held_request(gpointer data) {
    answer(*static_cast<Answer*>(data));
    return G_SOURCE_REMOVE;
}

}  // namespace

void hold_end_requests() {
    const sigset_t ends = end_signals();
    ::pthread_sigmask(SIG_BLOCK, &ends, nullptr);
    // Only for the moments a child is started with them let through (with_end_requests_let_through).
    struct sigaction action {};
    action.sa_handler = [](int signal) { taken_while_let_through[signal] = true; };
    action.sa_flags = SA_RESTART;
    action.sa_mask = ends;
    for (int signal : kEndSignals) ::sigaction(signal, &action, nullptr);
}

void on_end_request(std::function<void()> handler) {
    const sigset_t ends = end_signals();
    const int fd = ::signalfd(-1, &ends, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) fatal("unable to watch for end requests");
    // Kept for the rest of the process, as the watch is.
    auto* state = new Answer{std::move(handler), fd};
    // At the priority of the window events, so those that came first (the user's last move of the mini
    // clock) are followed before the exit saves the settings.
    g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, G_IO_IN, on_readable, state, nullptr);
    // A request held since the start comes before anything posted after this.
    if (end_signal_pending()) g_idle_add_full(G_PRIORITY_DEFAULT, on_held_request, state, nullptr);
}

bool end_was_requested() {
    return heard_request || end_signal_pending();
}

void with_end_requests_let_through(const std::function<void()>& start_child) {
    const sigset_t ends = end_signals();
    sigset_t before;
    ::pthread_sigmask(SIG_UNBLOCK, &ends, &before);
    start_child();
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // A request taken in between is made to wait again, for the main loop.
    for (int signal : kEndSignals)
        if (taken_while_let_through[signal].exchange(false)) ::kill(::getpid(), signal);
}

}  // namespace vt::platform
