#pragma once
// What the face windows should be, worked out from plain values: window options, the wanted clock and
// wallpaper windows, the mini clock's first place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "state/records.h"
#include "state/settings.h"

namespace vt::wins {

// The options of a "clock", "wall" or "saver" window covering `monitor`.
platform::WindowOptions face_window_options(const std::string& label, const std::string& url,
                                            const MonitorInfo& monitor, std::string_view kind);

struct WantedWindow {
    std::string label;  // kind + "-" + monitor label
    std::string url;
    MonitorInfo monitor;
    std::string kind;  // "clock" or "wall"
    bool operator==(const WantedWindow&) const = default;
};

// One window per monitor set to "clock" (any mode but "off" and "wallpaper") or "wallpaper", in list
// order; none while the clocks are switched off.
std::vector<WantedWindow> wanted_clock_windows(const Settings& settings, bool clocks_on,
                                               const std::vector<MonitorInfo>& monitors,
                                               const std::string& lang);

// The look a window shows: the global look when `same`, else its own.
const Look& look_for(const Settings& settings, bool same, const Look& own);

// The mini clock's options; its size is the remembered one or 340 x 130.
platform::WindowOptions mini_window_options(const Mini& mini, const std::string& url);

// Where a new mini clock goes: its remembered corner when that lies on a monitor, else 32 x 80 logical
// pixels in from the bottom-right corner of the primary (or first) monitor, else (100, 100).
platform::PhysicalPosition mini_position(const Mini& mini, const std::vector<MonitorInfo>& monitors,
                                         platform::LogicalSize size);

// The first monitor holding the point 20 pixels right of and below a window's top-left corner.
std::optional<MonitorInfo> monitor_of_corner(const std::vector<MonitorInfo>& monitors,
                                             platform::PhysicalPosition corner);

// Whether a clock, wallpaper, screen-saver or mini window is among `labels`.
bool any_face_window(const std::vector<std::string>& labels);
// A face window is shown (not hidden for a full-screen program): only then can anybody see a face.
bool any_face_shown(platform::Windows& windows);
// A clock, wallpaper, screen-saver or mini clock window's label.
bool is_face_label(std::string_view label);

}  // namespace vt::wins
