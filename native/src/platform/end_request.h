#pragma once
// The system asking the program to end: the session ends, the machine shuts down, or the user
// pressed Ctrl-C in the terminal that started it; or the display goes away with the session.

#include <functional>

namespace vt::platform {

// From the program's first steps: a request to end (SIGTERM, SIGHUP, SIGINT) is held until
// on_end_request answers it, instead of ending the program on the spot. The signals are let through
// here: a program that starts another in its place blocks them across the exec, so that one sent in
// between waits for the new image. Call it on the main thread before any other thread starts; defined
// in platform/gtk.
void hold_end_requests();

// Calls `handler` on the main thread each time the system asks the program to end, instead of the
// program being killed on the spot; a request held since hold_end_requests comes first. Call it on
// the main thread once the desktop has started; defined in platform/gtk (SIGTERM, SIGHUP and SIGINT
// through the GLib main loop).
void on_end_request(std::function<void()> handler);

// Whether the system asked the program to end (held or heard).
bool end_was_requested();

// Calls `handler` when the connection to the display breaks (its server ended without a signal to the
// program first: xinit as the window manager exits, a display manager at logout, Xwayland with its
// compositor), then ends the process with status 0. It runs once, on whichever thread noticed, while
// the others wait: it may neither use the display nor wait for the main thread, which may be stuck
// on the broken connection. Called before the desktop starts, it covers the start as well; a later
// call gives the handler from then on. Defined in platform/gtk.
void on_display_lost(std::function<void()> handler);

// Whether the display has gone: its loss was noticed, or a new connection to it fails (its server ended
// and no connection of the program has noticed yet).
bool display_has_gone();

}  // namespace vt::platform
