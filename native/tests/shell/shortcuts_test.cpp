/*
 * Tests registering the global shortcuts from the settings through the fake shortcut service,
 * running their actions on key presses, and applying the autostart setting. Presses reach
 * on_shortcut through the handler set on the fake, and each action shows up as a call in the
 * fixture's journal.
 */
#include "shell/shortcuts.h"

#include <gtest/gtest.h>

#include "shell/accelerator.h"
#include "shell/lifecycle.h"
#include "shell_fixture.h"

namespace vt::shell {
namespace {

using platform::KeyState;
using testing::ShellFixture;

// Dereferences without a check, so it is only for texts that parse.
platform::Accelerator accel(const char* text) {
    return *parse_accelerator(text);
}

TEST(Shortcuts, AllDefaultsRegisterAndPressesRunTheirActions) {
    ShellFixture f;
    EXPECT_TRUE(register_shortcuts(f.shell).empty());
    EXPECT_EQ(f.shortcuts.registered.size(), 8u);
    EXPECT_EQ(with_lock(f.shell.app->shortcut_actions, [](const ShortcutActions& m) { return m.size(); }),
              8u);

    f.shortcuts.set_handler([&f](auto id, auto state) { on_shortcut(f.shell, id, state); });
    auto stop = *f.shortcuts.id_of(accel("CommandOrControl+Alt+X"));
    f.shortcuts.send(stop, KeyState::pressed);
    // The release runs nothing: one press and release give exactly one stop_timer.
    f.shortcuts.send(stop, KeyState::released);
    EXPECT_EQ(f.journal.calls, (std::vector<std::string>{"stop_timer"}));
}

TEST(Shortcuts, HoldingAKeyRunsItsActionOnce) {
    ShellFixture f;
    register_shortcuts(f.shell);
    f.shortcuts.set_handler([&f](auto id, auto state) { on_shortcut(f.shell, id, state); });
    auto pomo = *f.shortcuts.id_of(accel("CommandOrControl+Alt+P"));
    for (int i = 0; i < 5; ++i) f.shortcuts.send(pomo, KeyState::pressed);  // the keyboard repeats
    EXPECT_EQ(f.journal.calls.size(), 1u);
    f.shortcuts.send(pomo, KeyState::released);
    // A press after a release counts again, so the action runs a second time.
    f.shortcuts.send(pomo, KeyState::pressed);
    EXPECT_EQ(f.journal.calls.size(), 2u);
}

TEST(Shortcuts, FailuresAreListedByFieldAndTheOthersStillWork) {
    Settings settings;
    settings.shortcuts.clocks = settings.shortcuts.main;  // taken by an earlier field
    settings.shortcuts.pomo = "CommandOrControl+Alt+Banana";
    settings.shortcuts.next = "   ";  // no shortcut, no failure
    settings.shortcuts.saver = "";
    ShellFixture f(settings);
    f.shortcuts.taken_elsewhere.push_back(accel("CommandOrControl+Alt+T"));
    // clocks repeats main's key, pomo does not parse and timer is held by another program. next is
    // blank and saver empty, so both are skipped rather than listed.
    EXPECT_EQ(register_shortcuts(f.shell), (std::vector<std::string>{"clocks", "pomo", "timer"}));
    EXPECT_EQ(f.shortcuts.registered.size(), 3u);  // main, mini and stop

    with_lock(f.shell.app->settings, [](Settings& s) { s.shortcuts = Shortcuts{}; });
    EXPECT_EQ(register_shortcuts(f.shell), (std::vector<std::string>{"timer"}));
    // With the defaults back, only timer is still taken, so seven of the eight register; the
    // earlier three are not counted twice.
    EXPECT_EQ(f.shortcuts.registered.size(), 7u);
}

TEST(Autostart, FollowsTheSettingAndWritesOnlyWhenNeeded) {
    struct Case {
        bool setting;
        bool enabled;
        bool query_fails;
        bool enabled_after;
        int writes;
    };
    // When the query fails, only turning autostart on is written. A true setting writes once,
    // while a false setting leaves it enabled with no write.
    const std::vector<Case> cases = {
        {true, true, false, true, 0},    {true, false, false, true, 1}, {false, true, false, false, 1},
        {false, false, false, false, 0}, {true, false, true, true, 1},  {false, true, true, true, 0},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.general.autostart = c.setting;
        ShellFixture f(settings);
        f.autostart.enabled = c.enabled;
        f.autostart.query_fails = c.query_fails;
        apply_autostart(f.shell);
        EXPECT_EQ(f.autostart.enabled, c.enabled_after) << c.setting << c.enabled << c.query_fails;
        EXPECT_EQ(f.autostart.writes, c.writes) << c.setting << c.enabled << c.query_fails;
    }
}

}  // namespace
}  // namespace vt::shell
