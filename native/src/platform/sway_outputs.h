#pragma once
// sway's outputs, read over its IPC socket ($SWAYSOCK) with GET_OUTPUTS.

#include <string>
#include <string_view>
#include <vector>

#include "platform/xwayland_outputs.h"

namespace vt::platform {

// The active outputs of a GET_OUTPUTS reply; none from a reply that cannot be read.
std::vector<SessionOutput> sway_outputs_from_reply(std::string_view reply);

// The outputs of the sway listening at `socket_path`; none when it cannot be asked within 0.5 s.
std::vector<SessionOutput> read_sway_outputs(const std::string& socket_path);

}  // namespace vt::platform
