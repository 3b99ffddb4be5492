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
    Atom stacking_atom() const { return stacking_; }
    // A property of a managed window that read_window reads.
    bool is_window_property(Atom property) const;

    // The pieces of a stacked read, for a reader that keeps what has not changed.
    std::vector<Window> listed() const;
    // The root's children, bottom to top: the frames the window manager put its windows in.
    std::vector<Window> root_children() const;
    // The root's child that holds `window`, or the window itself when it has none; None once gone.
    // One round trip per level of the frame.
    Window frame_of(Window window) const;
    // Empty once the window is gone.
    std::optional<ClientWindow> read_window(Window id) const;

private:
    std::vector<ClientWindow> read_windows(const std::vector<Window>& ids) const;

    Display* display_;
    Atom stacking_ = None, pid_ = None, state_ = None, state_fullscreen_ = None, state_hidden_ = None;
    Atom type_ = None, type_desktop_ = None, type_dock_ = None;
    Atom frame_extents_ = None, gtk_frame_extents_ = None;
};

}  // namespace vt::platform::gtk
