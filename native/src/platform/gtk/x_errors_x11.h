#pragma once
// X errors that nobody waits for never end the program.

#include <gdk/gdk.h>

namespace vt::platform::gtk {

// A request the program or GDK makes on a window that has just gone (as the window manager takes its
// frames down at the end of a session, and the windows in them with them) comes back as an X error.
// GDK's handler ends the process with status 1 on an error outside its traps; from here on such an
// error is written to standard error once and the program goes on. The traps GDK and the program push
// (gdk_x11_display_error_trap_push) still take their own errors. Call it once, on the main thread, right
// after GDK has opened `display`.
void keep_x_errors_from_ending(GdkDisplay* display);

}  // namespace vt::platform::gtk
