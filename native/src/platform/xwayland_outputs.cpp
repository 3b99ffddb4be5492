#include "platform/xwayland_outputs.h"

#include <algorithm>
#include <cctype>

namespace vt::platform {

bool is_numbered_xwayland_output(std::string_view name) {
    constexpr std::string_view prefix = "XWAYLAND";
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
    name.remove_prefix(prefix.size());
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool any_numbered_xwayland_output(const std::vector<DisplayMonitor>& monitors) {
    return std::any_of(monitors.begin(), monitors.end(),
                       [](const DisplayMonitor& m) { return is_numbered_xwayland_output(m.name); });
}

void name_xwayland_outputs(std::vector<DisplayMonitor>& monitors, const std::vector<SessionOutput>& outputs) {
    for (DisplayMonitor& monitor : monitors) {
        if (!is_numbered_xwayland_output(monitor.name)) continue;
        monitor.xwayland_output = monitor.name;
        const auto at_its_place = [&monitor](const SessionOutput& output) {
            return output.x == monitor.x && output.y == monitor.y && output.w == monitor.w &&
                   output.h == monitor.h;
        };
        // Mirrored outputs share a place: which is which cannot be told.
        if (std::count_if(outputs.begin(), outputs.end(), at_its_place) != 1) continue;
        const SessionOutput& output = *std::find_if(outputs.begin(), outputs.end(), at_its_place);
        if (!output.connector.empty()) monitor.name = output.connector;
    }
}

}  // namespace vt::platform
