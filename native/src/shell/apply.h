#pragma once
// Applying a whole new settings value to the running program.

#include <nlohmann/json.hpp>

#include "shell/services.h"

namespace vt::shell {

// apply_settings with the program's own effects; returns {"badShortcuts": [...]}, or, when the
// settings' file would pass its bound, kSettingsTooLarge with the user told and nothing changed.
TaskResult apply_new_settings(Shell& shell, Settings next);

}  // namespace vt::shell
