/*
 * Works out window descriptions from settings and monitor lists without touching any window. It
 * covers full-monitor options for clock, wallpaper and saver windows, the list of wanted clock
 * windows, and the mini clock's options and starting place. Monitor geometry is in physical
 * pixels: it is divided by scale for logical window options and multiplied against logical sizes
 * for physical positions. Point tests widen to 64 bits so that x + w cannot overflow a 32-bit int.
 */
#include "wins/face_window_plan.h"

#include <algorithm>
#include <cstdint>

#include "platform/saturate.h"
#include "wins/face_url.h"
#include "wins/face_windows.h"

namespace vt::wins {

namespace {

constexpr platform::LogicalSize kMiniDefaultSize{340, 130};
constexpr platform::LogicalSize kMiniMinimumSize{160, 60};
// Used only when no monitor is listed at all.
constexpr platform::PhysicalPosition kMiniFallbackPosition{100, 100};

// This is a half-open test, so a point on an edge shared by two side-by-side monitors falls on one
// side only. The sums are widened to 64 bits before adding.
bool holds(const MonitorInfo& m, std::int64_t x, std::int64_t y) {
    return m.x <= x && x < std::int64_t{m.x} + m.w && m.y <= y && y < std::int64_t{m.y} + m.h;
}

}  // namespace

platform::WindowOptions face_window_options(const std::string& label, const std::string& url,
                                            const MonitorInfo& monitor, std::string_view kind) {
    const double s = monitor.scale;
    platform::WindowOptions options;
    options.label = label;
    options.page = "/" + url;
    options.title = "Vellumtide";
    // Dividing by scale turns the physical geometry into logical units, so a 3840 x 2160 monitor
    // at scale 2 asks for 1920 x 1080.
    options.inner_size = platform::LogicalSize{monitor.w / s, monitor.h / s};
    options.position = platform::LogicalPosition{monitor.x / s, monitor.y / s};
    options.resizable = false;
    options.visible = false;
    options.decorations = false;
    options.skip_taskbar = true;
    options.shadow = false;
    options.transparent = false;
    // Only the screen saver takes focus and stays on top, and only the wallpaper is a desktop
    // window.
    options.focus = kind == "saver";
    options.focusable = kind != "wall";  // what the user types never goes to the wallpaper
    options.always_on_top = kind == "saver";
    options.desktop = kind == "wall";
    options.background_throttling = false;
    options.web_process_group = kFaceProcessGroup;
    return options;
}

// Returns a reference into one of its arguments, so the result is valid only as long as those
// arguments are.
const Look& look_for(const Settings& settings, bool same, const Look& own) {
    return same ? settings.look : own;
}

std::vector<WantedWindow> wanted_clock_windows(const Settings& settings, bool clocks_on,
                                               const std::vector<MonitorInfo>& monitors,
                                               const std::string& lang) {
    std::vector<WantedWindow> wanted;
    if (!clocks_on) return wanted;
    for (const MonitorInfo& monitor : monitors) {
        auto entry = settings.layout.monitors.find(monitor.key);
        // A monitor missing from the layout is treated like "off", and any mode other than
        // "wallpaper" yields a clock window.
        if (entry == settings.layout.monitors.end() || entry->second.mode == "off") continue;
        const MonitorCfg& cfg = entry->second;
        const std::string kind = cfg.mode == "wallpaper" ? "wall" : "clock";
        // The kind doubles as the page's role and as the label prefix, so a wallpaper monitor
        // labelled "1" gets the window "wall-1".
        wanted.push_back({kind + "-" + monitor.label,
                          face_url(look_for(settings, cfg.same, cfg.look), kind, lang), monitor, kind});
    }
    return wanted;
}

platform::WindowOptions mini_window_options(const Mini& mini, const std::string& url) {
    platform::WindowOptions options;
    options.label = kMiniLabel;
    options.page = "/" + url;
    options.title = "Vellumtide mini";
    // Width and height fall back independently: a remembered width with no remembered height gives
    // that width by 130.
    options.inner_size = platform::LogicalSize{mini.w ? double(*mini.w) : kMiniDefaultSize.w,
                                               mini.h ? double(*mini.h) : kMiniDefaultSize.h};
    options.min_inner_size = kMiniMinimumSize;
    options.resizable = true;
    options.visible = false;
    options.decorations = false;
    options.transparent = true;
    options.composited = true;  // its page's opacity dims every repaint
    options.always_on_top = true;
    options.floating = true;        // tiling window managers would fit it to a tile
    options.all_workspaces = true;  // floating over everything, as the wallpaper clock lies under it
    options.skip_taskbar = true;
    options.shadow = false;
    options.focus = false;
    options.focusable = false;  // a click, a drag and a double click need no keyboard
    options.background_throttling = false;
    options.web_process_group = kFaceProcessGroup;
    return options;
}

platform::PhysicalPosition mini_position(const Mini& mini, const std::vector<MonitorInfo>& monitors,
                                         platform::LogicalSize size) {
    using platform::saturate;
    // The remembered corner counts only when both coordinates are set and the point lies on a
    // listed monitor; otherwise a place is recomputed.
    if (mini.x && mini.y) {
        for (const MonitorInfo& m : monitors) {
            if (holds(m, *mini.x, *mini.y)) return {*mini.x, *mini.y};
        }
    }
    if (monitors.empty()) return kMiniFallbackPosition;
    auto primary =
        std::find_if(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; });
    const MonitorInfo& m = primary == monitors.end() ? monitors.front() : *primary;
    const double s = m.scale;
    // The logical size and margins are scaled to physical pixels and clamped to int32 before
    // subtracting. A 340 x 130 mini at scale 1 on a 1920 x 1080 monitor at the origin lands at x =
    // 1920 - 372 = 1548 and y = 1080 - 210 = 870.
    const std::int64_t right =
        std::int64_t{m.x} + m.w -
        (std::int64_t{saturate<std::int32_t>(size.w * s)} + saturate<std::int32_t>(32 * s));
    const std::int64_t bottom =
        std::int64_t{m.y} + m.h -
        (std::int64_t{saturate<std::int32_t>(size.h * s)} + saturate<std::int32_t>(80 * s));
    // The 64-bit result is clamped back into int32 for the returned position.
    return {saturate<std::int32_t>(double(right)), saturate<std::int32_t>(double(bottom))};
}

