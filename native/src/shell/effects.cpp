#include "shell/effects.h"

#include "state/desk_events.h"
#include "state/files.h"

namespace vt::shell {

void save(Shell& shell) {
    save_settings(*shell.app);
}

void settings_changed(Shell& shell) {
    save(shell);
    emit_desk(shell, {{"t", "settings"}});
}

void emit_state(Shell& shell) {
    vt::emit_state(*shell.app, shell.os.bridge, [&shell] { shell.parts.faces.push_face(); });
    shell.parts.background.notice_change();
}

void emit_desk(Shell& shell, const nlohmann::json& payload) {
    vt::emit_desk(shell.os.bridge, payload);
}

wins::MainWindowDeps main_window(Shell& shell) {
    return {shell.app, shell.os.windows, shell.os.monitors, shell.os.loop};
}

void show_main_window(Shell& shell, bool show) {
    wins::show_main_window(main_window(shell), show);
    shell.parts.background.notice_change();
}

void toggle_main_window(Shell& shell) {
    wins::toggle_main_window(main_window(shell));
    shell.parts.background.notice_change();
}

void notify(Shell& shell, const std::string& title, const std::string& text) {
    if (!with_lock(shell.app->settings, [](const Settings& s) { return s.general.notify; })) return;
    shell.os.notifier.notify(title, text);
}

}  // namespace vt::shell
