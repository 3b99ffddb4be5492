/*
 * Runs named actions on the shell and holds the plain helpers they use for face order, pausing and
 * snooze alarms. act dispatches by name. Settings changes go through change_settings and are
 * announced with settings_changed only when accepted, runtime state changes under its lock, and
 * the tray menu is refreshed after every call.
 */
#include "shell/actions.h"

#include <algorithm>

#include "shell/effects.h"
#include "shell/tray.h"
#include "state/clock.h"

namespace vt::shell {

namespace {

std::tm local_time_in(std::int64_t seconds_from_now) {
    std::time_t at = std::time(nullptr) + seconds_from_now;
    std::tm local{};
    localtime_r(&at, &local);
    return local;
}

// A pointer to a Mini member lets one helper flip either mini flag; a refused change returns false
// before any window is synced.
bool toggle_mini(Shell& shell, bool Mini::*flag) {
    if (!change_settings(shell, [flag](Settings& s) { s.mini.*flag = !(s.mini.*flag); })) return false;
    settings_changed(shell);
    shell.parts.faces.sync_mini_window();
    return true;
}

void set_clocks(Shell& shell, std::optional<bool> on) {
    // An empty `on` flips the current value; true or false sets it.
    with_lock(shell.app->rt, [on](Runtime& rt) { rt.clocks = on.value_or(!rt.clocks); });
    shell.parts.faces.sync_clock_windows();
}

void pause(Shell& shell) {
    with_lock(shell.app->rt, [](Runtime& rt) {
        if (rt.timer) toggle_pause(*rt.timer, now_ms());
    });
    emit_state(shell);
}

bool next(Shell& shell) {
    const bool changed = change_settings(shell, [](Settings& s) {
        s.look.face = next_face(s.look.face);
        s.look.name.clear();
    });
    if (!changed) return false;
    settings_changed(shell);
    shell.parts.faces.sync_clock_windows();
    shell.parts.faces.sync_mini_window();
    return true;
}

// The ringing stops either way; the alarm five minutes on is refused with the settings' file bound.
bool snooze(Shell& shell) {
    std::optional<RingState> ringing = with_lock(shell.app->rt, [](Runtime& rt) {
        // The ringing state is moved out and reset under one lock, so only one caller gets it. The
        // reset is needed because a moved-from optional stays engaged.
        std::optional<RingState> taken = std::move(rt.ringing);
        rt.ringing.reset();
        return taken;
    });
    // With nothing ringing, snooze changes no settings and returns true.
    bool added = true;
    if (ringing) {
        std::tm later = local_time_in(300);
        added = change_settings(
            shell, [&](Settings& s) { s.alarms.push_back(snooze_alarm(*ringing, now_ms(), later)); });
        if (added) settings_changed(shell);
    }
    emit_state(shell);
    return added;
}

void quit(Shell& shell) {
    with_lock(shell.app->rt, [](Runtime& rt) { rt.quitting = true; });
    save(shell);
    shell.os.loop.request_exit(0);
}

}  // namespace

std::optional<std::size_t> face_index(std::string_view face) {
    auto found = std::find(BUILTIN_FACES.begin(), BUILTIN_FACES.end(), face);
    if (found == BUILTIN_FACES.end()) return std::nullopt;
    return static_cast<std::size_t>(found - BUILTIN_FACES.begin());
}

std::string next_face(std::string_view face) {
    std::optional<std::size_t> i = face_index(face);
    // An unknown face restarts the cycle at the first built-in face, and the last face wraps
    // around: with three faces, index 2 gives index 0.
    return std::string(i ? BUILTIN_FACES[(*i + 1) % BUILTIN_FACES.size()] : BUILTIN_FACES[0]);
}

void toggle_pause(TimerState& timer, std::int64_t now) {
    if (timer.paused) {
        // Resuming moves the end to now plus the saved remainder: 90000 ms left at now 1000000
        // ends at 1090000.
        timer.end = now + timer.left;
        timer.paused = false;
    } else {
        // Pausing stores the time left, clamped at zero when the end has already passed.
        timer.left = std::max<std::int64_t>(timer.end - now, 0);
        timer.paused = true;
    }
}

Alarm snooze_alarm(const RingState& ringing, std::int64_t now, const std::tm& later) {
    Alarm alarm;
    alarm.id = static_cast<std::uint64_t>(now);
    // Only the hour and minute of `later` are kept, so a snooze at 10:02:40 rings at 10:07.
    alarm.h = static_cast<std::uint32_t>(later.tm_hour);
    alarm.m = static_cast<std::uint32_t>(later.tm_min);
    alarm.label = ringing.label.empty() ? "⏰" : ringing.label;
    alarm.on = true;
    alarm.days = std::vector<bool>(7, false);
    return alarm;
}

bool act(Shell& shell, std::string_view name) {
    FaceWindows& faces = shell.parts.faces;
    // Only mini, through, next and snooze can report false; an unknown name does nothing and
    // returns true.
    bool done = true;
    if (name == "open")
        show_main_window(shell, true);
    else if (name == "main")
        toggle_main_window(shell);
    else if (name == "mini")
        done = toggle_mini(shell, &Mini::on);
    else if (name == "through")
        done = toggle_mini(shell, &Mini::click_through);
    else if (name == "pomo")
        shell.parts.timers.start_timer("pomo", std::nullopt);
    else if (name == "timer")
        shell.parts.timers.start_timer("timer", std::nullopt);
    else if (name == "pause")
        pause(shell);
    else if (name == "stop")
        shell.parts.timers.stop_timer();
    else if (name == "next")
        done = next(shell);
    else if (name == "saver")
        faces.set_saver(true);
    else if (name == "saver_off")
        faces.set_saver(false);
    else if (name == "clocks")
        set_clocks(shell, std::nullopt);
    else if (name == "clocks_on")
        set_clocks(shell, true);
    else if (name == "clocks_off")
        set_clocks(shell, false);
    else if (name == "snooze")
        done = snooze(shell);
    else if (name == "update")
        shell.os.loop.run_in_pool([&shell] { shell.parts.account.install_update(); });
    else if (name == "quit")
        quit(shell);
    // The menu is refreshed after every name, known or not.
    refresh_tray_menu(shell);
    return done;
}

}  // namespace vt::shell