std::optional<MonitorInfo> monitor_of_corner(const std::vector<MonitorInfo>& monitors,
                                             platform::PhysicalPosition corner) {
    for (const MonitorInfo& m : monitors) {
        // Probing 20 pixels inside the corner, not the corner itself, attributes a window whose
        // corner sits on an edge or just outside a monitor to that monitor.
        if (holds(m, std::int64_t{corner.x} + 20, std::int64_t{corner.y} + 20)) return m;
    }
    return std::nullopt;
}

bool is_face_label(std::string_view label) {
    // rfind(prefix, 0) == 0 is a prefix test; the mini clock is matched only by its exact label.
    return label.rfind("clock-", 0) == 0 || label.rfind("wall-", 0) == 0 || label.rfind("saver-", 0) == 0 ||
           label == kMiniLabel;
}

bool any_face_window(const std::vector<std::string>& labels) {
    return std::any_of(labels.begin(), labels.end(), is_face_label);
}

// Windows hidden after creation, such as clocks hidden for a full-screen program, do not count,
// even though any_face_window would count them.
bool any_face_shown(platform::Windows& windows) {
    const std::vector<std::string> labels = windows.labels();
    return std::any_of(labels.begin(), labels.end(), [&windows](const std::string& label) {
        return is_face_label(label) && windows.is_visible(label);
    });
}

}  // namespace vt::wins
