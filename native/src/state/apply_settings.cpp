#include "state/apply_settings.h"

#include "state/clock.h"

namespace vt {

nlohmann::json apply_settings(App& app, Settings next, SettingsEffects& effects) {
    Settings old = with_lock(app.settings, [](const Settings& s) { return clone_settings(s); });

    with_lock(app.settings, [&next](Settings& stored) {
        next.synced = stored.synced;
        next.mini.x = stored.mini.x;
        next.mini.y = stored.mini.y;
        next.mini.w = stored.mini.w;
        next.mini.h = stored.mini.h;
        next.changed = now_ms();
        stored = std::move(next);
    });
    effects.save_settings();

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
    return {{"badShortcuts", bad_shortcuts}};
}

}  // namespace vt
