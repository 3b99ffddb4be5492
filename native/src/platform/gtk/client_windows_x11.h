#pragma once
// The window manager's managed top-level windows (EWMH _NET_CLIENT_LIST_STACKING), read on a display
// connection that only one thread uses. Not every window manager keeps that list in stacking order
// (fluxbox lists windows in the order they were mapped); the X server's order of the root's children is
// the real stacking.

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "platform/fullscreen_scan.h"

namespace vt::platform::gtk {

class ClientWindowReader {
public:
    explicit ClientWindowReader(Display* display);

    // In the window manager's list order; empty when the list cannot be read.
    std::vector<ClientWindow> read() const;
    // Bottom to top as the X server stacks their frames: one more round trip for the root's children
    // and one per level of each window's frame.
    std::vector<ClientWindow> read_stacked() const;
    Atom stacking_atom() const { return stacking_; }

private:
    std::vector<Window> listed() const;
    std::vector<Window> stacked() const;
    std::vector<ClientWindow> read_windows(const std::vector<Window>& ids) const;
    std::optional<ClientWindow> read_window(Window id) const;

    Display* display_;
    Atom stacking_ = None, pid_ = None, state_ = None, state_fullscreen_ = None, state_hidden_ = None;
    Atom type_ = None, type_desktop_ = None, type_dock_ = None;
    Atom frame_extents_ = None, gtk_frame_extents_ = None;
};

}  // namespace vt::platform::gtk
