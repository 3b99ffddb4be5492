#pragma once
// The tray icon "main": its menu and tooltip rebuilt whole from copies of the state.

#include <string>
#include <vector>

#include "platform/tray.h"
#include "shell/services.h"

namespace vt::shell {

std::vector<platform::MenuEntry> build_tray_menu(Shell& shell);
// Any thread: the icon is changed on the main thread while the caller waits.
void refresh_tray_menu(Shell& shell);
void refresh_tray_tooltip(Shell& shell);

// Shows the icon with the tooltip "Vellumtide"; chosen entries run `act`, a left click shows
// the main window. False when the icon cannot be made. Main thread.
bool create_tray(Shell& shell, const std::string& png);

}  // namespace vt::shell
