#pragma once
// Requests to the window manager about one of our windows: client messages sent to the root window, as
// the EWMH and the older GNOME hints define them.

#include <gdk/gdk.h>

#include <array>

namespace vt::platform::gtk {

// The request's data words; unused ones are 0.
using WmRequestData = std::array<long, 5>;

// Sends `message` about `window`; nothing when it is not an X11 window.
void send_wm_request(GdkWindow* window, const char* message, const WmRequestData& data);

// _NET_ACTIVE_WINDOW from "a pager or other client acting for the user": the user asked for the window
// (tray, shortcut, an alarm set to show it), so no window manager's focus-stealing prevention applies.
void activate_for_user(GdkWindow* window);

// _NET_RESTACK_WINDOW: `window` directly under `sibling`, within the window manager's layers.
void restack_under(GdkWindow* window, GdkWindow* sibling);

// _NET_WM_STATE full screen taken away and given again, for a window that is full screen already.
void renew_full_screen(GdkWindow* window);

// _NET_WM_STATE "above" taken away and given again, for a window that is kept above already.
void renew_keep_above(GdkWindow* window);

}  // namespace vt::platform::gtk
