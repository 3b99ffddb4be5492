/*
 * Carries out the steps many shell paths share: saving the settings and reporting failed saves,
 * refusing changes past the file bound, pushing state to the pages, and waking the background
 * threads after window changes. Failures go to standard error in English and to the user in their
 * own language. Notifications are sent from a pool task, except when the program ends.
 */
#include "shell/effects.h"

#include <cstdio>

#include "shell/texts.h"
#include "state/desk_events.h"
#include "state/files.h"

namespace vt::shell {

namespace {

// Writes "vellumtide: " and what `key` says, in English, on standard error; gives the text in the
// user's language. Both carry the cause of `error`.
std::string report_unsaved(Shell& shell, std::string_view key, int error) {
    // The cause is itself a text key. It fills the English line as it stands and is translated for
    // the user's text.
    const std::string cause = save_error_cause(error);
    std::fprintf(stderr, "vellumtide: %s\n", fill(tr("en", key), "{v}", cause).c_str());
    const std::string lang =
        ui_lang(with_lock(shell.app->settings, [](const Settings& s) { return s.general.lang; }));
    return fill(tr(lang, key), "{v}", tr(lang, cause));
}

// The notification from a worker: the caller never waits for the notification server.
void notify_from_worker(Shell& shell, std::string text) {
    shell.os.loop.run_in_pool([&shell, text = std::move(text)] { notify(shell, "Vellumtide", text); });
}

}  // namespace

void save(Shell& shell) {
    // A non-zero result is a failure. tell_unsaved_settings reports it only if untold_save_failure
    // still finds one the user has not been told of.
    if (save_settings(*shell.app) != 0) tell_unsaved_settings(shell);
}

bool change_settings(Shell& shell, const std::function<void(Settings&)>& change) {
    if (change_settings_within_bound(*shell.app, change)) return true;
    refuse_settings_change(shell);
    return false;
}

std::string refuse_settings_change(Shell& shell) {
    // kPastFileBound stands as the error code, so the user sees the same "cannot be saved" message
    // as for a failed save, with the bound as its cause.
    tell_unsaved(shell, "settings_unsaved", kPastFileBound);
    return kSettingsTooLarge;
}

std::optional<std::string> report_unsaved_settings(Shell& shell) {
    const std::optional<int> error = untold_save_failure(shell.app->dir);
    if (!error) return std::nullopt;
    return report_unsaved(shell, "settings_unsaved", *error);
}

void save_at_the_end(Shell& shell) {
    if (save_settings(*shell.app) == 0) return;
    // Unlike save, this notifies on the current thread, since a pool task queued now might not run
    // before the program ends.
    if (std::optional<std::string> text = report_unsaved_settings(shell)) notify(shell, "Vellumtide", *text);
}

void tell_unsaved_settings(Shell& shell) {
    if (std::optional<std::string> text = report_unsaved_settings(shell))
        notify_from_worker(shell, std::move(*text));
}

std::string tell_unsaved(Shell& shell, std::string_view key, int error) {
    std::string text = report_unsaved(shell, key, error);
    notify_from_worker(shell, text);
    return text;
}

void settings_changed(Shell& shell) {
    save(shell);
    // The payload {"t": "settings"} has every page read the settings again.
    emit_desk(shell, {{"t", "settings"}});
}

void emit_state(Shell& shell) {
    // vt::emit_state gets a callback that pushes the face. The background threads are then woken
    // so they react to the new state.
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
    // General.notify is read on each call, so turning it off silences later notifications at once.
    if (!with_lock(shell.app->settings, [](const Settings& s) { return s.general.notify; })) return;
    shell.os.notifier.notify(title, text);
}

}  // namespace vt::shell
