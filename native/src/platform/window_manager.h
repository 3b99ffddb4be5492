#pragma once
// The window manager of the session, as far as it changes what the program's windows can do.

#include <memory>
#include <string>
#include <string_view>

namespace vt::platform {

class WindowManager {
public:
    virtual ~WindowManager() = default;
    // The name it announces (_NET_SUPPORTING_WM_CHECK's _NET_WM_NAME); empty or "unknown" when none does.
    // Any thread.
    virtual std::string name() = 0;
};

// Whether the named manager shows the windows in X's stacking order, desktop windows below all others,
// as X11 managers and GNOME's mutter do. The managers Xwayland runs under sway and the other wlroots
// compositors ("wlroots wm") and under weston ("Weston WM") do not: the compositor stacks the windows
// itself. sway floats a desktop window over every tiled one, weston places it as an ordinary window, and
// a window sway floats over another may lie under it in X's order.
bool stacking_on_screen(std::string_view wm_name);

// The manager of the display GDK opened; defined in platform/gtk.
std::unique_ptr<WindowManager> make_x11_window_manager();

}  // namespace vt::platform
