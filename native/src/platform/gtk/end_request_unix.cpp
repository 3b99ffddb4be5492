#include <glib-unix.h>

#include <csignal>

#include "platform/end_request.h"
#include "platform/loop.h"

namespace vt::platform {
namespace {

using Handler = std::function<void()>;

// GLib turns the signal into a source of the main context: this runs on the main thread, outside
// the signal handler, so it may do anything the program does.
gboolean on_signal(gpointer data) {
    run_guarded("ending the program on request", *static_cast<Handler*>(data));
    return G_SOURCE_CONTINUE;
}

void delete_handler(gpointer data) {
    delete static_cast<Handler*>(data);
}

}  // namespace

void on_end_request(std::function<void()> handler) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // At the priority of the window events, so those that came first (the user's last move of
        // the mini clock) are followed before the exit saves the settings.
        g_unix_signal_add_full(G_PRIORITY_DEFAULT, signal, on_signal, new Handler(handler), delete_handler);
    }
}

}  // namespace vt::platform
