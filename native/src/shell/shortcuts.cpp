/*
 * Turns the settings' shortcut texts into global key grabs and a map from grab id to field name in
 * App.shortcut_actions. A key event passes the press gate, looks that map up and runs the named
 * action. Start at login follows General.autostart, compared with what the system reports.
 */
#include "shell/shortcuts.h"

#include <cctype>

#include "shell/accelerator.h"
#include "shell/actions.h"

namespace vt::shell {

namespace {

// An empty text is blank too, so an empty field is skipped rather than reported as failed.
bool blank(const std::string& text) {
    for (unsigned char c : text) {
        if (std::isspace(c) == 0) return false;
    }
    return true;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> shortcut_fields(const Shortcuts& s) {
    return {{"main", s.main},   {"clocks", s.clocks}, {"mini", s.mini}, {"pomo", s.pomo},
            {"timer", s.timer}, {"stop", s.stop},     {"next", s.next}, {"saver", s.saver}};
}

std::vector<std::string> register_shortcuts(Shell& shell) {
    Shortcuts texts = with_lock(shell.app->settings, [](const Settings& s) { return s.shortcuts; });
    ShortcutActions actions;
    std::vector<std::string> failed;
    platform::call_main([&] {
        shell.os.shortcuts.unregister_all();
        // Ids held before belong to grabs just dropped; clearing the gate keeps a reused id from
        // being taken as still held.
        shell.presses.clear();
        for (const auto& [field, text] : shortcut_fields(texts)) {
            if (blank(text)) continue;
            std::optional<platform::Accelerator> accelerator = parse_accelerator(text);
            std::optional<platform::Shortcuts::Id> id;
            if (accelerator) id = shell.os.shortcuts.register_shortcut(*accelerator);
            if (id) {
                actions[*id] = field;
            } else {
                failed.push_back(field);
            }
        }
    });
    // The new map replaces the old one whole, and fields that failed have no entry in it.
    with_lock(shell.app->shortcut_actions, [&actions](ShortcutActions& map) { map = std::move(actions); });
    return failed;
}

void on_shortcut(Shell& shell, platform::Shortcuts::Id id, platform::KeyState state) {
    if (!shell.presses.should_run(id, state)) return;
    std::optional<std::string> action =
        with_lock(shell.app->shortcut_actions, [id](const ShortcutActions& map) {
            auto found = map.find(id);
            // The name is copied out, so act runs after the lock is released.
            return found == map.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
    if (action) act(shell, *action);
}

void apply_autostart(Shell& shell) {
    bool wanted = with_lock(shell.app->settings, [](const Settings& s) { return s.general.autostart; });
    // An unknown state (nullopt) counts as not enabled: with the setting on, enable is called;
    // with it off, nothing is done.
    std::optional<bool> enabled = shell.os.autostart.is_enabled();
    // Errors of enable and disable are dropped: the setting stays as the user chose it.
    if (wanted && enabled != true) shell.os.autostart.enable();
    if (!wanted && enabled == true) shell.os.autostart.disable();
}

}  // namespace vt::shell
