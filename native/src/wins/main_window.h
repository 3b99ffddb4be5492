#pragma once
// The main window: created once, then raised or hidden; closing it hides it to the tray or quits.

#include "platform/loop.h"
#include "platform/monitors.h"
#include "platform/window.h"
#include "state/app.h"

namespace vt::wins {

inline constexpr const char* kMainLabel = "main";

struct MainWindowDeps {
    AppHandle app;
    platform::Windows& windows;
    platform::Monitors& monitors;
    platform::Loop& loop;
};

// Builds the window when there is none (visible exactly when `show`); otherwise, when `show`,
// un-minimises, shows and focuses it.
void show_main_window(const MainWindowDeps& deps, bool show);

// The "main" action: hides the main window while it is on screen (shown and not minimised),
// otherwise brings it back.
void toggle_main_window(const MainWindowDeps& deps);

}  // namespace vt::wins
