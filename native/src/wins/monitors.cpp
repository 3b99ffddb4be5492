/*
 * Turns the display server's monitor list into the program's own. Each display gets a trimmed,
 * valid UTF-8 name and a key that stays unique when names repeat. It also gets a label "m<index>"
 * from its place in an x-then-y order. Window labels of the form "<prefix>-<monitor label>" lead
 * back to a monitor's key, and centred_on and monitor_json give placements and the JSON view.
 */
#include "wins/monitors.h"

#include <algorithm>
#include <cctype>

#include "platform/utf8.h"

namespace vt::wins {

namespace {

std::string base_name(const platform::DisplayMonitor& display) {
    std::string_view name = display.name;
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!name.empty() && blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    // A blank name falls back to the size: a 1920 by 1080 display whose name is only spaces
    // becomes "1920x1080".
    if (name.empty()) return std::to_string(display.w) + "x" + std::to_string(display.h);
    // The display server's bytes become the key stored in the settings and the name on the pages.
    return platform::to_valid_utf8(name);
}

}  // namespace

std::vector<MonitorInfo> build_monitor_list(std::vector<platform::DisplayMonitor> displays) {
    // The primary is noted by position before sorting reorders the displays; each display at that
    // position is flagged later.
    std::optional<std::pair<std::int32_t, std::int32_t>> primary_at;
    for (const auto& display : displays) {
        if (display.primary) primary_at = {display.x, display.y};
    }
    std::stable_sort(displays.begin(), displays.end(),
                     [](const auto& a, const auto& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });

    std::vector<MonitorInfo> list;
    for (const auto& display : displays) {
        MonitorInfo info;
        info.name = base_name(display);
        auto same_name = std::count_if(list.begin(), list.end(),
                                       [&](const MonitorInfo& earlier) { return earlier.name == info.name; });
        // Repeated names are numbered from the second on: three displays named "DELL", in position
        // order, get the keys "DELL", "DELL#2" and "DELL#3".
        info.key = same_name == 0 ? info.name : info.name + "#" + std::to_string(same_name + 1);
        // The label is the index in sorted order, so it shifts when a display further left or
        // above is added or removed.
        info.label = "m" + std::to_string(list.size());
        info.x = display.x;
        info.y = display.y;
        info.w = display.w;
        info.h = display.h;
        info.scale = display.scale;
        info.primary = primary_at && primary_at->first == display.x && primary_at->second == display.y;
        info.xwayland_output = display.xwayland_output;
        list.push_back(std::move(info));
    }
    return list;
}

std::vector<MonitorInfo> list_monitors(platform::Monitors& monitors) {
    return build_monitor_list(monitors.list());
}

std::optional<std::string> monitor_key_of_label(const std::vector<MonitorInfo>& monitors,
                                                std::string_view window_label) {
    std::size_t dash = window_label.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    // "saver-m1" gives "m1"; only the first dash splits, so "a-b-m1" looks for the label "b-m1".
    std::string_view label = window_label.substr(dash + 1);
    for (const auto& monitor : monitors) {
        if (monitor.label == label) return monitor.key;
    }
    return std::nullopt;
}

std::optional<std::string> monitor_of_label(platform::Monitors& monitors, std::string_view window_label) {
    // A label without a dash gets nullopt without the monitors being listed at all.
    if (window_label.find('-') == std::string_view::npos) return std::nullopt;
    return monitor_key_of_label(list_monitors(monitors), window_label);
}

platform::LogicalPosition centred_on(const MonitorInfo& monitor, platform::LogicalSize size) {
    double s = monitor.scale;
    // Physical coordinates are divided by the scale: a monitor at x 0, 2560 wide at scale 2, is
    // 1280 logical units wide, so a 360-wide window starts at (1280 - 360) / 2 = 460.
    return {monitor.x / s + (monitor.w / s - size.w) * 0.5, monitor.y / s + (monitor.h / s - size.h) * 0.5};
}

nlohmann::json monitor_json(const MonitorInfo& monitor) {
    return nlohmann::json{{"key", monitor.key}, {"label", monitor.label}, {"name", monitor.name},
                          {"x", monitor.x},     {"y", monitor.y},         {"w", monitor.w},
                          {"h", monitor.h},     {"scale", monitor.scale}, {"primary", monitor.primary}};
}

}  // namespace vt::wins
