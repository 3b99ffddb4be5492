#pragma once
// What the timers, the ticker and the feeds ask of the rest of the program. The shell fills it in.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vt::feeds {

class FeedEffects {
public:
    virtual ~FeedEffects() = default;
    // The native text of `key` in the user's language.
    virtual std::string text(std::string_view key) = 0;
    // A desktop notification, shown only while General.notify is on; never waits for it.
    virtual void notify(const std::string& title, const std::string& body) = 0;
    virtual void emit_state() = 0;
    virtual void emit_desk(const nlohmann::json& payload) = 0;
    virtual void show_main_window() = 0;
    virtual void refresh_tray_tooltip() = 0;
    virtual void refresh_tray_menu() = 0;
    virtual void sync_clock_windows() = 0;
    virtual void sync_mini_window() = 0;
    virtual void set_saver(bool on) = 0;
    // Saves the settings the feeds changed and has every page read them again.
    virtual void settings_changed() = 0;
    // Pushes the settings backup on a thread of its own; the caller does not wait.
    virtual void start_backup() = 0;
    // A save of the settings failed: the user learns why, once per run of failures; never waits.
    virtual void settings_unsaved() = 0;
};

}  // namespace vt::feeds
