#pragma once
// The system asking the program to end: the session ends, the machine shuts down, or the user
// pressed Ctrl-C in the terminal that started it; or the display goes away with the session.

#include <functional>

namespace vt::platform {

// From the program's first steps: a request to end (SIGTERM, SIGHUP, SIGINT) is held until
// on_end_request answers it, instead of ending the program on the spot. The signals stay blocked on
// every thread (each inherits it from this one) and the main loop reads them (signalfd): no thread takes
// one on its own, so one sent as the program executes another in its place stays pending for the new
// image. Called before any thread starts, libraries' too (main.cpp, ahead of their initialisers); the
// end of the session during the start ends the program as it does later. Defined in platform/gtk.
void hold_end_requests();

// Calls `handler` on the main thread each time the system asks the program to end, instead of the
// program being killed on the spot; a request held since hold_end_requests comes first. Call it on
// the main thread once the desktop has started; defined in platform/gtk (SIGTERM, SIGHUP and SIGINT
// through the GLib main loop).
void on_end_request(std::function<void()> handler);

// Whether the system asked the program to end (held or heard).
bool end_was_requested();

// Runs `start_child`, which starts another program, with the end requests let through on this thread,
// so that the child does not inherit them blocked; one that comes meanwhile waits for the main loop as
// any other.
void with_end_requests_let_through(const std::function<void()>& start_child);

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

// For a program about to execute another in its place, on the thread that will: from now on, a loss of
// the display that another thread notices waits for the exec instead of ending this image, and the new
// image finds the display gone and ends as the session does. False, holding nothing, when the loss was
// noticed already. After an exec that failed, let_display_loss_through ends the program as the loss
// noticed meanwhile would have.
bool hold_display_loss();
void let_display_loss_through();

}  // namespace vt::platform
