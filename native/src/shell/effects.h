#pragma once
// Small steps many shell operations share.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/services.h"
#include "wins/main_window.h"

namespace vt::shell {

// Saves the settings; a failure is told once per run of failures (tell_unsaved_settings).
void save(Shell& shell);
// When saves of the settings fail and the user was not told yet: writes the line on standard error and
// returns the notification's text, "Settings cannot be saved: <cause>" in the user's language.
std::optional<std::string> report_unsaved_settings(Shell& shell);
// The same line, and the notification sent from a worker: the caller never waits for the server.
void tell_unsaved_settings(Shell& shell);
// Saves the settings as this program ends (or hands over to another): a failure is told at once,
// rather than from a worker the end would not wait for.
void save_at_the_end(Shell& shell);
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
