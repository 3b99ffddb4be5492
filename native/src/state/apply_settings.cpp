/*
 * Replaces the whole settings value within the file's bound and saves it, then calls each effect
 * so the rest of the program catches up.
 */
#include "state/apply_settings.h"

#include "state/clock.h"
#include "state/files.h"

namespace vt {

std::optional<nlohmann::json> apply_settings(App& app, Settings next, SettingsEffects& effects) {
    // A copy from before the change, so autostart can be compared afterwards.
    Settings old = with_lock(app.settings, [](const Settings& s) { return clone_settings(s); });

    const bool taken = change_settings_within_bound(app, [&next](Settings& settings) {
        // The lambda runs under the settings lock on a clone of the stored value, so the stored
        // sync stamp and mini-clock position and size win over what next carries.
        next.synced = settings.synced;
        next.mini.x = settings.mini.x;
        next.mini.y = settings.mini.y;
        next.mini.w = settings.mini.w;
        next.mini.h = settings.mini.h;
        next.changed = now_ms();
        settings = std::move(next);
    });
    if (!taken) return std::nullopt;
    effects.save_settings();

    // Read back after the change, because next has been moved from.
    Settings current = with_lock(app.settings, [](const Settings& s) { return clone_settings(s); });
    if (current.general.autostart != old.general.autostart) effects.apply_autostart();
    std::vector<std::string> bad_shortcuts = effects.register_shortcuts();
    effects.sync_clock_windows();
    effects.sync_mini_window();
    if (!current.saver.enabled && with_lock(app.rt, [](const Runtime& rt) { return rt.saver; })) {
        effects.set_saver(false);
    }
    effects.refresh_tray_menu();
    effects.refresh_tray_tooltip();
    effects.push_face();
    effects.emit_desk({{"t", "settings"}});
    return nlohmann::json{{"badShortcuts", bad_shortcuts}};
}

}  // namespace vt
