#pragma once
// What a face window shows besides the time: its "face" payload.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "state/settings.h"

namespace vt::wins {

// The window label up to its first "-", or the whole label: "clock" for clock-m0, "mini" for mini.
std::string role_of_label(std::string_view label);

// {"dim", "off", "opacity", "role", "showWidgets", "widgets"} for the window `label` on the
// monitor `monitor_key` (none for windows of no monitor), from copies of the runtime block's
// `off` and `fs` and of the settings.
nlohmann::json face_payload(std::string_view label, const std::optional<std::string>& monitor_key, bool off,
                            const std::unordered_set<std::string>& fs, const Settings& settings);

}  // namespace vt::wins
