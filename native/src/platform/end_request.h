#pragma once
// The system asking the program to end: the session ends, the machine shuts down, or the user
// pressed Ctrl-C in the terminal that started it.

#include <functional>

namespace vt::platform {

// Calls `handler` on the main thread each time the system asks the program to end, instead of the
// program being killed on the spot. Call it on the main thread once the desktop has started;
// defined in platform/gtk (SIGTERM, SIGHUP and SIGINT through the GLib main loop).
void on_end_request(std::function<void()> handler);

}  // namespace vt::platform
