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

// Whether the named manager keeps a desktop-type window below every other window. Those that Xwayland
// runs under sway and the other wlroots compositors ("wlroots wm") and under weston ("Weston WM") do
// not: sway floats it over every tiled window, weston places it as an ordinary window.
bool keeps_desktop_windows_below(std::string_view wm_name);

// The manager of the display GDK opened; defined in platform/gtk.
std::unique_ptr<WindowManager> make_x11_window_manager();

}  // namespace vt::platform
