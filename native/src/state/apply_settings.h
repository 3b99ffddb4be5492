#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "state/app.h"

// The one path by which a whole new settings value takes effect.
namespace vt {

// What the rest of the program does when the settings change, in the order apply_settings asks.
class SettingsEffects {
public:
    virtual ~SettingsEffects() = default;
    virtual void save_settings() = 0;
    virtual void apply_autostart() = 0;
    virtual std::vector<std::string> register_shortcuts() = 0;  // names of the failed shortcuts
    virtual void sync_clock_windows() = 0;
    virtual void sync_mini_window() = 0;
    virtual void set_saver(bool on) = 0;
    virtual void refresh_tray_menu() = 0;
    virtual void refresh_tray_tooltip() = 0;
    virtual void push_face() = 0;
    virtual void emit_desk(const nlohmann::json& payload) = 0;
};

// Replaces the settings with `next`, keeping the stored `synced` and mini-clock geometry and
// stamping `changed` with now_ms; saves; then brings start at login (only when it changed),
// shortcuts, windows, screen saver (stopped when switched off), tray and pages in line.
// Returns {"badShortcuts": [...]}, or none when the settings' file would pass its bound
// (change_settings_within_bound): nothing changes then.
std::optional<nlohmann::json> apply_settings(App& app, Settings next, SettingsEffects& effects);

}  // namespace vt
