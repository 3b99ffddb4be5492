/*
 * Tests the Ticker, which works in 250 ms ticks against a clock the fixture sets by hand. It
 * covers timers and rings, the idle saver, alarms, the off schedule, keeping the machine awake,
 * autosave and backup, monitor changes and the full-screen scan. Each test reads the app's Runtime
 * and Settings under their locks and checks the calls RecordingEffects logged, often clearing them
 * with take() first. next_wait gives how long the ticker may sleep, and tick's argument counts the
 * 250 ms ticks that passed, as TickerWait shows. look_again and sight_changed prepare a pass that
 * must not wait for its usual turn.
 */
#include "feeds/ticker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "feed_fixture.h"
#include "feeds/timers.h"
#include "state/files.h"

namespace vt::feeds {
namespace {

using testing::TickerFixture;

// Both instants are UTC milliseconds; the local times the tests expect hold while the zone is UTC,
// which FollowsAChangeOfTheComputersZone restores.
constexpr std::int64_t kMonday0705 = 1'797'231'900'000;  // 2026-12-14 07:05:00 UTC
constexpr std::int64_t kFriday2330 = 1'797'031'800'000;  // 2026-12-11 23:30:00 UTC
constexpr std::int64_t kMinute = 60'000;

// Copies the whole Runtime under its lock, so checks read a snapshot rather than live state.
Runtime runtime(TickerFixture& f) {
    return with_lock(f.app->rt, [](const Runtime& rt) { return rt; });
}

bool contains(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(TickerTimer, APlainTimerEndsNotifiesAndRings) {
    TickerFixture f(kMonday0705);
    // A one-minute timer started at 07:05 ends at 07:06.
    start_timer(*f.app, f.effects, "timer", 1);
    f.run_for(kMinute - 250);
    EXPECT_TRUE(runtime(f).timer);
    // Clears the calls so far, leaving only those from the timer's end.
    f.effects.take();
    f.run_for(250);
    EXPECT_FALSE(runtime(f).timer);
    // The ring records its kind, its label and the moment it began, which is the timer's end, one
    // minute after the start.
    EXPECT_EQ(*runtime(f).ringing, (RingState{"timer", "<time_up>", 0, kMonday0705 + kMinute}));
    EXPECT_EQ(f.effects.take(),
              (std::vector<std::string>{"notify Vellumtide|<time_up>", "emit_state", "desk ring"}));
    EXPECT_EQ(f.effects.desk.back()["kind"], "timer");
}

TEST(TickerTimer, AFocusPhaseChangeSendsAShortRingAndSetsNoRingState) {
    vt::Settings settings;
    settings.timers.pomo_work = 1;
    TickerFixture f(kMonday0705, settings);
    f.ticker.tick();  // the first pass applies the schedule
    start_timer(*f.app, f.effects, "pomo", std::nullopt);
    f.effects.take();
    // One work minute ends the phase: the timer moves on to break and, unlike the plain timer,
    // leaves ringing empty.
    f.run_for(kMinute);
    EXPECT_EQ(runtime(f).timer->phase, "break");
    EXPECT_FALSE(runtime(f).ringing);
    EXPECT_EQ(f.effects.take(),
              (std::vector<std::string>{"notify Vellumtide|<work_done>", "emit_state", "desk ring"}));
    EXPECT_EQ(f.effects.desk.back(),
              (nlohmann::json{{"t", "ring"}, {"kind", "pomo"}, {"label", "<work_done>"}, {"short", true}}));

    // Pauses through the runtime directly; ten minutes later the break is still the phase.
    with_lock(f.app->rt, [](Runtime& rt) { rt.timer->paused = true; });
    f.run_for(10 * kMinute);  // a paused timer never ends
    EXPECT_EQ(runtime(f).timer->phase, "break");
}

TEST(TickerRing, EndsARingOlderThanAMinuteAtTheNextSecond) {
    // Starts 999 ms into a second, so the ring's age passes one minute only at the next whole
    // second.
    TickerFixture f(kMonday0705 + 999);
    ring(*f.app, f.effects, "alarm", "", 1);
    // Age 60,000 ms: a ring is ended only once it is strictly older than that.
    f.clock.set(kMonday0705 + 999 + kMinute);
    f.ticker.tick();
    EXPECT_TRUE(runtime(f).ringing);  // exactly 60 000 ms: still ringing
    f.effects.take();
    // Age 60,001 ms ends it and emits the state.
    f.clock.set(kMonday0705 + 1000 + kMinute);
    f.ticker.tick();
    EXPECT_FALSE(runtime(f).ringing);
    EXPECT_TRUE(contains(f.effects.take(), "emit_state"));
}

TEST(TickerSaver, StartsAfterTheIdleTimeUnlessOffOrFullScreen) {
    vt::Settings settings;
    settings.saver.enabled = true;
    settings.saver.idle_min = 0;  // counts as 1 minute
    TickerFixture f(kMonday0705, settings);
    // Just under the idle minute: no saver.
    f.idle.idle_seconds = 59.9;
    f.run_for(2000);
    EXPECT_FALSE(f.effects.saw("set_saver on"));
    f.idle.idle_seconds = 60;
    // The idle minute has passed, but the schedule's off state holds the saver back.
    with_lock(f.app->rt, [](Runtime& rt) { rt.off = true; });
    f.run_for(1000);
    EXPECT_FALSE(f.effects.saw("set_saver on"));
    with_lock(f.app->rt, [](Runtime& rt) {
        rt.off = false;
        // A monitor in the full-screen set holds the saver back too; this set is written by hand
        // between scans.
        rt.fs = {"DP-1"};
    });
    f.ticker.tick();
    f.clock.advance(1000);  // the scan is not due yet, so the full-screen set stays
    f.ticker.tick();
    EXPECT_FALSE(f.effects.saw("set_saver on"));
    with_lock(f.app->rt, [](Runtime& rt) { rt.fs.clear(); });
    f.clock.advance(1000);
    // Once the set is empty and a pass runs, the saver starts.
    f.ticker.tick();
    EXPECT_TRUE(f.effects.saw("set_saver on"));
}

// Lets `ms` pass without input: the idle time grows with the clock.
void run_without_input(TickerFixture& f, std::int64_t ms) {
    // Needs idle_seconds to hold a value, since it is dereferenced; each 250 ms of clock adds 0.25
    // s of idle.
    for (std::int64_t passed = 0; passed < ms; passed += 250) {
        *f.idle.idle_seconds += 0.25;
        f.run_for(250);
    }
}

TEST(TickerSaver, AnotherProgramsIdleInhibitHoldsTheSaverBackUntilAMinuteAfterItsEnd) {
    struct Case {
        const char* what;
        std::int64_t inhibit_from_s, inhibit_to_s;  // after the last input
        bool full_screen;                           // the inhibiting player full screen meanwhile
        std::int64_t saver_at_s;
    };
    // The saver comes a minute after the inhibit ends, not a minute after the last input: 90 + 60
    // = 150 and 30 + 60 = 90, though the idle minute alone would have passed at 60 in both. Being
    // full screen meanwhile does not move that moment.
    const Case cases[] = {
        {"a video over the minute", 5, 90, false, 150},
        {"a clip that ends within the minute", 5, 30, false, 90},
        {"a full-screen video over the minute", 5, 90, true, 150},
    };
    // A full-screen window over HDMI-1, put into the scan only in the full-screen case.
    platform::ClientWindow player;
    player.pid = 4242;
    player.fullscreen = true;
    player.w = 1920;
    player.h = 1080;
    for (const Case& c : cases) {
        vt::Settings settings;
        settings.saver.enabled = true;
        settings.saver.idle_min = 1;
        TickerFixture f(kMonday0705, settings);
        run_without_input(f, c.inhibit_from_s * 1000);
        f.idle_inhibits.others = true;
        if (c.full_screen) f.scan.windows = {player};
        run_without_input(f, (c.inhibit_to_s - c.inhibit_from_s) * 1000);
        f.idle_inhibits.others = false;
        f.scan.windows.clear();
        // Stops two seconds short of the expected moment and then runs four more, so the saver
        // must start within two seconds either side of it.
        run_without_input(f, (c.saver_at_s - c.inhibit_to_s - 2) * 1000);
        EXPECT_FALSE(f.effects.saw("set_saver on")) << c.what;
        run_without_input(f, 4000);
        EXPECT_TRUE(f.effects.saw("set_saver on")) << c.what;
    }
}

TEST(TickerSaver, ASaverStartedByHandEndsOnInputOnlyAfterAPause) {
    TickerFixture f(kMonday0705);
    // Turns the saver on by hand, with the idle saver itself never enabled.
    with_lock(f.app->rt, [](Runtime& rt) { rt.saver = true; });
    struct Step {
        double idle;
        bool ends;
    };
    // Short idle times right after the start, and times that only grow, leave it on; the drop from
    // 2.5 to 0.79 is the first that ends it, and the tray menu is refreshed with it.
    const Step steps[] = {{0.1, false}, {0.5, false}, {1.4, false}, {1.5, false}, {2.5, false}, {0.79, true}};
    for (const Step& step : steps) {
        f.idle.idle_seconds = step.idle;
        // Clears earlier calls so each step sees only its own second.
        f.effects.take();
        f.run_for(1000);
        std::vector<std::string> calls = f.effects.take();
        EXPECT_EQ(contains(calls, "set_saver off"), step.ends) << step.idle;
        EXPECT_EQ(contains(calls, "refresh_tray_menu"), step.ends) << step.idle;
    }
}

// The idle time is read once a second while the saver shows; what came between two readings counts.
TEST(TickerSaver, AnIdleSaverEndsOnAnyInputSinceTheLastReadingAndNotOnAMissingOne) {
    struct Case {
        const char* what;
        std::vector<std::optional<double>> readings;  // a second apart, after the one that started it
        bool ends;
    };
    // Readings come a second apart. 62 then 63 means no input, while 62 then 0.95 or 1.0 means
    // input came between. A missing reading neither ends the saver nor takes the last reading's
    // place, so 64 two seconds after 62 is no input, while 1.5 is input.
    const Case cases[] = {
        {"no input", {62, 63}, false},
        {"input in the second after it started", {0.5}, true},
        {"a short input just after a reading", {62, 0.95}, true},
        {"the idle time went down", {62, 1.0}, true},
        {"no reading (the idle service too slow)", {62, std::nullopt}, false},
        {"no reading, then the idle time went on", {62, std::nullopt, 64}, false},
        {"no reading, then input since the last one", {62, std::nullopt, 1.5}, true},
    };
    for (const Case& c : cases) {
        vt::Settings settings;
        settings.saver.enabled = true;
        settings.saver.idle_min = 1;
        TickerFixture f(kMonday0705, settings);
        // Past the one-minute idle time, so the first second starts the saver.
        f.idle.idle_seconds = 61;
        f.run_for(1000);
        ASSERT_TRUE(f.effects.saw("set_saver on")) << c.what;
        // Marks the saver as showing in the runtime before the readings begin.
        with_lock(f.app->rt, [](Runtime& rt) { rt.saver = true; });
        f.effects.take();
        for (const std::optional<double>& reading : c.readings) {
            EXPECT_FALSE(f.effects.saw("set_saver off")) << c.what << ": ended before its last reading";
            f.idle.idle_seconds = reading;
            f.run_for(1000);
        }
        EXPECT_EQ(f.effects.saw("set_saver off"), c.ends) << c.what;
    }
}

// Copies the alarm list under the settings lock.
std::vector<Alarm> alarms(TickerFixture& f) {
    return with_lock(f.app->settings, [](const Settings& s) { return s.alarms; });
}

TEST(TickerAlarms, NoAlarmInTheStartMinuteAlsoAfterARestartThenTheNextFires) {
    vt::Settings settings;
    // Alarm 1 is due at 07:05 every day, and alarm 2, labelled Tea, at 07:06 with no days set.
    settings.alarms = {Alarm{1, 7, 5, "", true, std::vector<bool>(7, true)},
                       Alarm{2, 7, 6, "Tea", true, std::vector<bool>(7, false)}};
    // Starts ten seconds into alarm 1's own minute, which must not ring it.
    TickerFixture f(kMonday0705 + 10'000, settings);
    f.run_for(30'000);
    EXPECT_FALSE(f.effects.saw("desk ring"));

    // Started again within the same minute: still nothing.
    Ticker restarted(
        f.app, f.effects,
        TickerSources{f.desktop.windows(), f.monitors, f.idle, f.idle_inhibits, f.keep_awake, f.scan});
    for (int i = 0; i < 70; ++i) {  // to 07:05:57.5
        f.clock.advance(250);
        restarted.tick();
    }
    EXPECT_FALSE(f.effects.saw("desk ring"));
    f.effects.take();
    // Twelve ticks add three seconds, reaching 07:06:00.5.
    for (int i = 0; i < 12; ++i) {  // into 07:06
        f.clock.advance(250);
        restarted.tick();
    }
    std::vector<std::string> calls = f.effects.take();
    std::vector<std::string> expected = {"notify <alarm> 07:06|Tea", "emit_state", "desk ring",
                                         "show_main_window", "settings_changed"};
    // Searched as a run inside all calls, since the pass may log other calls around it;
    // settings_changed comes with the day-less alarm being switched off.
    EXPECT_TRUE(std::search(calls.begin(), calls.end(), expected.begin(), expected.end()) != calls.end());
    EXPECT_FALSE(alarms(f)[1].on);  // the one-shot is switched off
    EXPECT_TRUE(alarms(f)[0].on);
}

TEST(TickerAlarms, AWeeklyAlarmRingsOnItsDaysOnly) {
    vt::Settings settings;
    // Index 6 is Saturday, as the rings below show.
    const std::vector<bool> saturdays = {false, false, false, false, false, false, true};
    settings.alarms = {Alarm{5, 23, 31, "", true, saturdays}, Alarm{6, 0, 0, "", true, saturdays}};
    TickerFixture f(kFriday2330, settings);
    // Reaches Friday 23:31:01, past alarm 5's minute on a day it is not set for.
    f.run_for(kMinute + 1000);  // Friday 23:31: not its day
    EXPECT_FALSE(f.effects.saw("desk ring"));
    // Alarm 6 has an empty label and rings with the default title seen in the notification.
    f.run_for(29 * kMinute);  // past midnight: Saturday 00:00
    EXPECT_TRUE(f.effects.saw("notify <alarm> 00:00|Vellumtide"));
    EXPECT_TRUE(f.effects.saw("settings_changed"));
}

TEST(TickerSchedule, AppliedAtOnceThenOnEveryChangeAcrossMidnight) {
    vt::Settings settings;
    // Only index 5, Friday, is set, and Friday's night still covers Saturday 01:00 below.
    settings.schedule = Schedule{true, "23:00", "07:00", {false, false, false, false, false, true, false}};
    TickerFixture f(kFriday2330 - 31 * kMinute, settings);  // Friday 22:59
    f.ticker.tick();
    // The first pass applies the schedule at once and emits the state before the off time has
    // come.
    EXPECT_EQ(f.effects.take(), (std::vector<std::string>{"sync_mini_window", "emit_state"}));  // first pass
    EXPECT_FALSE(runtime(f).off);
    struct Step {
        std::int64_t at;
        bool off;
    };
    // At Saturday 01:00 the night begun on Friday still holds though Saturday's flag is off; that
    // same flag keeps Saturday 23:30 from being off.
    const Step steps[] = {
        {kFriday2330 - 30 * kMinute, true},              // Friday 23:00
        {kFriday2330 + 90 * kMinute, true},              // Saturday 01:00, Friday's flag
        {kFriday2330 + (7 * 60 + 30) * kMinute, false},  // Saturday 07:00
        {kFriday2330 + 24 * 60 * kMinute, false},        // Saturday 23:30
    };
    for (const Step& step : steps) {
        f.clock.set(step.at);
        f.ticker.tick();
        EXPECT_EQ(runtime(f).off, step.off) << step.at;
    }
}

TEST(TickerSchedule, FollowsAChangeOfTheComputersZone) {
    vt::Settings settings;
    settings.schedule = Schedule{true, "00:00", "07:00", std::vector<bool>(7, true)};
    // 07:05 plus five hours is 12:05 UTC, outside the 00:00 to 07:00 night.
    TickerFixture f(kMonday0705 + 5 * 60 * kMinute, settings);  // 12:05 UTC
    f.ticker.tick();
    EXPECT_FALSE(runtime(f).off);
    testing::use_time_zone("Pacific/Kiritimati");  // UTC+14: 02:05 the next day
    f.run_for(kMinute);
    EXPECT_TRUE(runtime(f).off);
    // Restores UTC so later tests read the local times their constants expect.
    testing::use_time_zone("UTC");
}

TEST(TickerKeepAwake, HeldOnlyWhileAFaceShowsAndTheScheduleIsOn) {
    TickerFixture f(kMonday0705);
    // Neither main nor ident-m0 is a face, so nothing is held.
    f.open_window("main");
    f.open_window("ident-m0");
    f.run_for(2000);
    EXPECT_FALSE(f.keep_awake.held);
    f.open_window("clock-m0");
    f.run_for(1000);
    EXPECT_TRUE(f.keep_awake.held);
    f.run_for(60'000);
    EXPECT_EQ(f.keep_awake.holds, 1);  // one request holds; nothing is repeated

    // The off state releases the hold, the first of the three releases counted at the end.
    with_lock(f.app->rt, [](Runtime& rt) { rt.off = true; });
    f.run_for(1000);
    EXPECT_FALSE(f.keep_awake.held);
    with_lock(f.app->rt, [](Runtime& rt) { rt.off = false; });
    f.run_for(1000);
    EXPECT_TRUE(f.keep_awake.held);

    // Turning the setting off is the second release.
    with_lock(f.app->settings, [](Settings& s) { s.general.keep_awake = false; });
    f.run_for(1000);
    EXPECT_FALSE(f.keep_awake.held);
    with_lock(f.app->settings, [](Settings& s) { s.general.keep_awake = true; });
    f.run_for(1000);
    EXPECT_TRUE(f.keep_awake.held);
    // clock-m0 goes and mini opens before the next pass, so no pass sees the screen without a face
    // and nothing is released here.
    f.desktop.windows().destroy("clock-m0");
    f.open_window("mini");
    f.run_for(1000);
    EXPECT_TRUE(f.keep_awake.held);  // the mini clock is a face too
    f.desktop.windows().destroy("mini");
    f.run_for(1000);
    EXPECT_FALSE(f.keep_awake.held);
    // The third release came from destroying mini.
    EXPECT_EQ(f.keep_awake.releases, 3);
}

TEST(TickerAutosave, WritesOnChangeEveryMinuteStartingWithTheFirst) {
    TickerFixture f(kMonday0705);
    std::filesystem::path file = f.dir / "settings.json";
    // The first autosave falls a full minute after the start, not before.
    f.run_for(kMinute - 250);
    EXPECT_FALSE(std::filesystem::exists(file));
    f.run_for(250);
    ASSERT_TRUE(std::filesystem::exists(file));  // the first autosave always writes

    // Removing the file shows whether the next minute writes it again.
    std::filesystem::remove(file);
    f.run_for(kMinute);
    EXPECT_FALSE(std::filesystem::exists(file));  // unchanged: not written again

    with_lock(f.app->settings, [](Settings& s) { s.look.face = "nixie"; });
    f.run_for(kMinute);
    EXPECT_EQ(read_settings_file(f.dir).look.face, "nixie");
}

// A save that failed is no reason to stop trying: the next turns write the same settings again.
TEST(TickerAutosave, AFailedSaveIsToldAndTriedAgainEachMinuteUntilWritten) {
    TickerFixture f(kMonday0705);
    with_lock(f.app->settings, [](Settings& s) { s.look.face = "nixie"; });
    // A regular file where the settings directory should be makes every write fail.
    std::filesystem::remove_all(f.dir);
    std::ofstream(f.dir) << "a file where the folder should be";
    // take() also clears the calls, so each count covers only the minute just run.
    auto unsaved = [&f] {
        const std::vector<std::string> calls = f.effects.take();
        return std::count(calls.begin(), calls.end(), "settings_unsaved");
    };
    f.run_for(kMinute);
    // One settings_unsaved per failed attempt, so it is told again each minute.
    EXPECT_EQ(unsaved(), 1);
    f.run_for(kMinute);
    EXPECT_EQ(unsaved(), 1);

    // With the blocking file gone, the next attempt writes the same settings.
    std::filesystem::remove(f.dir);
    f.run_for(kMinute);
    EXPECT_EQ(read_settings_file(f.dir).look.face, "nixie");
    EXPECT_EQ(unsaved(), 0);
}

TEST(TickerAutosave, StartsABackupOnlyWhenSignedInAndTheChangeIsQuiet) {
    struct Case {
        std::string token;
        std::int64_t changed_ago;  // at the first autosave
        std::int64_t synced;
        bool backup;
    };
    // A backup needs a token, a change older than 10,000 ms at the first autosave (10,000 is too
    // recent, 10,001 enough), and no sync since the change; the last row's sync at the autosave
    // moment comes after its change.
    const Case cases[] = {
        {"t", 5'000, 0, false},
        {"t", 10'000, 0, false},
        {"t", 10'001, 0, true},
        {"", 20'000, 0, false},
        {"t", 20'000, kMonday0705 + kMinute, false},
    };
    for (const Case& c : cases) {
        vt::Settings settings;
        // Places the change changed_ago ms before the first autosave, one minute after the start.
        settings.changed = kMonday0705 + kMinute - c.changed_ago;
        settings.synced = c.synced;
        // An empty token means not signed in, as the fourth row shows.
        TickerFixture f(kMonday0705, settings, Account{c.token, "a@b.c", std::nullopt});
        f.run_for(kMinute);
        EXPECT_EQ(f.effects.saw("start_backup"), c.backup) << c.token << " " << c.changed_ago;
    }
}

TEST(TickerMonitors, AChangedLayoutRebuildsTheWindowsButTheFirstCheckOnlyRecords) {
    TickerFixture f(kMonday0705);
    // The first check, three seconds in, only records the layout signature: name:x,y,wxh for each
    // monitor, joined by a bar.
    f.run_for(3000);
    EXPECT_EQ(runtime(f).monitor_sig, "HDMI-1:0,0,1920x1080|DP-1:1920,0,2560x1440");
    EXPECT_FALSE(f.effects.saw("desk monitors"));
    // Dropping DP-1 changes the signature, so the next check rebuilds.
    f.monitors.set({{"HDMI-1", 0, 0, 1920, 1080, 1.0, true}});
    f.effects.take();
    f.run_for(3000);
    EXPECT_EQ(f.effects.take(),
              (std::vector<std::string>{"sync_clock_windows", "sync_mini_window", "desk monitors"}));
    EXPECT_EQ(runtime(f).monitor_sig, "HDMI-1:0,0,1920x1080");
}

TEST(TickerMonitors, SettingsThatFollowAMonitorXwaylandRenamedAreSavedAndTheWindowsSynced) {
    TickerFixture f(kMonday0705);
    // The last field is the monitor's earlier name, under which the layout below is saved.
    platform::DisplayMonitor left{"Meta-0", 0, 0, 1920, 1080, 1.0, true, "XWAYLAND0"};
    platform::DisplayMonitor right{"Meta-1", 1920, 0, 1920, 1080, 1.0, false, "XWAYLAND1"};
    f.monitors.set({left, right});
    MonitorCfg clock;
    clock.mode = "clock";
    with_lock(f.app->settings, [&](Settings& s) { s.layout.monitors = {{"XWAYLAND1", clock}}; });
    f.run_for(250);
    f.effects.take();
    f.run_for(2750);  // the first check, as at a start after an earlier version saved the settings
    // Moving the saved layout to the new name is a settings change, followed by syncing both kinds
    // of window; there is no desk monitors message, as this first check only records the layout.
    EXPECT_EQ(f.effects.take(),
              (std::vector<std::string>{"settings_changed", "sync_clock_windows", "sync_mini_window"}));
    auto keys = with_lock(f.app->settings, [](const Settings& s) {
        std::vector<std::string> out;
        for (const auto& [key, cfg] : s.layout.monitors) out.push_back(key + "=" + cfg.mode);
        return out;
    });
    // The XWAYLAND1 entry now sits under Meta-1 with its mode kept.
    EXPECT_EQ(keys, (std::vector<std::string>{"Meta-1=clock"}));
    // Once moved, the next check finds nothing to rename.
    f.run_for(3000);
    EXPECT_FALSE(f.effects.saw("settings_changed"));
}

TEST(TickerFullscreen, FollowsFullScreenWindowsEveryTwoSecondsWhileEnabled) {
    TickerFixture f(kMonday0705);
    f.open_window("clock-m0");     // a face that steps aside for full-screen programs
    platform::ClientWindow video;  // a full-screen film on the second monitor
    video.id = 7;
    video.pid = 4242;
    video.fullscreen = true;
    video.x = 1920;
    video.w = 2560;
    video.h = 1440;
    // The same window listed twice still gives one monitor key.
    f.scan.windows = {video, video};
    // The first scan comes two seconds in, not sooner.
    f.run_for(1750);
    EXPECT_TRUE(runtime(f).fs.empty());
    f.run_for(250);
    EXPECT_EQ(runtime(f).fs, (std::unordered_set<std::string>{"DP-1"}));
    std::vector<std::string> calls = f.effects.take();
    EXPECT_TRUE(contains(calls, "sync_clock_windows") && contains(calls, "sync_mini_window"));
    f.run_for(2000);
    EXPECT_FALSE(contains(f.effects.take(), "sync_clock_windows"));  // unchanged

    // Switching the feature off stops the scans and clears the set, a change that itself syncs the
    // windows.
    with_lock(f.app->settings, [](Settings& s) { s.fullscreen.enabled = false; });
    int scans = f.scan.scans;
    f.run_for(2000);
    EXPECT_EQ(f.scan.scans, scans);  // no enumeration while switched off
    EXPECT_TRUE(runtime(f).fs.empty());
    EXPECT_TRUE(contains(f.effects.take(), "sync_clock_windows"));
}

}  // namespace
}  // namespace vt::feeds

namespace vt::feeds {
namespace {

// A scan needs an audience: a shown main window, the mini clock, a clock face in sight, or an
// enabled idle saver.
TEST(TickerFullscreen, ScansOnlyWhileSomeoneCanSeeTheResultAndAtOnceWhenOneComes) {
    TickerFixture f(kMonday0705);
    f.open_window("main");  // built but hidden, as after a start with --autostart
    f.desktop.windows().hide("main");
    f.run_for(10'000);
    EXPECT_EQ(f.scan.scans, 0);
    struct Audience {
        const char* what;
        std::function<void()> comes, goes;
    };
    const Audience audiences[] = {
        {"main window shown", [&f] { f.desktop.windows().show("main"); },
         [&f] { f.desktop.windows().hide("main"); }},
        {"mini clock", [&f] { f.open_window("mini"); }, [&f] { f.desktop.windows().destroy("mini"); }},
        {"clock face in sight", [&f] { f.open_window("clock-m0"); },
         [&f] { f.desktop.windows().set_page_visible("clock-m0", false); }},
        {"idle saver switched on",
         [&f] { with_lock(f.app->settings, [](Settings& s) { s.saver.enabled = true; }); },
         [&f] { with_lock(f.app->settings, [](Settings& s) { s.saver.enabled = false; }); }},
    };
    for (const Audience& audience : audiences) {
        int scans = f.scan.scans;
        audience.comes();
        // look_again and tick(0) run a pass at once without counting elapsed ticks, and the scan
        // comes in it rather than at its two-second turn.
        f.ticker.look_again();
        f.ticker.tick(0);
        EXPECT_EQ(f.scan.scans, scans + 1) << audience.what;  // at once, not at the next turn
        f.run_for(2000);
        EXPECT_EQ(f.scan.scans, scans + 2) << audience.what;
        audience.goes();
        // After the audience goes, four seconds pass with no scan.
        f.run_for(4000);
        EXPECT_EQ(f.scan.scans, scans + 2) << audience.what;
    }
}

TEST(TickerFullscreen, FacesNobodySeesSleepTheScanUntilTheSightChangesOrAProgramHidesThem) {
    TickerFixture f(kMonday0705);
    f.open_window("clock-m0");
    f.desktop.windows().set_page_visible("clock-m0", false);  // under a maximised window
    auto sight_changes = [&f] {
        f.ticker.sight_changed();
        f.ticker.look_again();
        f.ticker.tick(0);
    };
    f.run_for(2000);
    EXPECT_EQ(f.scan.scans, 1);  // the first look, for a program that was there before the ticker
    f.run_for(10'000);
    EXPECT_EQ(f.scan.scans, 1);
    // With only a face nobody sees, the ticker may sleep past the scan's two-second turn.
    EXPECT_GT(f.ticker.next_wait(), std::chrono::milliseconds(2000));
    f.ticker.look_again();  // a change that is not one of sight
    f.ticker.tick(0);
    EXPECT_EQ(f.scan.scans, 1);
    // A change of sight followed by a pass scans at once.
    sight_changes();
    EXPECT_EQ(f.scan.scans, 2);  // at once
    f.run_for(4000);
    // And the scan then sleeps again.
    EXPECT_EQ(f.scan.scans, 2);

    // The maximised window over the face is made full screen: it grows, a change of sight.
    platform::ClientWindow film;
    film.id = 9;
    film.pid = 4242;
    film.fullscreen = true;
    film.w = 1920;
    film.h = 1080;
    // The film fills HDMI-1 and is full screen by its state.
    f.scan.windows = {film};
    sight_changes();
    EXPECT_EQ(runtime(f).fs, (std::unordered_set<std::string>{"HDMI-1"}));
    // The face stays out of sight (hidden or dimmed under the film) and the scan runs on, to see it end.
    f.run_for(4000);
    // The scan runs on every two seconds: 3 after the change of sight, then two more in four
    // seconds, giving 5.
    EXPECT_EQ(f.scan.scans, 5);
    f.scan.windows.clear();
    f.run_for(2000);
    // Once the film is gone the set empties, the windows sync and the scan sleeps again.
    EXPECT_TRUE(runtime(f).fs.empty());
    EXPECT_TRUE(contains(f.effects.take(), "sync_clock_windows"));
    const int scans = f.scan.scans;
    f.run_for(6000);
    EXPECT_EQ(f.scan.scans, scans);  // asleep again

    // Without a face a change of sight brings nothing to scan for.
    f.desktop.windows().destroy("clock-m0");
    sight_changes();
    f.run_for(4000);
    EXPECT_EQ(f.scan.scans, scans);
}

TEST(TickerFullscreen, ChangesOfSightWithinATickShareOneScan) {
    TickerFixture f(kMonday0705);
    f.open_window("clock-m0");
    f.desktop.windows().set_page_visible("clock-m0", false);
    f.run_for(3000);
    const int scans = f.scan.scans;
    // A window dragged over the hidden face changes the sight on every frame; only the first of a tick
    // asks to wake the ticker.
    for (int frame = 0; frame < 10; ++frame) {
        // The first change asks to wake and gets its scan in that pass. The second also asks, but
        // its scan waits for the next tick, and frames 2 to 9 join it without asking.
        EXPECT_EQ(f.ticker.sight_changed(), frame == 0 || frame == 1) << frame;
        f.ticker.look_again();
        f.ticker.tick(0);
        // However many frames change the sight, a tick holds only one scan.
        EXPECT_EQ(f.scan.scans, scans + 1) << frame;
    }
    // The waiting scan keeps the sleep to one tick.
    EXPECT_LE(f.ticker.next_wait(), std::chrono::milliseconds(250));
    f.run_for(250);
    EXPECT_EQ(f.scan.scans, scans + 2);  // the last frames' scan, a tick after the first
    f.run_for(4000);
    EXPECT_EQ(f.scan.scans, scans + 2);
}

TEST(TickerWait, SleepsUntilTheNextMomentARuleNeeds) {
    using std::chrono::milliseconds;
    TickerFixture f(kMonday0705 + 10'000);  // 07:05:10, nothing on screen
    // Sleeps exactly as long as next_wait says and passes tick the number of 250 ms ticks that
    // took.
    auto step = [&f] {
        milliseconds wait = f.ticker.next_wait();
        f.clock.advance(wait.count());
        f.ticker.tick(static_cast<std::uint32_t>(wait / milliseconds(250)));
        return wait;
    };
    EXPECT_EQ(step(), milliseconds(250));     // the first pass applies the schedule a tick after start
    // From 07:05:10.25 to 07:06:00.
    EXPECT_EQ(step(), milliseconds(49'750));  // then the next minute
    EXPECT_FALSE(std::filesystem::exists(f.dir / "settings.json"));
    // 1 + 199 + 40 = 240 ticks, since 250, 49,750 and 10,000 ms make one minute from the start;
    // the first autosave comes then, and the monitor signature is recorded by then as well.
    EXPECT_EQ(step(), milliseconds(10'000));  // the 240th tick: the first autosave
    EXPECT_TRUE(std::filesystem::exists(f.dir / "settings.json"));
    EXPECT_EQ(runtime(f).monitor_sig, "HDMI-1:0,0,1920x1080|DP-1:1920,0,2560x1440");
    // Then to 07:07:00, the next minute.
    EXPECT_EQ(step(), milliseconds(50'000));

    // An alarm due in the minute the sleep ends in rings then.
    with_lock(f.app->settings, [](Settings& s) { s.alarms.push_back(Alarm{1, 7, 8, "tea", true, {}}); });
    EXPECT_EQ(step(), milliseconds(10'000));  // autosave at 07:07:10
    EXPECT_EQ(step(), milliseconds(50'000));  // 07:08:00
    EXPECT_TRUE(runtime(f).ringing);
    EXPECT_LE(f.ticker.next_wait(), milliseconds(1000));  // a ring ends a minute later, to the second

    stop_timer(*f.app, f.effects);
    start_timer(*f.app, f.effects, "timer", 1);
    EXPECT_EQ(f.ticker.next_wait(), milliseconds(250));  // a running timer ends on time
    with_lock(f.app->rt, [](Runtime& rt) { rt.timer->paused = true; });
    // A paused timer needs no wake, so the sleep grows past two seconds.
    EXPECT_GT(f.ticker.next_wait(), milliseconds(2000));

    // Opening a face changes what the ticker must do, and look_again with tick(0) acts on it
    // without waiting.
    f.open_window("clock-m0");
    f.ticker.look_again();
    f.ticker.tick(0);
    EXPECT_TRUE(f.keep_awake.held);                       // a change is looked at at once
    EXPECT_LE(f.ticker.next_wait(), milliseconds(2000));  // the scan's turn, for the face on screen
}

}  // namespace
}  // namespace vt::feeds
