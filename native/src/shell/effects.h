#pragma once
// Small steps many shell operations share.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/services.h"
#include "wins/main_window.h"

namespace vt::shell {

// The error text of a change of the settings refused because their file would pass its bound.
inline constexpr const char* kSettingsTooLarge = "settings_too_large";

// Saves the settings; a failure is told once per run of failures (tell_unsaved_settings).
void save(Shell& shell);
// Changes the settings as the user asked, unless their file would then pass its bound
// (change_settings_within_bound): false then, and the user is told (refuse_settings_change).
bool change_settings(Shell& shell, const std::function<void(Settings&)>& change);
// Tells the user of a change of the settings refused for their file's bound, as of a failed save;
// gives the command's error text, kSettingsTooLarge.
std::string refuse_settings_change(Shell& shell);
// When saves of the settings fail and the user was not told yet: writes the line on standard error and
// returns the notification's text, "Settings cannot be saved: <cause>" in the user's language.
std::optional<std::string> report_unsaved_settings(Shell& shell);
// The same line, and the notification sent from a worker: the caller never waits for the server.
void tell_unsaved_settings(Shell& shell);
// Tells the user that what `key` names ("settings_unsaved", "signin_unsaved", "signout_unsaved") cannot
// be saved, with the cause of `error`: the line on standard error and the notification, sent from a
// worker. Gives the text in the user's language.
std::string tell_unsaved(Shell& shell, std::string_view key, int error);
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
