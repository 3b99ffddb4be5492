#pragma once
// Which monitors another program's window fills.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/fullscreen_scan.h"
#include "state/records.h"

namespace vt::feeds {

// The monitor a window lies on most, by area of overlap; none when it touches none.
std::optional<std::size_t> monitor_of_window(const platform::ClientWindow& window,
                                             const std::vector<MonitorInfo>& monitors);

struct WindowCover {
    std::uint64_t window = 0;
    std::string monitor_key;
};

// The shown windows of other programs that fill their monitor (full screen, or at least as large as
// the monitor in every direction), each with the key of that monitor, bottom to top. Desktop and
// dock windows and the windows of process `own_pid` never count.
std::vector<WindowCover> covering_windows(const std::vector<platform::ClientWindow>& windows,
                                          const std::vector<MonitorInfo>& monitors, std::int64_t own_pid);

// The keys of the monitors that some window covers.
std::unordered_set<std::string> covered_monitor_keys(const std::vector<WindowCover>& covers);

// The windows of `targets` that lie wholly under shown windows stacked above them, together or alone
// (`windows` bottom to top, as the window manager stacks them), each with its decorations and without
// its shadows. Desktop windows (wallpapers, desktop
// icons) and the windows of `see_through` never cover; a target missing from `windows` is not covered.
std::unordered_set<std::uint64_t> windows_under_others(const std::vector<platform::ClientWindow>& windows,
                                                       const std::unordered_set<std::uint64_t>& targets,
                                                       const std::unordered_set<std::uint64_t>& see_through);

}  // namespace vt::feeds
