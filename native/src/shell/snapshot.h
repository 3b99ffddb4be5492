#pragma once
// The whole state for the main window, and a face window's first payload.

#include <nlohmann/json.hpp>
#include <string>

#include "shell/services.h"

namespace vt::shell {

// {"account", "autostart", "lang", "monitors", "os", "rt", "settings", "version"}.
nlohmann::json get_all(Shell& shell);

// The face payload of the window `label` plus "timer" and "lang".
nlohmann::json face_hello(Shell& shell, const std::string& label);

}  // namespace vt::shell
