#pragma once
// Small steps many shell operations share.

#include <nlohmann/json.hpp>
#include <string>

#include "shell/services.h"
#include "wins/main_window.h"

namespace vt::shell {

void save(Shell& shell);
// For a change the pages did not send: saves the settings and has every page read them again, so
// none sends its old copy back with its next change.
void settings_changed(Shell& shell);
void emit_state(Shell& shell);
void emit_desk(Shell& shell, const nlohmann::json& payload);
wins::MainWindowDeps main_window(Shell& shell);
// Both tell the background threads: the full-screen scan runs while the main window shows.
void show_main_window(Shell& shell, bool show);
void toggle_main_window(Shell& shell);
// A desktop notification, only while General.notify is on.
void notify(Shell& shell, const std::string& title, const std::string& text);

}  // namespace vt::shell
