/*
 * Tests the shell's actions. The pure helpers next_face, toggle_pause and snooze_alarm are called
 * directly. act, which runs an action by name on a ShellFixture, is checked through fake windows,
 * the tray, bridge events, the effects journal and the settings file on disk. Actions that change
 * settings both save them and emit a "settings" desk event, and every act ends by rebuilding the
 * tray menu. Exit requests, second launches, tray clicks and notify are covered at the end.
 */
#include "shell/actions.h"

#include <gtest/gtest.h>

#include "shell/effects.h"
#include "shell/lifecycle.h"
#include "shell/run.h"
#include "shell_fixture.h"
#include "state/files.h"
#include "state/json_write.h"

namespace vt::shell {
namespace {

using testing::ShellFixture;

// The built-in faces form a fixed cycle in which serif wraps back to minimal. Any other name
// starts over at minimal, including a design id or one that differs only in case or spacing.
TEST(NextFace, StepsThroughTheBuiltInFacesAndWraps) {
    EXPECT_EQ(next_face("minimal"), "flip");
    EXPECT_EQ(next_face("rings"), "serif");
    EXPECT_EQ(next_face("serif"), "minimal");
    for (const char* other : {"d:j1234", "Flip", "", " flip"})
        EXPECT_EQ(next_face(other), "minimal") << other;
}

TEST(Pause, KeepsWhatIsLeftAndMovesTheEndOnResume) {
    // The fields run kind, phase, round, end, left, total, paused: this timer runs, ends at 10000
    // and lasts 60000 in all.
    TimerState timer{"timer", "work", 1, 10'000, 0, 60'000, false};
    // Pausing at 4000 keeps left = end − now = 6000; resuming at 9000 sets end = now + left =
    // 15000.
    toggle_pause(timer, 4'000);
    EXPECT_TRUE(timer.paused);
    EXPECT_EQ(timer.left, 6'000);
    toggle_pause(timer, 9'000);
    EXPECT_FALSE(timer.paused);
    EXPECT_EQ(timer.end, 15'000);

    TimerState overdue{"timer", "work", 1, 10'000, 0, 60'000, false};
    // Paused at 12000, past its end of 10000, left is clamped to 0 rather than −2000. Resuming at
    // 20000 therefore sets end to 20000, and kind and total stay as they were.
    toggle_pause(overdue, 12'000);
    EXPECT_EQ(overdue.left, 0);
    toggle_pause(overdue, 20'000);
    EXPECT_EQ(overdue.end, 20'000);
    EXPECT_EQ(overdue.kind, "timer");
    EXPECT_EQ(overdue.total, 60'000);
}

TEST(Snooze, MakesAOneShotAlarmFiveMinutesOn) {
    // later is the clock time the snooze lands on; only its hour and minute go into the alarm.
    std::tm later{};
    later.tm_hour = 0;
    later.tm_min = 2;
    // A ringing alarm with an empty label gets "⏰", while a timer's "Tea" is kept. The id is the
    // given now value, and no weekday is set.
    Alarm alarm = snooze_alarm(RingState{"alarm", "", 7, 100}, 1'700'000'000'000, later);
    EXPECT_EQ(alarm.label, "⏰");
    EXPECT_EQ(alarm.h, 0u);
    EXPECT_EQ(alarm.m, 2u);
    EXPECT_EQ(alarm.id, 1'700'000'000'000u);
    EXPECT_TRUE(alarm.on);
    EXPECT_EQ(alarm.days, std::vector<bool>(7, false));
    EXPECT_EQ(snooze_alarm(RingState{"timer", "Tea", 0, 100}, 1, later).label, "Tea");
}

TEST(Act, MainHidesAVisibleWindowAndRaisesAMinimisedOrHiddenOne) {
    ShellFixture f;
    auto& windows = f.desktop.fake_windows();
    // With no main window yet, act builds one, visible, showing /app/index.html.
    act(f.shell, "main");  // no window yet: it is built visible
    ASSERT_NE(windows.find("main"), nullptr);
    EXPECT_TRUE(windows.find("main")->visible);
    EXPECT_EQ(windows.find("main")->options.page, "/app/index.html");

    // Each show or hide of the main window notifies the background threads at once, so two toggles
    // add exactly two notices.
    const int notices = f.background.notices;
    act(f.shell, "main");
    EXPECT_FALSE(windows.find("main")->visible);
    act(f.shell, "main");
    EXPECT_TRUE(windows.find("main")->visible);
    EXPECT_EQ(f.background.notices, notices + 2);  // the threads follow the main window at once

    // A minimised window counts as not shown, so act restores, shows and focuses it instead of
    // hiding it.
    windows.minimize("main");
    act(f.shell, "main");
    EXPECT_FALSE(windows.find("main")->minimized);
    EXPECT_TRUE(windows.find("main")->visible);
    EXPECT_TRUE(windows.find("main")->focused);
}

TEST(Act, TogglesAndSavesTheMiniClockFlags) {
    ShellFixture f;
    // Click-through toggles even while the mini clock is off. Both flags reach the file, each with
    // its own sync_mini_window effect, and the change stamp stays 0.
    act(f.shell, "through");  // also while the mini clock is off
    act(f.shell, "mini");
    Settings saved = read_settings_file(f.dir);
    EXPECT_TRUE(saved.mini.on);
    EXPECT_TRUE(saved.mini.click_through);
    EXPECT_EQ(saved.changed, 0);
    EXPECT_EQ(f.journal.calls, (std::vector<std::string>{"sync_mini_window", "sync_mini_window"}));
}

// A page that missed a change would send its old copy back with its next edit and undo it.
TEST(Act, EveryActionThatChangesTheSettingsSavesThemAndTellsThePages) {
    // Counts bridge events named "desk" whose payload is exactly {"t":"settings"}.
    const auto settings_events = [](ShellFixture& f) {
        int count = 0;
        for (const auto& event : f.desktop.fake_bridge().events())
            count += event.event == "desk" && event.payload == nlohmann::json{{"t", "settings"}};
        return count;
    };
    // Snooze changes settings only while something rings, since it then adds an alarm. The other
    // actions listed must emit no settings event at all.
    const struct {
        const char* name;
        bool ringing;
        bool changes_settings;
    } cases[] = {
        {"mini", false, true},    {"through", false, true}, {"next", false, true},
        {"snooze", true, true},   {"snooze", false, false}, {"pause", false, false},
        {"clocks", false, false}, {"saver", false, false},  {"stop", false, false},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case keeps one action's events and files from counting for the next.
        ShellFixture f;
        if (c.ringing)
            with_lock(f.shell.app->rt, [](Runtime& rt) { rt.ringing = RingState{"alarm", "Wake", 3, 1}; });
        act(f.shell, c.name);
        EXPECT_EQ(settings_events(f), c.changes_settings ? 1 : 0) << c.name;
        if (!c.changes_settings) continue;
        // Memory and file must serialize identically, which shows the save carried the whole
        // change.
        const nlohmann::json held =
            with_lock(f.shell.app->settings, [](const Settings& s) { return write_settings_value(s); });
        EXPECT_EQ(write_settings_value(read_settings_file(f.dir)), held) << c.name;
    }
}

TEST(Act, ClocksAndNextAndUnknownNames) {
    ShellFixture f;
    ASSERT_TRUE(f.with_tray());
    const auto clocks = [&] {
        return with_lock(f.shell.app->rt, [](const Runtime& rt) { return rt.clocks; });
    };
    // The default runtime shows the clocks, so "clocks" toggles them off. clocks_on and clocks_off
    // set the value outright, and repeating clocks_on keeps it on.
    act(f.shell, "clocks");
    EXPECT_FALSE(clocks());
    act(f.shell, "clocks_on");
    act(f.shell, "clocks_on");
    EXPECT_TRUE(clocks());
    act(f.shell, "clocks_off");
    EXPECT_FALSE(clocks());

    with_lock(f.shell.app->settings, [](Settings& s) {
        s.look.face = "serif";
        s.look.name = "My design";
    });
    f.journal.calls.clear();
    // Stepping from serif wraps to minimal and clears the design name. It syncs the clock windows
    // before the mini window and ends with a settings event.
    act(f.shell, "next");
    Settings saved = read_settings_file(f.dir);
    EXPECT_EQ(saved.look.face, "minimal");
    EXPECT_EQ(saved.look.name, "");
    EXPECT_EQ(f.journal.calls, (std::vector<std::string>{"sync_clock_windows", "sync_mini_window"}));
    ASSERT_FALSE(f.desktop.fake_bridge().events().empty());
    EXPECT_EQ(f.desktop.fake_bridge().events().back().payload, (nlohmann::json{{"t", "settings"}}));

    int updates = f.tray.menu_updates;
    f.journal.calls.clear();
    // Action names match exactly, so case or spacing variants of quit and unknown names run no
    // effect and do not exit. Each still rebuilds the menu, giving five updates.
    for (const char* name : {"Quit", "quit ", " quit", "QUIT", "nothing"}) act(f.shell, name);
    EXPECT_TRUE(f.journal.calls.empty());
    EXPECT_FALSE(f.desktop.fake_loop().exit_code());
    EXPECT_EQ(f.tray.menu_updates, updates + 5);  // every action ends by rebuilding the menu
}

TEST(Act, PauseAndSnoozeEmitTheStateAlsoWithNothingToDo) {
    ShellFixture f;
    // With no timer and nothing ringing, pause and snooze still emit a state event each and add no
    // alarm.
    act(f.shell, "pause");
    act(f.shell, "snooze");
    auto events = f.desktop.fake_bridge().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload["t"], "state");
    EXPECT_TRUE(read_settings_file(f.dir).alarms.empty());

    // While an alarm rings, snooze stops the ring and saves one new alarm that carries the ring's
    // label.
    with_lock(f.shell.app->rt, [](Runtime& rt) { rt.ringing = RingState{"alarm", "Wake", 3, 1}; });
    act(f.shell, "snooze");
    EXPECT_FALSE(with_lock(f.shell.app->rt, [](const Runtime& rt) { return rt.ringing.has_value(); }));
    std::vector<Alarm> alarms = read_settings_file(f.dir).alarms;
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].label, "Wake");
}

TEST(Act, QuitSavesAndEndsWithCodeZero) {
    ShellFixture f;
    // The loop's exit goes through allow_exit, as it does in the running program, so quit can be
    // seen ending with code 0.
    f.desktop.loop().set_exit_hook([&f](std::optional<int> code) { return allow_exit(f.shell, code); });
    act(f.shell, "quit");
    EXPECT_EQ(f.desktop.fake_loop().exit_code(), 0);
    EXPECT_TRUE(std::filesystem::exists(f.dir / "settings.json"));
}

TEST(ExitRequests, ALastWindowClosingDoesNotEndTheProgramUnlessQuitting) {
    ShellFixture f;
    // An exit without a code, as when the last window closes, is refused unless quitting is set;
    // code 0 is allowed.
    EXPECT_FALSE(allow_exit(f.shell, std::nullopt));
    EXPECT_TRUE(allow_exit(f.shell, 0));
    with_lock(f.shell.app->rt, [](Runtime& rt) { rt.quitting = true; });
    EXPECT_TRUE(allow_exit(f.shell, std::nullopt));
}

TEST(SecondLaunch, ShowsTheMainWindowUnlessStartedAtLogin) {
    ShellFixture f;
    // Only the exact lowercase "--autostart" marks a start at login, which builds no window. Near
    // misses, including "--AUTOSTART", count as an ordinary launch and show the main window.
    on_second_instance(f.shell, {"/usr/bin/vellumtide", "--autostart"});
    EXPECT_EQ(f.desktop.fake_windows().find("main"), nullptr);
    for (const char* near : {"--Autostart", "--autostart=1", "autostart", "--autostart "}) {
        EXPECT_FALSE(launched_at_login({"/usr/bin/vellumtide", near})) << near;
    }
    on_second_instance(f.shell, {"/usr/bin/vellumtide", "--AUTOSTART"});
    ASSERT_NE(f.desktop.fake_windows().find("main"), nullptr);
    EXPECT_TRUE(f.desktop.fake_windows().find("main")->visible);
}

TEST(Tray, ChoosingAnEntryRunsItsActionAndALeftClickShowsTheMainWindow) {
    ShellFixture f;
    ASSERT_TRUE(f.with_tray());
    EXPECT_EQ(f.tray.tooltip, "Vellumtide");
    // Choosing an entry runs the action it names, here stopping the timer; activate, the left
    // click, shows the main window.
    f.tray.choose("stop");
    EXPECT_EQ(f.journal.calls, (std::vector<std::string>{"stop_timer"}));
    f.tray.activate();
    ASSERT_NE(f.desktop.fake_windows().find("main"), nullptr);
    EXPECT_TRUE(f.desktop.fake_windows().find("main")->visible);
}

}  // namespace
}  // namespace vt::shell

namespace vt::shell {
namespace {

// The notify setting is read at each call, so the call made after it is switched off shows
// nothing.
TEST(Notify, ShowsOnlyWhileNotificationsAreOn) {
    testing::ShellFixture f;
    notify(f.shell, "Vellumtide", "Time's up");
    with_lock(f.shell.app->settings, [](Settings& s) { s.general.notify = false; });
    notify(f.shell, "Vellumtide", "quiet");
    ASSERT_EQ(f.notifier.shown.size(), 1u);
    EXPECT_EQ(f.notifier.shown[0], (std::pair<std::string, std::string>{"Vellumtide", "Time's up"}));
}

}  // namespace
}  // namespace vt::shell
