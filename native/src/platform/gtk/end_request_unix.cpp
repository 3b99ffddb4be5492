#include <glib-unix.h>
#include <pthread.h>

#include <atomic>
#include <csignal>

#include "platform/end_request.h"
#include "platform/loop.h"

namespace vt::platform {
namespace {

using Handler = std::function<void()>;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Written from a signal handler: lock-free.
std::atomic<bool> held_request{false};
std::atomic<bool> heard_request{false};

// GLib turns the signal into a source of the main context: this runs on the main thread, outside
// the signal handler, so it may do anything the program does.
gboolean on_signal(gpointer data) {
    heard_request = true;
    run_guarded("ending the program on request", *static_cast<Handler*>(data));
    return G_SOURCE_CONTINUE;
}

gboolean on_held_request(gpointer data) {
    on_signal(data);
    return G_SOURCE_REMOVE;
}

void delete_handler(gpointer data) {
    delete static_cast<Handler*>(data);
}

}  // namespace

void hold_end_requests() {
    struct sigaction action {};
    action.sa_handler = [](int) { held_request = true; };
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigset_t ends;
    sigemptyset(&ends);
    for (int signal : kEndSignals) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&ends, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &ends, nullptr);
}

void on_end_request(std::function<void()> handler) {
    for (int signal : kEndSignals) {
        // At the priority of the window events, so those that came first (the user's last move of
        // the mini clock) are followed before the exit saves the settings.
        g_unix_signal_add_full(G_PRIORITY_DEFAULT, signal, on_signal, new Handler(handler), delete_handler);
    }
    if (held_request)
        g_idle_add_full(G_PRIORITY_DEFAULT, on_held_request, new Handler(handler), delete_handler);
}

bool end_was_requested() {
    return held_request || heard_request;
}

}  // namespace vt::platform
