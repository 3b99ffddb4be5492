/*
 * Connects the shell's shared state to the platform tray icon. Settings and runtime values are
 * copied out under their own locks into plain structs and formatted by the tray_menu functions
 * with no lock held. The results are then handed to the icon on the main thread through call_main.
 * The refresh functions change nothing on screen until create_tray has set tray_created.
 */
#include "shell/tray.h"

#include <ctime>

#include "shell/actions.h"
#include "shell/effects.h"
#include "shell/texts.h"
#include "shell/tray_menu.h"
#include "state/clock.h"

namespace vt::shell {

namespace {

// localtime_r fills a local struct instead of the shared static one that std::localtime returns,
// since refreshes may run on any thread.
std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

std::vector<platform::MenuEntry> build_tray_menu(Shell& shell) {
    // Two separate locks, each held only long enough to copy, so the settings and runtime copies
    // are not taken together atomically.
    Settings settings = with_lock(shell.app->settings, [](const Settings& s) { return clone_settings(s); });
    TrayMenuState state = with_lock(shell.app->rt, [](const Runtime& rt) {
        TrayMenuState copy;
        copy.clocks = rt.clocks;
        copy.update = rt.update;
        return copy;
    });
    state.lang = ui_lang(settings.general.lang);
    state.mini_on = settings.mini.on;
    state.click_through = settings.mini.click_through;
    state.timer_min = settings.timers.timer_min;
    return tray_menu(state);
}

void refresh_tray_menu(Shell& shell) {
    std::vector<platform::MenuEntry> menu = build_tray_menu(shell);
    // The menu is built before this check and is simply dropped when no icon exists.
    if (!shell.tray_created) return;
    platform::call_main([&] { shell.os.tray.set_menu(menu); });
}

void refresh_tray_tooltip(Shell& shell) {
    if (!shell.tray_created) return;
    bool h24 = with_lock(shell.app->settings, [](const Settings& s) { return s.look.h24; });
    std::optional<TooltipTimer> timer = with_lock(shell.app->rt, [](const Runtime& rt) {
        if (!rt.timer) return std::optional<TooltipTimer>();
        return std::optional<TooltipTimer>(
            TooltipTimer{rt.timer->kind, rt.timer->phase, rt.timer->end, rt.timer->left, rt.timer->paused});
    });
    std::string text = tray_tooltip(h24, timer, now_ms(), local_now());
    // Refreshed every second, but the text changes once a minute while no timer runs: only a new
    // text wakes the main loop.
    bool changed = with_lock(shell.tray_tooltip, [&text](std::string& shown) {
        // The cached text is compared and replaced under one lock, so of two refreshes with the
        // same new text only one pushes it.
        if (shown == text) return false;
        shown = text;
        return true;
    });
    if (changed) platform::call_main([&] { shell.os.tray.set_tooltip(text); });
}

bool create_tray(Shell& shell, const std::string& png) {
    // Both callbacks capture the shell by reference, so the Shell must outlive the icon.
    bool created = shell.os.tray.create(
        png, "Vellumtide", build_tray_menu(shell), [&shell](const std::string& id) { act(shell, id); },
        [&shell] { show_main_window(shell, true); });
    // Recorded even when false, so that later refreshes stay no-ops.
    shell.tray_created = created;
    return created;
}

}  // namespace vt::shell
