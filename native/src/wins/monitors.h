#pragma once
// The core's view of the displays: keyed, labelled and ordered by position.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/monitors.h"
#include "platform/window.h"
#include "state/records.h"

namespace vt::wins {

// Ordered by x, then y (stable), with keys, labels and names as above; `primary` is set on every
// monitor at the position of the one the window system calls primary.
std::vector<MonitorInfo> build_monitor_list(std::vector<platform::DisplayMonitor> displays);

std::vector<MonitorInfo> list_monitors(platform::Monitors& monitors);

// The key of the monitor whose label is the part of `window_label` after its first "-".
std::optional<std::string> monitor_key_of_label(const std::vector<MonitorInfo>& monitors,
                                                std::string_view window_label);
std::optional<std::string> monitor_of_label(platform::Monitors& monitors, std::string_view window_label);

// The top-left corner, in logical units, of a window of `size` centred on `monitor`.
platform::LogicalPosition centred_on(const MonitorInfo& monitor, platform::LogicalSize size);

// {"h", "key", "label", "name", "primary", "scale", "w", "x", "y"}.
nlohmann::json monitor_json(const MonitorInfo& monitor);

}  // namespace vt::wins
