#pragma once
// The managed windows bottom to top as the X server stacks their frames, kept between reads: each read
// asks again for the window manager's list and the root's children (two round trips), but reads a
// window only when it is new or an X event told of a change to it or to its frame. A window dragged
// over thirty others costs one window's queries a read, not thirty-one.
//
// It selects the events of each managed window it reads (structure and property changes) before the
// first read, so no change slips between; the caller selects the root's, and hands every event to
// note().

#include <X11/Xlib.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/fullscreen_scan.h"
#include "platform/gtk/client_windows_x11.h"

namespace vt::platform::gtk {

class StackedWindows {
public:
    StackedWindows(Display* display, const ClientWindowReader& reader) : display_(display), reader_(reader) {}

    // Marks the window an event tells of (a managed window, or the frame that holds one) to be read
    // again. False for an event that cannot change what is seen: a property of a managed window that
    // says nothing of its place or state (a title, a user time).
    bool note(const XEvent& event);
    std::vector<ClientWindow> read();
    // No more events from the managed windows; the next read reads every window anew.
    void stop();

private:
    struct Known {
        Window frame = None;
        ClientWindow window;
    };
    // Whether what is known of the window still holds: no event since for it or its frame, and that
    // frame is still among the root's children.
    bool still_holds(Window id, const std::unordered_map<Window, std::size_t>& heights) const;
    // The known frame unless the window was reparented or its frame is gone: moves keep the frame.
    Window frame_of(Window id, const std::unordered_map<Window, std::size_t>& heights) const;

    Display* display_;
    const ClientWindowReader& reader_;
    std::unordered_map<Window, Known> known_;  // by the managed window's id; each one's events selected
    std::unordered_set<Window> changed_;       // managed windows or frames to read again
    std::unordered_set<Window> reparented_;    // managed windows whose frame is to be found again
};

}  // namespace vt::platform::gtk
