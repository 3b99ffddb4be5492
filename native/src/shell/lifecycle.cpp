#include "shell/lifecycle.h"

#include <algorithm>
#include <filesystem>

#include "shell/effects.h"
#include "shell/first_face.h"
#include "shell/shortcuts.h"
#include "shell/tray.h"
#include "state/config_dir.h"
#include "state/files.h"

namespace vt::shell {

bool launched_at_login(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--autostart") != args.end();
}

bool setup(Shell& shell, const std::vector<std::string>& args, const std::string& png) {
    std::filesystem::path dir = resolve_config_dir();
    remove_abandoned_saves(dir);
    Settings settings = read_settings_file(dir);
    Account account = read_account_file(dir);
    bool show = !(launched_at_login(args) && settings.general.start_hidden);
    shell.app = make_app(std::move(dir), std::move(settings), std::move(account));

    // The face windows first: their pages start loading while the tray and the shortcuts are set up.
    shell.parts.faces.sync_clock_windows();
    shell.parts.faces.sync_mini_window();
    if (!create_tray(shell, png)) return false;
    register_shortcuts(shell);
    apply_autostart(shell);
    show_main_window_after_faces(shell, show);
    shell.parts.background.start();
    return true;
}

bool allow_exit(Shell& shell, std::optional<int> code) {
    // An end request may come before setup has made the state.
    return code.has_value() ||
           (shell.app && with_lock(shell.app->rt, [](const Runtime& rt) { return rt.quitting; }));
}

void on_program_exit(Shell& shell) {
    if (shell.app) save_at_the_end(shell);
    shell.parts.background.release_keep_awake();
}

void on_display_lost(Shell& shell) {
    // Standard error alone tells of a failure: the notification server ends with the session.
    if (shell.app && save_settings(*shell.app) != 0) report_unsaved_settings(shell);
}

void on_second_instance(Shell& shell, const std::vector<std::string>& args) {
    if (launched_at_login(args)) return;
    show_main_window(shell, true);
}

}  // namespace vt::shell
