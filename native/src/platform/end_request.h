#pragma once
// The system asking the program to end: the session ends, the machine shuts down, or the user
// pressed Ctrl-C in the terminal that started it; or the display goes away with the session.

#include <functional>

namespace vt::platform {

// Calls `handler` on the main thread each time the system asks the program to end, instead of the
// program being killed on the spot. Call it on the main thread once the desktop has started;
// defined in platform/gtk (SIGTERM, SIGHUP and SIGINT through the GLib main loop).
void on_end_request(std::function<void()> handler);

// Calls `handler` when the connection to the display breaks (its server ended without a signal to the
// program first: xinit as the window manager exits, a display manager at logout, Xwayland with its
// compositor), then ends the process with status 0. It runs once, on whichever thread noticed, while
// the others wait: it may neither use the display nor wait for the main thread, which may be stuck
// on the broken connection. Call it once, after the desktop has started; defined in platform/gtk.
void on_display_lost(std::function<void()> handler);

}  // namespace vt::platform
