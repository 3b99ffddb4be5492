/*
 * Tests apply_settings, which merges settings sent by a page into the stored ones. It then asks a
 * SettingsEffects for side effects in a fixed order and returns an optional json reply, such as
 * the shortcuts that could not be registered. RecordingEffects logs each request so order and
 * presence can be checked. A further test runs the same path through the shell's
 * apply_new_settings with the fixture's effects, and the last one checks the layout of
 * state_payload.
 */
#include "state/apply_settings.h"

#include <gtest/gtest.h>

#include "shell/apply.h"
#include "shell_fixture.h"
#include "state/clock.h"
#include "state/desk_events.h"
#include "state/files.h"

namespace vt::shell {
namespace {

using testing::ShellFixture;

// Records the order in which apply_settings asks for its effects.
struct RecordingEffects final : SettingsEffects {
    std::vector<std::string> calls;
    // register_shortcuts hands this list back as the shortcuts that failed, and it becomes the
    // badShortcuts reply.
    std::vector<std::string> bad = {"pomo"};
    void save_settings() override { calls.push_back("save"); }
    void apply_autostart() override { calls.push_back("autostart"); }
    std::vector<std::string> register_shortcuts() override {
        calls.push_back("shortcuts");
        return bad;
    }
    void sync_clock_windows() override { calls.push_back("clocks"); }
    void sync_mini_window() override { calls.push_back("mini"); }
    void set_saver(bool on) override { calls.push_back(on ? "saver on" : "saver off"); }
    void refresh_tray_menu() override { calls.push_back("menu"); }
    void refresh_tray_tooltip() override { calls.push_back("tooltip"); }
    void push_face() override { calls.push_back("face"); }
    // The payload is dumped, so the recorded entry shows exactly what the pages are told.
    void emit_desk(const nlohmann::json& payload) override { calls.push_back("desk " + payload.dump()); }
};

TEST(ApplySettings, KeepsBackupTimeAndMiniGeometryAndStampsTheChange) {
    // The stored side holds a backup time and mini-clock geometry that the incoming side must not
    // overwrite.
    Settings stored;
    stored.synced = 111;
    stored.mini.x = -40;
    stored.mini.w = 300;
    App app("/nonexistent", stored, Account{});
    Settings incoming;
    incoming.synced = 999;
    incoming.changed = 5;
    incoming.mini.x = 10;
    incoming.mini.y = 20;
    incoming.mini.h = 99;
    incoming.look.face = "nixie";
    // The fixed clock makes the stamp exactly 1'700'000'000'123, replacing incoming's 5.
    FakeClock clock(1'700'000'000'123);
    RecordingEffects effects;
    std::optional<nlohmann::json> reply = apply_settings(app, incoming, effects);

    Settings now = with_lock(app.settings, [](const Settings& s) { return s; });
    // synced and the mini geometry keep the stored values, even where the stored side had none. y
    // and h stay unset despite incoming 20 and 99, while look comes from incoming.
    EXPECT_EQ(now.synced, 111);
    EXPECT_EQ(now.changed, 1'700'000'000'123);
    EXPECT_EQ(now.mini.x, -40);
    EXPECT_EQ(now.mini.y, std::nullopt);
    EXPECT_EQ(now.mini.w, 300u);
    EXPECT_EQ(now.mini.h, std::nullopt);
    EXPECT_EQ(now.look.face, "nixie");
    EXPECT_EQ(reply, (nlohmann::json{{"badShortcuts", {"pomo"}}}));
    // Save comes first and the settings event last. No autostart or saver entries appear here; the
    // next test shows they are asked for only on change.
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"save", "shortcuts", "clocks", "mini", "menu",
                                                       "tooltip", "face", R"(desk {"t":"settings"})"}));
}

