#pragma once
// The window manager's managed top-level windows (EWMH _NET_CLIENT_LIST_STACKING), read on a display
// connection that only one thread uses.

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "platform/fullscreen_scan.h"

namespace vt::platform::gtk {

class ClientWindowReader {
public:
    explicit ClientWindowReader(Display* display);

    // Bottom to top; empty when the list cannot be read.
    std::vector<ClientWindow> read() const;
    // The ids of the list alone, bottom to top.
    std::vector<Window> stacking() const;
    Atom stacking_atom() const { return stacking_; }

private:
    std::optional<ClientWindow> read_window(Window id) const;

    Display* display_;
    Atom stacking_ = None, pid_ = None, state_ = None, state_fullscreen_ = None, state_hidden_ = None;
    Atom type_ = None, type_desktop_ = None, type_dock_ = None;
    Atom frame_extents_ = None, gtk_frame_extents_ = None;
};

}  // namespace vt::platform::gtk
