#pragma once
// The program's life: start-up, exit requests, the end, and later launches.

#include <optional>
#include <string>
#include <vector>

#include "shell/services.h"

namespace vt::shell {

// True when one argument is exactly "--autostart".
bool launched_at_login(const std::vector<std::string>& args);

// The first start-up: reads the files, makes the state, the face windows, the tray icon, the
// shortcuts, start at login and the main window, and starts the background threads. False when the
// tray icon cannot be made.
bool setup(Shell& shell, const std::vector<std::string>& args, const std::string& tray_png);

// Whether an exit request may end the program: one without a code (the last window went away)
// only while the program is quitting.
bool allow_exit(Shell& shell, std::optional<int> code);

// The program ends: the settings are saved and the display may sleep again.
void on_program_exit(Shell& shell);

// The display went away with the session: the settings are saved as at the program's end, on the
// calling thread and with nothing that needs the display (the screen saver went with it).
void on_display_lost(Shell& shell);

// A later launch handed its arguments over: show the main window unless it came from the login.
void on_second_instance(Shell& shell, const std::vector<std::string>& args);

}  // namespace vt::shell
