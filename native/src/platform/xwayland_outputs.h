#pragma once
// Xwayland before 23.1 names its outputs XWAYLAND0, XWAYLAND1, … in the order they appear, not by
// connector: a monitor unplugged and plugged in again comes back under the next number. The session
// (the compositor) knows each output's connector and place; an Xwayland output takes the connector of
// the session's output at its place and size.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/monitors.h"

namespace vt::platform {

// One output as the session lays it out, in the X screen's pixels.
struct SessionOutput {
    std::string connector;  // "DP-1", "HDMI-A-1"
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
};

// "XWAYLAND" followed by digits only.
bool is_numbered_xwayland_output(std::string_view name);

// Notes each numbered Xwayland output's X name in `xwayland_output` and names it by the connector of
// the one session output with its place and size; one with none or several such keeps its X name.
void name_xwayland_outputs(std::vector<DisplayMonitor>& monitors, const std::vector<SessionOutput>& outputs);

// Whether any monitor is a numbered Xwayland output.
bool any_numbered_xwayland_output(const std::vector<DisplayMonitor>& monitors);

}  // namespace vt::platform