TEST(ApplySettings, StartAtLoginAndScreenSaverOnlyWhenTheyChange) {
    App app("/nonexistent", Settings{}, Account{});
    // The saver is up while the new settings disable it, so it must be turned off.
    with_lock(app.rt, [](Runtime& rt) { rt.saver = true; });
    Settings next;
    next.general.autostart = true;
    next.saver.enabled = false;
    RecordingEffects first;
    apply_settings(app, next, first);
    // The start-at-login write comes right after the save.
    EXPECT_EQ(first.calls[1], "autostart");
    EXPECT_NE(std::find(first.calls.begin(), first.calls.end(), "saver off"), first.calls.end());

    with_lock(app.rt, [](Runtime& rt) { rt.saver = false; });
    RecordingEffects second;  // the same value again: no start-at-login write, saver already down
    apply_settings(app, next, second);
    EXPECT_EQ(std::count(second.calls.begin(), second.calls.end(), "autostart"), 0);
    EXPECT_EQ(std::count(second.calls.begin(), second.calls.end(), "saver off"), 0);
    // The save itself happens on every call, changed or not.
    EXPECT_EQ(std::count(second.calls.begin(), second.calls.end(), "save"), 1);
}

TEST(ApplySettings, ThroughTheProgramSavesReRegistersAndTellsThePages) {
    Settings stored;
    stored.mini.x = 7;
    // The stored mini.x lets the test see that the merge keeps it; the tray is needed for the menu
    // and tooltip checks.
    ShellFixture f(stored);
    ASSERT_TRUE(f.with_tray());
    Settings next;
    // "Ctrl+Nope" cannot be registered, so pomo comes back in badShortcuts while the rest of the
    // change still applies.
    next.shortcuts.pomo = "Ctrl+Nope";
    next.general.lang = "ko";
    TaskResult reply = apply_new_settings(f.shell, next);
    EXPECT_EQ(std::get<nlohmann::json>(reply), (nlohmann::json{{"badShortcuts", {"pomo"}}}));
    Settings saved = read_settings_file(f.dir);
    // The file keeps the stored mini.x of 7 and takes the new language and a fresh stamp.
    EXPECT_EQ(saved.mini.x, 7);
    EXPECT_EQ(saved.general.lang, "ko");
    EXPECT_GT(saved.changed, 0);
    // The tray menu and tooltip are rebuilt in the new language.
    EXPECT_EQ(f.tray.menu.front().text, "Vellumtide 열기");
    EXPECT_EQ(f.tray.tooltip.rfind("Vellumtide · ", 0), 0u);
    // The journal sees the clock windows, then the mini window, then the face.
    EXPECT_EQ(f.journal.calls,
              (std::vector<std::string>{"sync_clock_windows", "sync_mini_window", "push_face"}));
    auto events = f.desktop.fake_bridge().events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "desk");
    EXPECT_EQ(events.back().payload, (nlohmann::json{{"t", "settings"}}));
}

TEST(DeskEvents, StatePayloadCarriesEveryMemberAndNullsForAbsentRecords) {
    Runtime rt;
    // A default Runtime shows every member. Absent timer, ringing and update appear as null rather
    // than being dropped, and fs is an empty array.
    EXPECT_EQ(state_payload(rt), (nlohmann::json{{"t", "state"},
                                                 {"clocks", true},
                                                 {"saver", false},
                                                 {"off", false},
                                                 {"fs", nlohmann::json::array()},
                                                 {"timer", nullptr},
                                                 {"ringing", nullptr},
                                                 {"update", nullptr}}));
    rt.timer = TimerState{"pomo", "work", 2, 10, 5, 60, true};
    // The largest uint64 id must come through the payload unchanged, with no loss to a signed or
    // floating value.
    rt.ringing = RingState{"alarm", "Wake", 18'446'744'073'709'551'615u, 3};
    rt.update = "0.2.0";
    nlohmann::json payload = state_payload(rt);
    EXPECT_EQ(payload["timer"], (nlohmann::json{{"kind", "pomo"},
                                                {"phase", "work"},
                                                {"round", 2},
                                                {"end", 10},
                                                {"left", 5},
                                                {"total", 60},
                                                {"paused", true}}));
    EXPECT_EQ(payload["ringing"]["id"].get<std::uint64_t>(), 18'446'744'073'709'551'615u);
    EXPECT_EQ(payload["update"], "0.2.0");
}

}  // namespace
}  // namespace vt::shell
