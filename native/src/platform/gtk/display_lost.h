#pragma once
// The end of the program when its display goes (platform/end_request.h, on_display_lost).

namespace vt::platform::gtk {

// Makes Xlib call the program's handler for a broken display connection in place of GDK's, which GDK
// installs as its display manager is made: call it after that, before the display opens, so that the
// start of the desktop is covered too.
void take_over_display_loss();

}  // namespace vt::platform::gtk
