#pragma once
// The eight global shortcuts and start at login, kept in line with the settings.

#include <string>
#include <utility>
#include <vector>

#include "platform/shortcuts.h"
#include "shell/services.h"
#include "state/settings.h"

namespace vt::shell {

// The shortcut fields by name, in their order.
std::vector<std::pair<std::string, std::string>> shortcut_fields(const Shortcuts& shortcuts);

// Drops every grab and registers each non-blank Shortcuts text anew; returns the names of the
// fields whose text did not parse or could not be registered (taken elsewhere or by an earlier
// field). Any thread: the grabs are made on the main thread.
std::vector<std::string> register_shortcuts(Shell& shell);

// The global-shortcut handler: runs the action of a new press.
void on_shortcut(Shell& shell, platform::Shortcuts::Id id, platform::KeyState state);

// Brings the start-at-login entry in line with General.autostart.
void apply_autostart(Shell& shell);

}  // namespace vt::shell
